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

/* Whether `converter` takes the whole of the text, which is at most one character. */
static bool Converts(iconv_t converter, const char* text, size_t length) {
    char buffer[kLongestUtf8];
    char *next = (char*)text, *end = buffer;
    size_t left = length, room = sizeof buffer;
    iconv(converter, NULL, NULL, NULL, NULL);
    return iconv(converter, &next, &left, &end, &room) == 0 && left == 0;
}

/* Text in the code page as UTF-8, to be freed, with `length` changed to suit. Amid it, as the script editor stores
 * what is typed, a character that the code page lacks is UTF-8 already, and stays so. */
static char* FromCodePage(const char* text, size_t* length) {
    const iconv_t utf8 = iconv_open("UTF-8", "UTF-8"), toCodePage = iconv_open(kCodePage, "UTF-8"),
                  fromCodePage = iconv_open("UTF-8", kCodePage);
    char* result = malloc(*length * kLongestUtf8);
    size_t made = 0;
    const bool open = utf8 != (iconv_t)-1 && toCodePage != (iconv_t)-1 && fromCodePage != (iconv_t)-1;
    for (size_t at = 0; result && open && at < *length;) {
        const unsigned char lead = (unsigned char)text[at];
        const size_t size = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        if (size != 0 && size <= *length - at && Converts(utf8, text + at, size) &&
            !Converts(toCodePage, text + at, size)) {
            memcpy(result + made, text + at, size);
            made += size;
            at += size;
            continue;
        }
        char *next = (char*)text + at, *end = result + made;
        size_t left = 1, room = kLongestUtf8;
        iconv(fromCodePage, NULL, NULL, NULL, NULL);
        /* A byte that the code page leaves unassigned goes as it is. */
        if (iconv(fromCodePage, &next, &left, &end, &room) != 0) *end++ = text[at];
        made = (size_t)(end - result);
        ++at;
    }
    if (utf8 != (iconv_t)-1) iconv_close(utf8);
    if (toCodePage != (iconv_t)-1) iconv_close(toCodePage);
    if (fromCodePage != (iconv_t)-1) iconv_close(fromCodePage);
    if (!open) {
        free(result);
        return NULL;
    }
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
