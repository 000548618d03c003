/* A script that the user named on the command line, and how its failures are shown. */
#ifndef KXHOST_SCRIPT_H
#define KXHOST_SCRIPT_H

#include <kx/host.h>
#include <stdbool.h>

/** Reads a text or script file into a storage that never goes back to the file. Reports a failure, and gives null.
 *  `isScriptFile` (may be null) tells which it was. */
HKXSTORAGE LoadScript(const char* file, bool* isScriptFile);

/** A whole file, to be freed; null, with errno set, on failure. */
char* ReadWholeFile(const char* file, size_t* length);

/** The full path of the folder that holds a file, to be freed; null on failure. */
char* FolderOf(const char* file);

/** Each writes "FILE:LINE: error CODE: TEXT" to stderr, or "FILE: error CODE: TEXT" for an error in no line: for errno,
 *  and for the client's last error. `alias` (may be null) is another name that the engine knows `file` by. */
void ReportSystemError(const char* file);
void ReportScriptError(HKXCLIENT client, const char* file, const char* alias);

/** The same for the last compile of `copy`, a copy of `file` that is to become `output`: a failure to write the
 *  compiled script names `output`. */
void ReportCompileError(HKXCLIENT client, const char* file, const char* copy, const char* output);

/** A Stop statement ends a run that no editor watches. The first notes where, while the script is still loaded; the
 *  second writes "FILE:LINE: stopped by Stop" to stderr, if the last run ended so. */
void NoteStop(HKXCLIENT client);
void ReportStop(HKXCLIENT client, const char* file);

#endif
