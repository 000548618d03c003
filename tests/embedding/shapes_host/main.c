/* shapes_host MODULE OPTIONS: runs a compiled module with the classes of shapes.h, registered with those options.
 * After the script's own output it prints the run's result and how many objects were left over. */
#include <kx/modules.h>
#include <kx/thread.h>
#include <stdio.h>
#include <stdlib.h>

#include "tests/embedding/shapes/shapes.h"

static int16_t PrintLine(const StringDescr* text, StringDescr* reply) {
    (void)reply;
    puts(MOXDESCRTEXT(text));
    return 0;
}

int main(int argc, char** argv) {
    HMOX instance;
    HMOXTHREAD thread;
    if (argc != 3 || MOXINITIATE(&instance, 0) != 0) return EXIT_FAILURE;

    MOXSTATUS status = ShapesRegister(instance, atoi(argv[2]));
    if (!status) status = MOXSETUSERIOCALLBACK(instance, PrintLine);
    if (!status) status = MOXCREATETHREAD(instance, &thread);
    if (!status) status = MOXRUN(thread, argv[1], "");
    if (MOXTERMINATE(instance) != 0) return EXIT_FAILURE;
    printf("result %u, %d left\n", (uint16_t)status, ShapesAlive());
    return EXIT_SUCCESS;
}
