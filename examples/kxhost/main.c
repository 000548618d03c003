/* kxhost, the sample host: the smallest honest embedding of Varnel Basic. It adds nothing to the language.
 * Read it from the bottom: main starts a client, and each command is a few calls of <kx/host.h>.
 */
#include <kx/host.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/eventfd.h>

#include "commands.h"
#include "console.h"
#include "script.h"

static const char kUsage[] =
    "usage: kxhost run FILE [ARG...]      compile a script and run its Main; Command$ has the arguments\n"
    "       kxhost compile FILE -o OUT    write a compiled script file\n"
    "       kxhost list FILE              print the listing of the compiled script\n"
    "       kxhost edit [FILE]            open the script editor, and run scripts for it until it closes\n"
    "       kxhost --help | --version\n"
    "\n"
    "FILE is a text or a script file, which only the editor changes; a compiled script file runs its own module.\n"
    "The exit status is 0, 1 for a run-time error,\n"
    "2 for a compile error or bad usage, and 128 plus the signal's number after Ctrl-C (130), SIGTERM, SIGHUP\n"
    "or SIGQUIT, which end the script. A Stop statement pauses the script in the editor; a run that no editor\n"
    "watches ends there, with status 0, and says where.\n";

/* The project's build says which release this is; a kxhost built from its sources alone belongs to none. */
#ifndef KX_VERSION
#define KX_VERSION "(built alone)"
#endif

static const char kInterruptMessage[] = "kxhost interrupt";

volatile sig_atomic_t endingSignal;
static int interruptEvent; /* Readable from the first ending signal on. */

static void OnInterrupt(int signal) {
    if (!endingSignal) endingSignal = signal;
    eventfd_write(interruptEvent, 1);
}

/* OnStatement is not called while a dialog is open, so Ctrl-C also comes as a message. */
static intptr_t WindowProcedure(HKXWINDOW window, uint16_t message, uint16_t code, intptr_t argument) {
    HMOXTHREAD thread;
    if (message == KXMESSAGENUMBER(kInterruptMessage) && MOXGETCURRENTTHREAD(&thread) == 0) MOXTHREADHALT(thread);
    if (message == KXMESSAGENUMBER(KX_HOST_MESSAGE)) {
        if (code == KXM_GETCLIENTNAME) strcpy(((KXCLIENTNAMEBLOCK*)argument)->product, "kxhost");
        ServeEditor(code, argument);
    }
    /* It does the rest, and frees what we were sent. */
    return DEFKXMPROC(window, message, code, argument);
}

/* The engine's way back into the host while a script runs. `code` may be an error, and answering 0 would ignore it. */
static MOXSTATUS OnStatement(HKXCLIENT client, intptr_t data, MOXSTATUS code) {
    (void)data;
    fflush(stdout);
    /* Passed on, a Stop pauses the script in the editor, and otherwise ends the run. */
    if (code == MOX_SUSPENDED) NoteStop(client);
    return endingSignal ? MOX_HALTED : code;
}

static int Dispatch(HKXCLIENT client, int count, char** words) {
    if (count >= 2 && strcmp(words[0], "run") == 0) return Run(client, words[1], words + 2);
    if (count == 4 && strcmp(words[0], "compile") == 0 && strcmp(words[2], "-o") == 0)
        return Compile(client, words[1], words[3]);
    if (count == 2 && strcmp(words[0], "list") == 0) return List(client, words[1]);
    if ((count == 1 || count == 2) && strcmp(words[0], "edit") == 0) return Edit(client, words[1]);
    if (count == 1 && strcmp(words[0], "--version") == 0) {
        printf("kxhost %s, engine %d\n", KX_VERSION, MOXVERSION());
        return kSuccess;
    }
    const bool wantsHelp = count == 1 && strcmp(words[0], "--help") == 0;
    fputs(kUsage, wantsHelp ? stdout : stderr);
    return wantsHelp ? kSuccess : kCannotStart;
}

int main(int argc, char** argv) {
    interruptEvent = eventfd(0, EFD_CLOEXEC);
    /* A second signal of a kind ends the process, in case the script is stuck in a native call. */
    const struct sigaction stop = {.sa_handler = OnInterrupt, .sa_flags = SA_RESETHAND};
    for (int i = 0; i < kEndingSignalCount; ++i) {
        struct sigaction started;
        if (sigaction(kEndingSignals[i], NULL, &started) == 0 && started.sa_handler != SIG_IGN)
            sigaction(kEndingSignals[i], &stop, NULL);
    }
    /* A file that outgrows the user's limit on file sizes is a write that fails, and is reported as any other: it does
     * not end the process with the file half written. */
    signal(SIGXFSZ, SIG_IGN);

    /* Even a host that shows nothing has a window, since the library asks it which version of the host this is. */
    const HKXWINDOW window = KXCREATEWINDOW(WindowProcedure, "kxhost", 0);
    /* Only a lack of memory or of descriptors keeps a window from being made, or from watching one. */
    enum { kOutOfMemory = 7 };
    const bool isWatching = window && KXWATCHDESCRIPTOR(window, interruptEvent, KXMESSAGENUMBER(kInterruptMessage));
    HKXCLIENT client;
    const MOXSTATUS failure =
        isWatching ? KXINITIATE(window, 0, OnStatement, Console, NULL, &client) : (MOXSTATUS)kOutOfMemory;
    if (failure != 0) {
        fprintf(stderr, "kxhost: the engine cannot start (error %d)\n", failure);
        return kCannotStart;
    }
    /* Have Print pass its line ends on, so that `Print "a";` leaves the line open; and let us stop dialog functions. */
    const HMOX instance = _KXGETHMOX(client);
    MOXSETINSTANCEFLAGS(instance,
                        MOXGETINSTANCEFLAGS(instance) | MOX_INSTANCE_LINE_ENDS | MOX_INSTANCE_TICKS_IN_DIALOGS);

    int status = Dispatch(client, argc - 1, argv + 1);

    /* An editor that is still open may hold unsaved work, so it is left to its user. */
    KXTERMINATE(client, 1);
    KXDESTROYWINDOW(window);
    if ((fflush(stdout) != 0 || ferror(stdout)) && status == kSuccess) {
        fputs("kxhost: the output could not be written\n", stderr);
        status = kRunFailed;
    }
    return endingSignal ? kEndedBySignal + endingSignal : status;
}
