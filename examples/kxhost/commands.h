/* What kxhost can be asked to do. Each command returns the exit status. */
#ifndef KXHOST_COMMANDS_H
#define KXHOST_COMMANDS_H

#include <kx/host.h>
#include <signal.h>
#include <stdbool.h>

enum { kSuccess = 0, kRunFailed = 1, kCannotStart = 2, kInterrupted = 130 };

/** Set by Ctrl-C. */
extern volatile sig_atomic_t isInterrupted;

/** `arguments` ends with a null. */
int Run(HKXCLIENT client, const char* file, char** arguments);
int Compile(HKXCLIENT client, const char* file, const char* output);
int List(HKXCLIENT client, const char* file);
/** `file` may be null. */
int Edit(HKXCLIENT client, const char* file);

/** Takes the library's messages, which matter only while there is an editor. */
void ServeEditor(uint16_t code, intptr_t argument);

#endif
