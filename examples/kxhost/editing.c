/* Serving the script editor. It is a process of its own and runs nothing itself: it asks its host to, by messages. */
#include <stdio.h>

#include "commands.h"
#include "script.h"

/* Both change only when the editor reports on its window. Edit waits for `hasClosed` and takes its
   result from `hasOpened`. */
static bool hasOpened, hasClosed;

static void RunForEditor(const KXRUNBLOCK* request) {
    const HKXCLIENT client = request->header.client;
    ErrorRecord error;
    /* KXRUN answers 0 for a failed run. An error whose record is already marked as reported is not
       printed a second time. */
    if (!KXRUN(client, request->path, request->arguments, 0, (uint16_t)request->flags) &&
        KXGETERRORINFO(client, &error) == 0 && !error.reported) {
        ReportScriptError(client, request->path, NULL);
    }
    fflush(stdout);
}

void ServeEditor(uint16_t code, intptr_t argument) {
    switch (code) {
        case KXM_RUN: RunForEditor((const KXRUNBLOCK*)argument); break;
        case KXM_STOP: KXSIGNAL(((const HostMessageBlock*)argument)->client, MOX_HALTED); break;
        case KXM_EDITORWINDOW:
            hasClosed = ((const KXEDITORBLOCK*)argument)->window == 0;
            /* `hasOpened` stays set once a window has been reported, so a later close counts as a
               normal end. A close with no window before it leaves it false, and Edit then reports
               a failure. */
            hasOpened |= !hasClosed;
            break;
    }
}

int Edit(HKXCLIENT client, const char* file) {
    const MOXSTATUS failure = KXEDIT(client, file);
    if (failure == KX_NO_DISPLAY) {
        fputs("kxhost: there is no display to show the editor on\n", stderr);
        return kCannotStart;
    }
    if (failure != 0) {
        char text[128];
        KXGETERRORTEXT(client, failure, text, sizeof text);
        fprintf(stderr, "kxhost: %s\n", text);
        return kCannotStart;
    }
    while (!hasClosed && !endingSignal) KXDISPATCH(-1);
    if (hasOpened || endingSignal) return kSuccess;
    fputs("kxhost: the editor ended before it had opened its window\n", stderr);
    return kCannotStart;
}
