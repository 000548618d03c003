#define _GNU_SOURCE
#include "commands.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "console.h"
#include "script.h"

/* Include files, and the scripts that this one calls, are looked for beside it. */
static void LookBeside(HKXCLIENT client, const char* file) {
    char* folder = FolderOf(file);
    MOXSETSOURCEPATH(_KXGETHMOX(client), folder);
    MOXSETBINARYPATH(_KXGETHMOX(client), folder);
    free(folder);
}

/* Whether a script file holds a module compiled for this host, which a run then loads as it stands. */
static bool HoldsModule(HKXCLIENT client, HKXSTORAGE script) {
    char binaryStream[64];
    _KXGETCLIENTBINARYVERSION(client, binaryStream, sizeof binaryStream);
    const void* bytes;
    size_t length;
    return binaryStream[0] && KXSTORAGEREAD(script, binaryStream, &bytes, &length) == 0;
}

/* KXRUN would compile a text with the strict options and write the module into a script file. Compiling a storage of
 * our own leaves both choices to us. With `usesModule`, a script file's own module is kept, and only a script without
 * one is compiled. Gives null after reporting a failure. */
static HKXSTORAGE Prepare(HKXCLIENT client, const char* file, bool usesModule) {
    bool isScriptFile = false;
    const HKXSTORAGE script = LoadScript(file, &isScriptFile);
    if (!script) return NULL;
    LookBeside(client, file);
    if (usesModule && isScriptFile && HoldsModule(client, script)) return script;
    if (KXCOMPILESTORAGE(client, script, 0)) return script;
    ReportScriptError(client, file, NULL);
    KXSTORAGERELEASE(script);
    return NULL;
}

/* The words as one text, to be freed; null when memory ran out. */
static char* Join(char** words) {
    char* text = NULL;
    size_t length = 0;
    FILE* stream = open_memstream(&text, &length);
    if (!stream) return NULL;
    bool isWhole = true;
    for (char** word = words; *word; ++word) {
        if (fprintf(stream, word == words ? "%s" : " %s", *word) < 0) isWhole = false;
    }
    /* The text is there only if the stream could be closed: a failed write or close may leave none, or a part. */
    if (fclose(stream) != 0 || !text) isWhole = false;
    if (!isWhole) {
        free(text);
        errno = ENOMEM;
        return NULL;
    }
    return text;
}

int Run(HKXCLIENT client, const char* file, char** arguments) {
    const HKXSTORAGE script = Prepare(client, file, true);
    if (!script) return kCannotStart;

    char* commandLine = Join(arguments);
    if (!commandLine) {
        ReportSystemError(file);
        KXSTORAGERELEASE(script);
        return kCannotStart;
    }
    const bool succeeded = KXRUNSTORAGE(client, script, commandLine);
    if (succeeded) {
        ReportStop(client, file);
    } else {
        ReportScriptError(client, file, NULL);
    }
    free(commandLine);
    KXSTORAGERELEASE(script);
    return succeeded ? kSuccess : kRunFailed;
}

/* Writes a new file. The streams of a script file have every byte complemented, which `mask` can undo. */
static bool WriteNewFile(const char* file, const char* bytes, size_t length, char mask) {
    char* unmasked = NULL;
    if (mask != 0) {
        unmasked = malloc(length ? length : 1);
        if (!unmasked) return false;
        for (size_t i = 0; i < length; ++i) unmasked[i] = (char)(bytes[i] ^ mask);
        bytes = unmasked;
    }
    FILE* stream = fopen(file, "wbxe");
    const bool isWritten = stream && fwrite(bytes, 1, length, stream) == length;
    free(unmasked);
    if (!stream) return false;
    return fclose(stream) == 0 && isWritten;
}

/* The output replaces what has its name, which must be neither the source nor a device. */
static bool MayReplace(const char* output, const char* file) {
    struct stat old, source;
    if (stat(output, &old) != 0) return true;
    return S_ISREG(old.st_mode) &&
           !(stat(file, &source) == 0 && source.st_dev == old.st_dev && source.st_ino == old.st_ino);
}

/* While the child compiles, each ending signal is passed on to it, and this process waits for it to end: so the copy
 * goes, and then this process ends as the child did. One that this process ignores both keep ignoring. */
static volatile pid_t compilingChild;

static void PassOn(int signal) {
    kill(compilingChild, signal);
}

/* Compiles the copy in a child process, so that the copy goes whatever becomes of the compile: the codec's libraries
 * end a process that they cannot get memory for, and so may the dynamic loader that loads them. A child that was ended
 * so ends this process the same way, once the copy is gone. */
