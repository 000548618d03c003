/* A host in C calls Mix(text As String, v, d As Double) As String, which suspends once on the way. */
#include <kx/thread.h>
#include <kx/values.h>
#include <string.h>

#define CHECK(condition) \
    if (!(condition)) return #condition

enum { kStringType = 8 };

/* Gives the first condition that fails, or an empty text. */
const char* DriveThreadFromC(HMOX instance, HMOXMODULE module, int16_t procedure) {
    HMOXTHREAD thread = NULL;
    intptr_t kept = 0;
    CHECK(MOXCREATETHREADEX(instance, &thread, -1) == -2497);
    CHECK(MOXCREATETHREADEX(instance, &thread, 2) == 0);
    CHECK(MOXSETTHREADLONG(thread, 1, 42) == 0 && MOXGETTHREADLONG(thread, 1, &kept) == 0 && kept == 42);
    CHECK(MOXSETTHREADLONG(thread, 2, 42) != 0);

    char line[6] = "#####";
    CHECK(MOXSETCOMMANDLINE(thread, "abc") == 0 && MOXGETCOMMANDLINE(thread, line, 5) == 0);
    CHECK(strcmp(line, "abc##") == 0);

    StringDescr result = {0};
    StringDescr text = MOXCREATESZDESCR(thread, "text");
    MOX_TAGVARIANT variant = {.type = kStringType, .value.string = MOXALLOCSTRING("v")};
    double number = 1.25;
    void* const arguments[] = {&result, &text, &variant, &number};

    CHECK(MOXCALLPROC(thread, module, procedure, arguments) == MOX_SUSPENDED);
    CHECK(strcmp(MOXDESCRTEXT(&text), "text+") == 0 && number == 2.5);
    CHECK(MOXRESUMETHREAD(thread, MOX_RESUME_RETRY) == 0);
    CHECK(strcmp(variant.value.string, "v1321") == 0);
    CHECK(strcmp(MOXDESCRTEXT(&result), "text+v13212.5") == 0);

    MOXFREEDESCR(&result);
    MOXFREEDESCR(&text);
    MOXVARIANTCLEAR(&variant);
    CHECK(MOXKILLTHREAD(thread) == 0);
    return "";
}
