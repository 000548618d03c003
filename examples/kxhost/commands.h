/* What kxhost can be asked to do. Each command returns the exit status. */
#ifndef KXHOST_COMMANDS_H
#define KXHOST_COMMANDS_H

#include <kx/host.h>
#include <stdbool.h>

enum { kSuccess = 0, kRunFailed = 1, kCannotStart = 2, kInterrupted = 130 };

/** `arguments` ends with a null. */
int Run(HKXCLIENT client, const char* file, char** arguments);
int Compile(HKXCLIENT client, const char* file, const char* output);
int List(HKXCLIENT client, const char* file);

#endif
