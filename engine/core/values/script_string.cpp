// Concatenation of script strings, and the exported string calls.
#include "engine/core/values/script_string.h"

#include <kx/values.h>

namespace kx {

Error ConcatScriptStrings(char*& result, std::string_view left, std::string_view right) noexcept {
    const size_t length = left.size() + right.size();
    result = AllocateScriptString(length);
    if (result == nullptr) return length > kMaxScriptStringLength ? Error::OutOfStringSpace : Error::OutOfMemory;
    left.copy(result, left.size());
    right.copy(result + left.size(), right.size());
    return Error::None;
}

}  // namespace kx

MOXSTRING MOXALLOCSTRINGLEN(const char* text, uint16_t length) noexcept {
    if (text != nullptr) return kx::MakeScriptString({text, length});
    char* string = kx::AllocateScriptString(length);
    if (string != nullptr) std::memset(string, 0, length);
    return string;
}

MOXSTRING MOXALLOCSTRING(const char* text) noexcept {
    return text != nullptr ? kx::MakeScriptString(text) : nullptr;
}

void MOXFREESTRING(MOXSTRING string) noexcept {
    kx::FreeScriptString(string);
}

uint16_t MOXSTRINGLEN(const char* string) noexcept {
    return static_cast<uint16_t>(kx::ScriptStringLength(string));
}

HMOXHEAP MOXGETBSTRHEAP() noexcept {
    return nullptr;
}
