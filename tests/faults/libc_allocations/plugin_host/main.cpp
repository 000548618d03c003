// plugin_host: a host that loads the engine library only when it needs it, as a plug-in is loaded, and starts an
// instance. Run it with the failing allocator preloaded and the library's path as its argument.
//
// It writes "loaded" or "not loaded", and then "MOXINITIATEEX" with the status, which is 0 or 7. Given a script file
// as well, it then asks KXISSCRIPT about it, which reads it with the compound-file codec, and writes "KXISSCRIPT" with
// the answer and the reason. Its exit status is 0 unless a call gave something that it should never give.
#include <dlfcn.h>
#include <kx/engine.h>
#include <kx/host.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "tests/faults/libc_allocations/standard_output.h"

int main(int count, char** arguments) {
    if (count != 2 && count != 3) return 2;
    void* const library = dlopen(arguments[1], RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        Write("not loaded\n");
        return 0;
    }
    Write("loaded\n");
    const auto initiate = reinterpret_cast<decltype(&MOXINITIATEEX)>(dlsym(library, "MOXINITIATEEX"));
    const auto terminate = reinterpret_cast<decltype(&MOXTERMINATE)>(dlsym(library, "MOXTERMINATE"));
    if (!initiate || !terminate) return 1;

    HMOX instance = nullptr;
    const MOXSTATUS status = initiate(&instance, 0, 2);
    char line[48];
    const int length = std::snprintf(line, sizeof line, "MOXINITIATEEX %d\n", status);
    if (length > 0) Write({line, static_cast<size_t>(length)});
    if ((status == 0) != (instance != nullptr)) return 1;
    if (instance && terminate(instance) != 0) return 1;
    if (status != 0 && status != 7) return 1;
    if (count == 3) {
        const auto isScript = reinterpret_cast<decltype(&KXISSCRIPT)>(dlsym(library, "KXISSCRIPT"));
        if (!isScript) return 1;
        int32_t reason = -1;
        const int16_t answer = isScript(nullptr, arguments[2], &reason);
        const int size = std::snprintf(line, sizeof line, "KXISSCRIPT %d %d\n", answer, static_cast<int>(reason));
        if (size > 0) Write({line, static_cast<size_t>(size)});
    }
    return 0;
}
