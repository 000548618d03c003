// The arguments and the result of a procedure that the host calls. P-code can only reach low memory, so whatever the
// host keeps elsewhere is worked on in a copy, which goes back whenever the run leaves the interpreter.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/heap/heap.h"
#include "engine/core/values/type_handle.h"

namespace kx {

class moxThread;
struct ModuleRecord;
struct ProcPrototype;

class HostCall {
public:
    /// Pushes the result slot and the arguments' addresses. Raises 5 for a null pointer, and 7.
    HostCall(moxThread& thread, const ModuleRecord& module, const ProcPrototype& prototype, void* const* arguments);

    /// Gives the host what the script has changed since the last time.
    void copyBack();

    /// The same at the end of the run, with a numeric result too.
    void finish();

private:
    struct Copy {
        void* host;
        HeapBlock<std::byte> block;  ///< The value, and behind it what the host last had.
        size_t size;
        bool isObject;
    };

    void pushAddressOf(moxThread& thread, const ModuleRecord& module, TypeHandle type, void* value,
                       bool holdsFreedText);

    std::vector<Copy> copies_;
    void* result_ = nullptr;
    const std::byte* resultSlot_ = nullptr;
    size_t resultSize_ = 0;  ///< 0 unless the result is a number.
};

}  // namespace kx
