/* A host with an event loop of its own and no toolkit.
 *
 * polling_host WINDOW SCRIPT...: runs the scripts in turn for an X11 window, resuming each whenever the library's
 * descriptor says so; a run that stops on an error is halted, and the next one runs.
 * polling_host KEYS: prints the events of a key string in place of typing them.
 * polling_host: has the self-test fail.
 */
#include <kx/engine.h>
#include <kx/host.h>
#include <kx/self_test.h>
#include <kx/window.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>

enum { kSuspended = -1083 };

static MOXSTATUS Print(const StringDescr* text, StringDescr* reply) {
    (void)reply;
    printf("%s\n", MOXDESCRTEXT(text));
    return 0;
}

static MOXSTATUS Run(HMOX instance, HMOXTHREAD thread, uintptr_t desktopWindow, char** scripts, int count) {
    MOXSETHWNDPARENT(thread, KXCREATEWINDOW(DEFKXMPROC, NULL, desktopWindow));
    MOXSETUSERIOCALLBACK(instance, Print);
    MOXSETINSTANCEFLAGS(instance, MOX_INSTANCE_SUSPEND_WAITS);
    MOXSTATUS failure = 0;
    for (int i = 0; i < count; ++i) {
        char module[32];
        snprintf(module, sizeof module, "run%d.mxe", i);
        MOXCOMPILE(instance, scripts[i], module, ERRPROC, NULL, NULL, NULL);
        MOXSTATUS status = MOXRUN(thread, module, NULL);
        while (status == kSuspended) {
            poll(&(struct pollfd){KXDESCRIPTOR(), POLLIN, 0}, 1, -1);
            KXDISPATCH(0);
            status = MOXRESUMETHREAD(thread, MOX_RESUME_RETRY);
        }
        if (status != 0) MOXTHREADHALT(thread), failure = status;
    }
    return failure;
}

static MOXSTATUS PrintKeys(HMOXTHREAD thread, const char* keys) {
    MOX_HCONTEXT context = NULL;
    MOXGETTHREADCONTEXT(thread, &context);
    const SENDKEYSERR error = SENDKEYS(context, keys, 0);
    for (MOX_KEYEVENT event; JRNLPLAYBACKHOOK(MOX_PLAYBACK_PEEK, 0, &event), event.message != 0;) {
        printf("%x:%x ", event.message, event.key);
        JRNLPLAYBACKHOOK(MOX_PLAYBACK_SKIP, 0, NULL);
    }
    return error;
}

int main(int count, char** arguments) {
    if (count < 2) return MOXEVALUATIONKITRUN("none") != 0;
    HMOX instance = NULL;
    HMOXTHREAD thread = NULL;
    if (MOXINITIATE(&instance, 0) != 0 || MOXCREATETHREAD(instance, &thread) != 0) return 2;
    const MOXSTATUS status = count == 2
                                 ? PrintKeys(thread, arguments[1])
                                 : Run(instance, thread, strtoul(arguments[1], NULL, 10), arguments + 2, count - 2);
    return MOXTERMINATE(instance) != 0 || status != 0;
}