static bool CompileCopy(HKXCLIENT client, const char* file, const char* copy, const char* target, const char* output) {
    fflush(stdout), fflush(stderr);
    /* Until each process has the handlers that it needs, the signals wait. */
    sigset_t passed, before;
    sigemptyset(&passed);
    for (int i = 0; i < kEndingSignalCount; ++i) sigaddset(&passed, kEndingSignals[i]);
    sigprocmask(SIG_BLOCK, &passed, &before);
    struct sigaction previous[kEndingSignalCount];
    bool isIgnored[kEndingSignalCount];
    for (int i = 0; i < kEndingSignalCount; ++i) {
        isIgnored[i] = sigaction(kEndingSignals[i], NULL, &previous[i]) == 0 && previous[i].sa_handler == SIG_IGN;
    }
    /* A signal that came before the signals waited ends kxhost before there is any compile. */
    const pid_t child = endingSignal ? -1 : fork();
    if (child == 0) {
        /* The compile has nothing to save when it is ended: the copy is the parent's to remove. */
        for (int i = 0; i < kEndingSignalCount; ++i) {
            if (!isIgnored[i]) signal(kEndingSignals[i], SIG_DFL);
        }
        sigprocmask(SIG_SETMASK, &before, NULL);
        bool isCompiled = KXCOMPILE(client, copy, KX_COMPILE_CONVERT);
        if (!isCompiled) {
            ReportCompileError(client, file, copy, output);
        } else if (rename(copy, target) != 0) {
            ReportSystemError(output);
            isCompiled = false;
        }
        fflush(stdout), fflush(stderr);
        _exit(isCompiled ? kSuccess : kCannotStart);
    }
    if (child > 0) {
        compilingChild = child;
        const struct sigaction passOn = {.sa_handler = PassOn};
        for (int i = 0; i < kEndingSignalCount; ++i) {
            if (!isIgnored[i]) sigaction(kEndingSignals[i], &passOn, NULL);
        }
    }
    sigprocmask(SIG_SETMASK, &before, NULL);
    int status = 0;
    if (child < 0) {
        if (!endingSignal) ReportSystemError(file);
    } else {
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        for (int i = 0; i < kEndingSignalCount; ++i) sigaction(kEndingSignals[i], &previous[i], NULL);
    }
    unlink(copy);
    if (child < 0) return false;
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) != kSuccess && WEXITSTATUS(status) != kCannotStart)
        _exit(WEXITSTATUS(status));
    return WIFEXITED(status) && WEXITSTATUS(status) == kSuccess;
}

/* KXCOMPILE turns a file into a script file in place, so it is given a copy, which then takes the output's name. */
int Compile(HKXCLIENT client, const char* file, const char* output) {
    if (!MayReplace(output, file)) {
        fprintf(stderr, "kxhost: %s cannot be the output\n", output);
        return kCannotStart;
    }
    size_t length;
    char *bytes = ReadWholeFile(file, &length), *from = FolderOf(file), *to = FolderOf(output);
    char copy[PATH_MAX], target[PATH_MAX];
    snprintf(copy, sizeof copy, "%s/.kxhost-%d.kxs", to ? to : "", getpid());
    const bool fits = snprintf(target, sizeof target, "%s/%s", to ? to : "", basename(output)) < PATH_MAX;

    int status = kCannotStart;
    /* Include files are looked for in the current directory too. */
    if (!bytes || !from || chdir(from) != 0) {
        ReportSystemError(file);
    } else if (!to || !fits || !WriteNewFile(copy, bytes, length, 0)) {
        ReportSystemError(output);
    } else if (CompileCopy(client, file, copy, target, output)) {
        status = kSuccess;
    }
    if (to) unlink(copy);
    free(bytes), free(from), free(to);
    return status;
}

static bool ExtractStream(HKXSTORAGE script, const char* name, const char* file, char mask) {
    const void* bytes;
    size_t length;
    return KXSTORAGEREAD(script, name, &bytes, &length) == 0 && WriteNewFile(file, bytes, length, mask);
}

/* MOXDUMPMODULE works on plain files: a module, the source beside it, and the listing that it writes beside both. */
static bool PrintListing(HKXCLIENT client, HKXSTORAGE script) {
    char binaryStream[64];
    _KXGETCLIENTBINARYVERSION(client, binaryStream, sizeof binaryStream);
    size_t length;
    char* listing = NULL;
    if (ExtractStream(script, binaryStream, "script.MXE", ~0) &&
        (ExtractStream(script, KX_SOURCE_STREAM, "script.KXS", ~0) ||
         ExtractStream(script, KX_CONTENTS_STREAM, "script.KXS", 0)) &&
        MOXDUMPMODULE(_KXGETHMOX(client), "script.MXE") == 0) {
        listing = ReadWholeFile("script.KXM", &length);
    }
    unlink("script.MXE"), unlink("script.KXS"), unlink("script.KXM");
    if (!listing) return false;
    WriteScriptText(stdout, listing, length);
    free(listing);
    return true;
}

int List(HKXCLIENT client, const char* file) {
    const HKXSTORAGE script = Prepare(client, file, false);
    if (!script) return kCannotStart;

    char scratch[PATH_MAX];
    snprintf(scratch, sizeof scratch, "%s/kxhost-XXXXXX", getenv("TMPDIR") ? getenv("TMPDIR") : P_tmpdir);
    const bool isListed = mkdtemp(scratch) && chdir(scratch) == 0 && PrintListing(client, script);
    if (!isListed) fprintf(stderr, "kxhost: the listing of %s could not be made\n", file);
    rmdir(scratch);
    KXSTORAGERELEASE(script);
    return isListed ? kSuccess : kCannotStart;
}
