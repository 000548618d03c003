/* The scripts' console on a terminal: Print goes to stdout and Input reads stdin, both as UTF-8. What the user types
 * goes to the engine as it was typed, and the engine spells it as the running script's literals are. */
#ifndef KXHOST_CONSOLE_H
#define KXHOST_CONSOLE_H

#include <kx/host.h>
#include <stdio.h>

/** The user I/O routine for KXINITIATE. */
int16_t Console(const StringDescr* text, StringDescr* reply);

/** Writes script text as UTF-8, with "\n" for a line end. It is read sequence by sequence: each well-formed sequence of
 *  UTF-8 stays as it is, and each other byte is a character of Windows-1252. */
void WriteScriptText(FILE* stream, const char* text, size_t length);

#endif
