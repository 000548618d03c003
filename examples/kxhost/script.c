/*
 * Turns the file that a user names into a storage for the engine, and failures into lines on
 * stderr. LoadScript opens a script file for reading, and leaves a text file to LoadText, which
 * puts its whole contents into a new storage. Error lines are all written by Report, whether they
 * start from errno, from a status or from the client's error record. A Stop takes two calls that
 * share static state: NoteStop keeps the place during the run, and ReportStop prints it
 * afterwards.
 */
#include "script.h"

#include <errno.h>
#include <libgen.h>
#include <stdlib.h>
#include <string.h>

#include "console.h"

enum {
    kOutOfMemory = 7,
    kFileNotFound = 53,
    kDiskFull = 61,
    kFileAccess = 75,
    kNotOnThisSystem = 911,
    kCannotWriteOutput = -2245,
    kConversionFailed = -20017
};

static bool IsSet(const char* variable) {
    const char* value = getenv(variable);
    return value && value[0];
}

/* An error that lies in no line of the file, such as one in writing it, has no line number. */
static void Report(const char* file, unsigned line, MOXSTATUS code, const char* text) {
    /* stdout is buffered and stderr is not, so without this the error could appear ahead of output
       that the script printed before it. */
    fflush(stdout);
    if (line != 0) {
        fprintf(stderr, "%s:%u: error %d: ", file, line, code);
    } else {
        fprintf(stderr, "%s: error %d: ", file, code);
    }
    /* The text is cut at its first line end, which keeps each report on one line. */
    WriteScriptText(stderr, text, strcspn(text, "\r\n"));
    fputc('\n', stderr);
}

static void ReportStatus(const char* file, MOXSTATUS status) {
    char text[128];
    MOXGETPLAINERRORTEXT(status, text, sizeof text);
    Report(file, 0, status, text);
}

void ReportSystemError(const char* file) {
    /* Saved first, since the calls that follow may change errno. */
    const int error = errno;
    const MOXSTATUS code = error == ENOENT   ? kFileNotFound
                           : error == ENOSPC ? kDiskFull
                           : error == ENOMEM ? kOutOfMemory
                                             : kFileAccess;
    /* A full disk is told in the engine's words, as when the engine fills it. */
    if (code == kDiskFull) {
        ReportStatus(file, code);
    } else {
        Report(file, 0, code, strerror(error));
    }
}

/* Error 911 says only that a box or a dialog had nowhere to appear: this says why, and what to do about it. */
static void ExplainMissingDisplay(void) {
    const char* platform = getenv("QT_QPA_PLATFORM");
    fputs("kxhost: message boxes, dialogs and the editors need a display, ", stderr);
    /* Only the start of the value is compared, so a platform name with options after it matches
       too. */
    if (platform && (strncmp(platform, "offscreen", 9) == 0 || strncmp(platform, "minimal", 7) == 0)) {
        fprintf(stderr, "and QT_QPA_PLATFORM=%s sends them to none: run the script without it\n", platform);
    } else if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
        fputs(
            "and neither DISPLAY nor WAYLAND_DISPLAY names one: run the script in a terminal of your desktop, or "
            "set DISPLAY to a display that you may use\n",
            stderr);
    } else {
        fputs(
            "and the one that DISPLAY or WAYLAND_DISPLAY names cannot be reached: check that it is running and that "
            "you may use it\n",
            stderr);
    }
}

static void ReportError(HKXCLIENT client, const ErrorRecord* error, const char* file, const char* alias) {
    /* The error may lie in an include file, or in another script that this one called. */
    char other[KX_PATH_SIZE] = "";
    /* An error is elsewhere if its record names a module other than `alias`; with no alias, a
       module name is enough. The comparison stops at KX_PATH_SIZE - 1 characters, so a longer
       alias still matches a name that was cut to that length. */
    const bool isElsewhere = error->module[0] && !(alias && strncmp(error->module, alias, KX_PATH_SIZE - 1) == 0);
    if (isElsewhere && error->procedure[0]) _KXGETFULLPATHNAME(client, error->module, other);
    /* Falls back from the full path to the bare module name, and to `file` when the error is not
       elsewhere. */
    Report(other[0] ? other : isElsewhere ? error->module : file, error->line, error->code, error->text);
    if (error->code == kNotOnThisSystem) ExplainMissingDisplay();
}

void ReportScriptError(HKXCLIENT client, const char* file, const char* alias) {
    ErrorRecord error;
    KXGETERRORINFO(client, &error);
    ReportError(client, &error, file, alias);
}

