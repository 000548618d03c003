// Script strings: the text of String variants. A script string is a pointer to its first character, in low memory,
// with a 32-bit length before it and a NUL behind the last; it may contain NULs, and null is the empty string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/core/heap/heap.h"
#include "engine/core/values/errors.h"
#include "platform/memory/unaligned.h"

namespace kx {

inline constexpr size_t kMaxScriptStringLength = 0xFFFF;
inline constexpr size_t kScriptStringPrefix = sizeof(uint32_t);

inline size_t ScriptStringLength(const char* string) {
    return string != nullptr ? Load<uint32_t>(string - kScriptStringPrefix) : 0;
}

/// The characters. The view's data is null for a null string.
inline std::string_view ScriptStringView(const char* string) {
    return {string, ScriptStringLength(string)};
}

/// A terminated string of `length` characters that are not yet set; null when memory is exhausted or the length is
/// beyond the limit.
[[nodiscard]] inline char* AllocateScriptString(size_t length) noexcept {
    if (length > kMaxScriptStringLength) return nullptr;
    auto* block = static_cast<char*>(ProcessHeap().allocateUnfilled(kScriptStringPrefix + length + 1));
    if (block == nullptr) return nullptr;
    Store<uint32_t>(block, static_cast<uint32_t>(length));
    block[kScriptStringPrefix + length] = '\0';
    return block + kScriptStringPrefix;
}

/// A new string, allocated even when `text` is empty; null as for AllocateScriptString.
[[nodiscard]] inline char* MakeScriptString(std::string_view text) noexcept {
    char* string = AllocateScriptString(text.size());
    if (string != nullptr && !text.empty()) std::memcpy(string, text.data(), text.size());
    return string;
}

inline void FreeScriptString(char* string) noexcept {
    if (string != nullptr) FreeBlock(string - kScriptStringPrefix);
}

/// Whether a script string starts at `string` and is still allocated: false for null, for a string that has been
/// freed, and for an address that is no string's. It looks through the block's page, so the host's calls ask it before
/// they free or read a string that the host hands them; the engine frees only what it holds and need not ask.
[[nodiscard]] bool IsLiveScriptString(const char* string) noexcept;

/// Frees a string that a host hands over. One that is already free, or no string at all, is left alone, so that a
/// second free never puts a block on its free list twice.
inline void FreeHostScriptString(char* string) noexcept {
    if (IsLiveScriptString(string)) FreeScriptString(string);
}

/// Gives a string another text, which may be part of its own, if its block has room. False for a null string.
inline bool OverwriteScriptString(char* string, std::string_view text) noexcept {
    if (string == nullptr) return false;
    if (!StretchBlock(string - kScriptStringPrefix, kScriptStringPrefix + text.size() + 1)) return false;
    if (!text.empty()) std::memmove(string, text.data(), text.size());
    string[text.size()] = '\0';
    Store<uint32_t>(string - kScriptStringPrefix, static_cast<uint32_t>(text.size()));
    return true;
}

/// Stores a new string like `source` in `copy`; null stays null. Fails only for lack of memory, leaving null.
[[nodiscard]] inline Error CopyScriptString(char*& copy, const char* source) noexcept {
    copy = source != nullptr ? MakeScriptString(ScriptStringView(source)) : nullptr;
    return copy == nullptr && source != nullptr ? Error::OutOfMemory : Error::None;
}

/// Stores a new string of both texts in `result`. Fails with 14 beyond the length limit and with 7, leaving null.
[[nodiscard]] Error ConcatScriptStrings(char*& result, std::string_view left, std::string_view right) noexcept;

/// Owns one script string.
struct ScriptStringDeleter {
    void operator()(char* string) const noexcept { FreeScriptString(string); }
};
using OwnedScriptString = std::unique_ptr<char, ScriptStringDeleter>;

}  // namespace kx
