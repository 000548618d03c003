// String descriptors: how String variables, members and temporaries are stored, and how Strings cross the API.
// A descriptor with flags 0 owns a NUL-terminated copy in an engine heap; assignment reuses that block when it can.
#pragma once

#include <kx/values.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/heap/heap.h"
#include "engine/core/values/errors.h"
#include "engine/core/values/string_compare.h"
#include "platform/memory/far.h"

namespace kx {

class MOXCONTEXT;

static_assert(sizeof(StringDescr) == 8 && alignof(StringDescr) == 1);

/// Values of a descriptor's flags word.
inline constexpr uint16_t kDescrOwned = 0;
inline constexpr uint16_t kDescrLent = 0x4000;          ///< The text belongs to someone else.
inline constexpr uint16_t kDescrNotOwnedMask = 0x4200;  ///< Either bit: never freed as text.
inline constexpr uint16_t kDescrDialog = 0x2201;        ///< `text` is the handle of a dialog description.
inline constexpr uint16_t kDescrScriptString = 0xBBBB;  ///< `text` is a script string, which the descriptor owns.

inline constexpr size_t kMaxDescrLength = 0xFFFF;
inline constexpr size_t kMaxConcatLength = 0x7FFF;

/// The characters, or null for an empty descriptor.
inline char* CharsOf(const StringDescr& descr) {
    return PointerAt<char>(descr.text);
}

inline std::string_view TextOf(const StringDescr& descr) {
    return {CharsOf(descr), descr.length};
}

/// An empty descriptor and an empty NUL-terminated text in low memory, shared by everyone and never written.
const StringDescr* SharedEmptyDescr();
const char* SharedEmptyText();

/// A descriptor that owns a copy of `text`. It is empty when the text is, or is too long, or memory is exhausted.
[[nodiscard]] StringDescr MakeStringDescr(moxHeapObject& heap, std::string_view text) noexcept;

/// The same with `length` zero bytes, for the caller to fill in.
[[nodiscard]] StringDescr MakeStringDescr(moxHeapObject& heap, size_t length) noexcept;

/// What FreeStringDescr does for a descriptor whose flags are not 0.
void FreeFlaggedDescr(StringDescr& descr) noexcept;

/// Frees whatever the descriptor owns and leaves it empty.
inline void FreeStringDescr(StringDescr& descr) noexcept {
    if (descr.flags != kDescrOwned) return FreeFlaggedDescr(descr);
    FreeBlock(CharsOf(descr));
    descr = {};
}

/// A host may hold a copy of a descriptor whose text has been freed since, as when a script replaced it: that text is
/// no longer the descriptor's, which becomes empty, so that the host's calls neither free nor write over it again.
void ForgetFreedText(StringDescr& descr) noexcept;

/// Gives the descriptor a copy of `text`, which may be (part of) its own. Fails with 14 for a text that is too long
/// and with 7, and the descriptor is then as it was.
[[nodiscard]] Error SetStringDescr(moxHeapObject& heap, StringDescr& descr, std::string_view text) noexcept;

/// SetStringDescr in the context's heap, raising a failure.
void AssignStringDescr(MOXCONTEXT& context, StringDescr& descr, std::string_view text);

/// Makes `result` own `left` followed by `right`. Either may be `result` itself; when `left` is, this appends in
/// place. Raises 14 beyond kMaxConcatLength, and 7.
void ConcatStringDescrs(MOXCONTEXT& context, StringDescr& result, const StringDescr& left, const StringDescr& right);

}  // namespace kx
