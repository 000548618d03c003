/* compile_and_run SOURCE MODULE OPTIONS [run]: a compile in a process of its own, with a choice of options.
 * Everything that it or the script has to say goes to the standard output, to be compared with another run's. */
#include <kx/engine.h>
#include <kx/modules.h>
#include <stdio.h>
#include <string.h>

static HMOXTHREAD thread;

static int16_t OnMessage(int16_t kind, MOXSTATUS code, int32_t line, const char* source, const char* text) {
    (void)kind;
    printf("%s:%d: %d %s\n", source, line, code, text);
    return 0;
}

static int16_t OnImplicitCall(const char* name) {
    (void)name;
    return MOX_IMPLICIT_CALL;
}

static int16_t OnUserIo(const StringDescr* text, StringDescr* reply) {
    enum { kInputPastEnd = 62 };
    fwrite(MOXDESCRTEXT(text), 1, text->length, stdout);
    putchar('\n');
    if (reply == NULL) return 0;

    char line[256];
    if (fgets(line, sizeof line, stdin) != NULL) {
        MOXSETSTRINGDESCR(thread, reply, line, (uint16_t)strcspn(line, "\n"));
    } else {
        MOXTHREADERROR(thread, kInputPastEnd);
    }
    return 0;
}

int main(int argc, char** argv) {
    HMOX instance;
    if (argc < 4 || MOXINITIATE(&instance, 0) != 0) return 2;
    MOXSETUSERIOCALLBACK(instance, OnUserIo);

    const MOXSTATUS errors = MOXCOMPILE(instance, argv[1], argv[2], OnMessage, OnImplicitCall, argv[3], NULL);
    if (errors == 0 && argc > 4 && MOXCREATETHREAD(instance, &thread) == 0) {
        printf("the run ended with %d\n", MOXRUN(thread, argv[2], NULL));
    }
    MOXTERMINATE(instance);
    return errors != 0;
}