void ReportCompileError(HKXCLIENT client, const char* file, const char* copy, const char* output) {
    ErrorRecord error;
    KXGETERRORINFO(client, &error);
    /* These codes without a line concern the result, not the source: a full disk is reported as
       "OUTPUT: error 61: ...". */
    const bool isInWriting = error.line == 0 && (error.code == kDiskFull || error.code == kCannotWriteOutput ||
                                                 error.code == kConversionFailed);
    ReportError(client, &error, isInWriting ? output : file, copy);
}

static bool hasStopped;
static char stopFile[KX_PATH_SIZE];
static unsigned stopLine;

void NoteStop(HKXCLIENT client) {
    HMOXTHREAD thread;
    ThreadInfo place;
    char module[MOX_NAME_SIZE] = "";
    hasStopped = true;
    stopFile[0] = '\0';
    stopLine = 0;
    if (MOXGETCURRENTTHREAD(&thread) != 0 || MOXGETTHREADINFO(thread, &place, sizeof place) != 0) return;
    stopLine = place.line;
    /* The script of a storage has a name that begins with the character 5: that is the file on the command line. */
    if (MOXGETMODULENAME(_KXGETHMOX(client), place.module, module) == 0 && module[0] && module[0] != '\5')
        _KXGETFULLPATHNAME(client, module, stopFile);
}

void ReportStop(HKXCLIENT client, const char* file) {
    ErrorRecord error;
    /* A noted Stop is not enough, since the script may have gone on after it. The client's last
       error must also say that the run ended suspended. */
    if (!hasStopped || KXGETERRORINFO(client, &error) != 0 || error.code != MOX_SUSPENDED) return;
    fflush(stdout);
    fprintf(stderr, "%s:%u: stopped by Stop\n", stopFile[0] ? stopFile : file, stopLine);
}

char* ReadWholeFile(const char* file, size_t* length) {
    FILE* stream = fopen(file, "rbe");
    if (!stream) return NULL;
    /* A pipe has no size to ask for, so the room grows until a read falls short of it. */
    char* bytes = NULL;
    bool isWhole = false;
    *length = 0;
    /* The room goes from 16 KB to 512 KB to 16 MB. A file of exactly 16384 bytes fills the first
       room without reaching its end, so a second round reads nothing and finds it. An empty file
       gives a buffer with length 0, not null. No terminating zero is added. */
    for (size_t room = 16 * 1024; !isWhole && !ferror(stream); room *= 32) {
        /* Kept apart from `bytes`, which must still be freed if the room cannot grow. */
        char* grown = realloc(bytes, room);
        if (!grown) break;
        bytes = grown;
        *length += fread(bytes + *length, 1, room - *length, stream);
        isWhole = feof(stream);
    }
    fclose(stream);
    if (isWhole) return bytes;
    free(bytes);
    return NULL;
}

char* FolderOf(const char* file) {
    /* dirname may change its argument and return a pointer into it, so it works on a copy, which
       is freed only after realpath has used it. */
    char* copy = strdup(file);
    char* folder = copy ? realpath(dirname(copy), NULL) : NULL;
    free(copy);
    return folder;
}

static HKXSTORAGE LoadText(const char* file) {
    static const KXCLASSID kScriptClass = {{KX_SCRIPT_CLASS_ID}};
    size_t length;
    char* text = ReadWholeFile(file, &length);
    if (!text) {
        ReportSystemError(file);
        return NULL;
    }
    HKXSTORAGE storage = NULL;
    MOXSTATUS status = KXSTORAGECREATE(&storage);
    if (status == 0) status = KXSTORAGESETCLASS(storage, &kScriptClass);
    if (status == 0) status = KXSTORAGEWRITE(storage, KX_CONTENTS_STREAM, text, length);
    free(text);
    if (status != 0) {
        /* `storage` is still null if creating it was what failed. */
        if (storage) KXSTORAGERELEASE(storage);
        ReportStatus(file, status);
        return NULL;
    }
    return storage;
}

HKXSTORAGE LoadScript(const char* file, bool* isScriptFile) {
    int32_t status;
    HKXSTORAGE storage = NULL;
    const bool isScript = KXISSCRIPT(NULL, file, &status);
    if (isScriptFile) *isScriptFile = isScript;
    if (isScript) status = KXSTORAGEOPEN(file, KX_STORAGE_READ, &storage);
    /* A missing file also goes to LoadText, where fopen fails and the error is reported from
       errno. */
    if (status == KX_NOT_COMPOUND || status == kFileNotFound) return LoadText(file);
    if (status != 0) ReportStatus(file, (MOXSTATUS)status);
    return storage;
}
