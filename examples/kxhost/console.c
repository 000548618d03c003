#include "console.h"

#include <iconv.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>

static const char kCodePage[] = "WINDOWS-1252";
enum { kInputPastEnd = 62, kLongestUtf8 = 4 };

/* The length of the well-formed UTF-8 sequence at the front of `text`, which has `left` bytes; 0 for a stray byte. */
static size_t SequenceLength(const unsigned char* text, size_t left) {
    const unsigned char lead = text[0];
    const size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || length > left) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((text[i] & 0xC0) != 0x80) return 0;
    }
    /* No overlong form, no surrogate, nothing beyond U+10FFFF. */
    if (length == 3 && ((lead == 0xE0 && text[1] < 0xA0) || (lead == 0xED && text[1] >= 0xA0))) return 0;
    if (length == 4 && ((lead == 0xF0 && text[1] < 0x90) || (lead == 0xF4 && text[1] >= 0x90))) return 0;
    return length;
}

void WriteScriptText(FILE* stream, const char* text, size_t length) {
    /* Read sequence by sequence: each well-formed one of UTF-8 as itself, each stray byte as its character of the code
     * page. A byte that the code page leaves unassigned goes as it is. */
    iconv_t fromCodePage = (iconv_t)-1;
    bool isOpen = false;
    for (size_t at = 0; at < length;) {
        const unsigned char* next = (const unsigned char*)text + at;
        const size_t sequence = SequenceLength(next, length - at);
        if (sequence > 1) {
            fwrite(next, 1, sequence, stream);
            at += sequence;
            continue;
        }
        ++at;
        if (sequence == 1) {
            /* A CR goes only with its LF, which the stream itself ends lines with. */
            if (*next != '\r' || at == length || text[at] != '\n') putc_unlocked(*next, stream);
            continue;
        }
        char converted[kLongestUtf8], *end = converted, *in = (char*)next;
        size_t left = 1, room = sizeof converted;
        if (!isOpen) fromCodePage = iconv_open("UTF-8", kCodePage);
        isOpen = true;
        if (fromCodePage == (iconv_t)-1 || iconv(fromCodePage, &in, &left, &end, &room) != 0) {
            putc_unlocked(*next, stream);
        } else {
            fwrite(converted, 1, (size_t)(end - converted), stream);
        }
    }
    if (fromCodePage != (iconv_t)-1) iconv_close(fromCodePage);
}

static void ReadReply(StringDescr* reply) {
    HMOXTHREAD thread;
    if (MOXGETCURRENTTHREAD(&thread) != 0) return;

    char* line = NULL;
    size_t room = 0;
    if (getline(&line, &room, stdin) >= 0) {
        size_t length = strcspn(line, "\r\n");
        if (length > UINT16_MAX) {
            /* Cut a long reply at a character, never inside one. */
            length = UINT16_MAX;
            for (int back = 0; back < kLongestUtf8 - 1 && ((unsigned char)line[length] & 0xC0) == 0x80; ++back)
                --length;
            if (((unsigned char)line[length] & 0xC0) == 0x80) length = UINT16_MAX;
        }
        MOXSETSTRINGDESCR(thread, reply, line, (uint16_t)length);
    } else if (feof(stdin)) {
        MOXTHREADERROR(thread, kInputPastEnd);
    } else {
        MOXTHREADHALT(thread); /* Ctrl-C has interrupted the read. */
    }
    free(line);
}

int16_t Console(const StringDescr* text, StringDescr* reply) {
    WriteScriptText(stdout, MOXDESCRTEXT(text), text->length);
    /* The script's next statement may call a shared library that ends the process, and what a pipe or a file has not
     * been given by then would be lost. */
    fflush(stdout);
    if (reply) ReadReply(reply);
    return 0;
}
