/* What kxhost can be asked to do. Each command returns the exit status. */
#ifndef KXHOST_COMMANDS_H
#define KXHOST_COMMANDS_H

#include <kx/host.h>
#include <signal.h>
#include <stdbool.h>

/* A signal that ends kxhost gives the exit status 128 plus its number: 130 after Ctrl-C. */
enum { kSuccess = 0, kRunFailed = 1, kCannotStart = 2, kEndedBySignal = 128 };

/* The signals that end a process by default and that a user or a system sends to end this one. A run ends its script
 * on each, as on Ctrl-C, so that the instance ends and gives back what it holds of the display; a compile passes each
 * on to its child. One that kxhost was started with ignored, as nohup and a shell's background jobs have it, stays
 * ignored. */
static const int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
enum { kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0] };

/** Set by the first of the ending signals, to its number. */
extern volatile sig_atomic_t endingSignal;

/** `arguments` ends with a null. */
int Run(HKXCLIENT client, const char* file, char** arguments);
int Compile(HKXCLIENT client, const char* file, const char* output);
int List(HKXCLIENT client, const char* file);
/** `file` may be null. */
int Edit(HKXCLIENT client, const char* file);

/** Takes the library's messages, which matter only while there is an editor. */
void ServeEditor(uint16_t code, intptr_t argument);

#endif
