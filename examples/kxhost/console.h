/* The scripts' console on a terminal: Print goes to stdout and Input reads stdin, both as UTF-8. */
#ifndef KXHOST_CONSOLE_H
#define KXHOST_CONSOLE_H

#include <kx/host.h>
#include <stdio.h>

/** The user I/O routine for KXINITIATE. */
int16_t Console(const StringDescr* text, StringDescr* reply);

/** Writes script text as UTF-8, with "\n" for a line end. Text that is UTF-8 already stays as it is. */
void WriteScriptText(FILE* stream, const char* text, size_t length);

/** Makes UTF-8 script text, in place, if the script's code page can spell it. Returns the new length. */
size_t MakeScriptText(char* text, size_t length);

#endif
