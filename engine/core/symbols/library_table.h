// The libraries that hold special members of classes. Each is loaded through the instance's hooks with its first
// routine and freed with its last.
#pragma once

#include <kx/hooks.h>

#include <cstdint>
#include <string>

#include "engine/core/symbols/symbol.h"

namespace kx {

class moxLibrarySymbol : public moxSymbol {
public:
    using moxSymbol::moxSymbol;
    ~moxLibrarySymbol() override;

    /// False, and no use counted, when the library cannot be loaded.
    bool acquire();
    void release();
    HMOXLIBRARY handle() const { return handle_; }

private:
    uint32_t useCount_ = 0;
    HMOXLIBRARY handle_ = 0;
};

/// The entry of that name or, for an empty name, that ordinal; null when it or its library is missing.
/// Each routine found is one use of the library.
MOXPROC GetDllRoutine(Instance& instance, const std::string& library, const std::string& entry, uint16_t ordinal);
void ReleaseDllRoutine(Instance& instance, const std::string& library);

}  // namespace kx
