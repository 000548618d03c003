// Concatenation of script strings, and the exported string calls.
#include "engine/core/values/script_string.h"

#include <kx/values.h>

#include "engine/core/exports/entries.h"
#include "platform/memory/poison.h"

namespace kx {

Error ConcatScriptStrings(char*& result, std::string_view left, std::string_view right) noexcept {
    const size_t length = left.size() + right.size();
    result = AllocateScriptString(length);
    if (result == nullptr) return length > kMaxScriptStringLength ? Error::OutOfStringSpace : Error::OutOfMemory;
    left.copy(result, left.size());
    right.copy(result + left.size(), right.size());
    return Error::None;
}

// A live block that holds something else may be shorter than a length prefix, so its bytes are read one by one.
KX_READS_POISON bool IsLiveScriptString(const char* string) noexcept {
    if (string == nullptr) return false;
    const char* block = string - kScriptStringPrefix;
    if (HeapOf(block) != &ProcessHeap() || !IsBlockInUse(block)) return false;
    // The length and the terminator are the string's own, so a block that holds something else rarely passes.
    uint32_t length = 0;
    for (size_t byte = 0; byte < kScriptStringPrefix; ++byte) {
        length |= uint32_t{static_cast<uint8_t>(block[byte])} << (8 * byte);
    }
    return length <= kMaxScriptStringLength && kScriptStringPrefix + length + 1 <= heap::PageOf(block).capacity() &&
           string[length] == '\0';
}

}  // namespace kx

MOXSTRING kx::host::entries::MOXALLOCSTRINGLEN(const char* text, uint16_t length) {
    if (text != nullptr) return kx::MakeScriptString({text, length});
    char* string = kx::AllocateScriptString(length);
    if (string != nullptr) std::memset(string, 0, length);
    return string;
}

MOXSTRING kx::host::entries::MOXALLOCSTRING(const char* text) {
    return text != nullptr ? kx::MakeScriptString(text) : nullptr;
}

void kx::host::entries::MOXFREESTRING(MOXSTRING string) {
    kx::FreeHostScriptString(string);
}

uint16_t kx::host::entries::MOXSTRINGLEN(const char* string) {
    return static_cast<uint16_t>(kx::ScriptStringLength(string));
}

HMOXHEAP kx::host::entries::MOXGETBSTRHEAP() {
    return nullptr;
}
