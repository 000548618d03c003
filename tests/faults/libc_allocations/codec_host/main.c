/* codec_host: a host in C, so that the C++ runtime comes into the process only with the compound-file codec. It opens
 * the script file that it is given twice, and writes each status: "KXSTORAGEOPEN 0", or 7 when memory is short. Run
 * it with the failing allocator preloaded. Its exit status is 0 unless a call gave something that it should never
 * give. */
#include <kx/storage.h>
#include <stdio.h>
#include <unistd.h>

int main(int count, char** arguments) {
    if (count != 2) return 2;
    for (int time = 0; time < 2; ++time) {
        HKXSTORAGE storage = NULL;
        const MOXSTATUS status = KXSTORAGEOPEN(arguments[1], 0, &storage);
        char line[48];
        const int length = snprintf(line, sizeof line, "KXSTORAGEOPEN %d\n", status);
        if (length > 0 && write(STDOUT_FILENO, line, (size_t)length) < 0) return 1;
        if ((status == 0) != (storage != NULL)) return 1;
        if (storage) KXSTORAGERELEASE(storage);
    }
    return 0;
}
