#include "console.h"

#include <iconv.h>
#include <stdbool.h>
#include <stdlib.h>
#include <string.h>

static const char kCodePage[] = "WINDOWS-1252";
enum { kInputPastEnd = 62, kLongestUtf8 = 4 };

static bool IsAscii(const char* text, size_t length) {
    while (length > 0 && (unsigned char)text[length - 1] < 0x80) --length;
    return length == 0;
}

/* The text in another encoding, to be freed, with `length` changed to suit; null if it cannot be had. */
static char* Convert(const char* from, const char* to, const char* text, size_t* length) {
    const iconv_t converter = iconv_open(to, from);
    if (converter == (iconv_t)-1) return NULL;
    size_t left = *length, room = *length * kLongestUtf8;
    char *result = malloc(room), *end = result, *next = (char*)text;
    const bool converted = result && iconv(converter, &next, &left, &end, &room) == 0;
    iconv_close(converter);
    if (!converted) {
        free(result);
        return NULL;
    }
    *length = (size_t)(end - result);
    return result;
}

/* Text in the code page as UTF-8, to be freed, with `length` changed to suit. No text mixes encodings: each byte of
 * text that is not UTF-8 is a character of the code page. */
static char* FromCodePage(const char* text, size_t* length) {
    const iconv_t fromCodePage = iconv_open("UTF-8", kCodePage);
    if (fromCodePage == (iconv_t)-1) return NULL;
    char* result = malloc(*length * kLongestUtf8);
    size_t made = 0;
    for (size_t at = 0; result && at < *length; ++at) {
        char *next = (char*)text + at, *end = result + made;
        size_t left = 1, room = kLongestUtf8;
        iconv(fromCodePage, NULL, NULL, NULL, NULL);
        /* A byte that the code page leaves unassigned goes as it is. */
        if (iconv(fromCodePage, &next, &left, &end, &room) != 0) *end++ = text[at];
        made = (size_t)(end - result);
    }
    iconv_close(fromCodePage);
    *length = made;
    return result;
}

void WriteScriptText(FILE* stream, const char* text, size_t length) {
    char* converted = NULL;
    if (!IsAscii(text, length)) {
        converted = Convert("UTF-8", "UTF-8", text, &length);
        if (!converted) converted = FromCodePage(text, &length);
        if (converted) text = converted;
    }
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\r' || i + 1 == length || text[i + 1] != '\n') putc_unlocked(text[i], stream);
    }
    free(converted);
}

static void ReadReply(StringDescr* reply) {
    HMOXTHREAD thread;
    if (MOXGETCURRENTTHREAD(&thread) != 0) return;

    char* line = NULL;
    size_t room = 0;
    if (getline(&line, &room, stdin) >= 0) {
        const size_t length = strcspn(line, "\r\n");
        MOXSETSTRINGDESCR(thread, reply, line, length < UINT16_MAX ? (uint16_t)length : UINT16_MAX);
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
