/* Preloaded into kxhost, stands in for the compound-file codec's library where the codec first calls it, and never
 * returns: as a compile does that hangs inside the codec's libraries. It ends by any signal whose default is to end. */
#include <unistd.h>

void* gsf_input_memory_new(const void* bytes, long length, int needsFree) {
    (void)bytes, (void)length, (void)needsFree;
    for (;;) pause();
}

void* gsf_output_memory_new(void) {
    for (;;) pause();
}
