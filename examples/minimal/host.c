/* A whole host: it gives scripts one procedure of its own, and runs a script that calls it.
 *
 *     libdir=$(realpath "$(pkg-config --variable=libdir varnel-basic)")
 *     cc host.c $(pkg-config --cflags --libs varnel-basic) -Wl,-rpath,"$libdir"
 *
 * The library's folder is made absolute, since pkg-config gives it relative to a relative PKG_CONFIG_PATH: so the
 * program starts from any folder.
 */
#include <kx/host.h>
#include <stdio.h>
#include <string.h>

static const char kScript[] =
    "Sub Main\n"
    "    Print \"A 3 by 4 room has \" & Area(3, 4) & \" square metres.\"\n"
    "End Sub\n";

static double Area(double width, double depth) {
    return width * depth;
}

static int16_t Console(const StringDescr* text, StringDescr* reply) {
    (void)reply;
    puts(MOXDESCRTEXT(text));
    return 0;
}

static MOXSTATUS OnStatement(HKXCLIENT client, intptr_t data, MOXSTATUS code) {
    (void)client, (void)data;
    return code; /* MOX_HALTED would stop the script. */
}

int main(void) {
    HKXCLIENT client;
    if (KXINITIATE(KXCREATEWINDOW(DEFKXMPROC, "Rooms", 0), 0, OnStatement, Console, NULL, &client) != 0) return 2;

    const MOXTYPE types[] = {MOX_TYPE_DOUBLE, MOX_TYPE_DOUBLE | MOX_TYPE_BYVAL, MOX_TYPE_DOUBLE | MOX_TYPE_BYVAL};
    KXREGISTERPROC(client, MOX_PROC_ADDRESS, "Area", 2, types, MOX_PROC_ROUTINE(Area), 0);

    const int succeeded = KXRUNBUFFER(client, kScript, strlen(kScript));
    ErrorRecord error;
    if (!succeeded && KXGETERRORINFO(client, &error) == 0) fprintf(stderr, "line %u: %s\n", error.line, error.text);
    KXTERMINATE(client, 0);
    return succeeded ? 0 : 1;
}
