// string_host: sets a descriptor that holds a text in a process where no one has used the shared empty descriptor yet,
// first while every allocation is refused, then with memory back. Run it with the failing allocator preloaded. It
// prints, for each attempt, the status, the text, whether the descriptor is as it was, and the low pages it took; then
// whether the shared empty descriptor had been made by then.
#include <dlfcn.h>
#include <kx/instance.h>
#include <kx/thread.h>
#include <kx/values.h>

#include <cstdio>
#include <cstring>

#include "engine/core/values/string_descriptor.h"
#include "platform/memory/low_memory.h"

using RefuseAllocations = void (*)(int refuse);

int main() {
    const auto refuse = reinterpret_cast<RefuseAllocations>(dlsym(RTLD_DEFAULT, "kx_refuse_allocations"));
    HMOX instance = nullptr;
    HMOXTHREAD thread = nullptr;
    if (refuse == nullptr || MOXINITIATE(&instance, 0) != 0 || MOXCREATETHREAD(instance, &thread) != 0) return 2;

    StringDescr descriptor = MOXCREATESZDESCR(thread, "abc");
    for (const bool refusing : {true, false}) {
        const StringDescr before = descriptor;
        const size_t pages = kx::platform::LowPagesInUse();
        refuse(refusing);
        const MOXSTATUS status = MOXSETSTRINGDESCR(thread, &descriptor, "wxyz", 4);
        refuse(false);
        std::printf("%s: %d \"%s\" %s, %ld pages taken\n", refusing ? "refusing" : "allowing", status,
                    MOXDESCRTEXT(&descriptor),
                    std::memcmp(&before, &descriptor, sizeof before) == 0 ? "as it was" : "changed",
                    static_cast<long>(kx::platform::LowPagesInUse() - pages));
    }
    const size_t pages = kx::platform::LowPagesInUse();
    kx::SharedEmptyDescr();
    std::printf("the shared empty descriptor was %s\n", kx::platform::LowPagesInUse() == pages ? "made" : "not made");

    MOXFREEDESCR(&descriptor);
    return MOXTERMINATE(instance) == 0 ? 0 : 2;
}
