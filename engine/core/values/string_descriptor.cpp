// Making, assigning and freeing string descriptors. The old text is always freed last, because the new one may be
// copied from it.
#include "engine/core/values/string_descriptor.h"

#include <cstring>
#include <new>

#include "engine/core/instance/services.h"
#include "engine/core/values/context.h"
#include "engine/core/values/script_string.h"

namespace kx {

namespace {

StringDescr Owning(char* characters, size_t length) {
    return {kDescrOwned, static_cast<uint16_t>(length), SlotOf(characters)};
}

/// Where `length` characters and a NUL can go: the descriptor's own block if it has room, else a new one, or null.
char* RoomFor(moxHeapObject& heap, const StringDescr& descr, size_t length) {
    char* own = CharsOf(descr);
    if (descr.flags == kDescrOwned && StretchBlock(own, length + 1)) return own;
    return static_cast<char*>(heap.allocateUnfilled(length + 1));
}

/// Makes the characters written into what RoomFor gave the descriptor's text.
void Commit(StringDescr& descr, char* characters, size_t length) {
    characters[length] = '\0';
    if (characters != CharsOf(descr)) FreeStringDescr(descr);
    descr = Owning(characters, length);
}

void MoveText(char* destination, std::string_view text) {
    if (!text.empty() && destination != text.data()) std::memmove(destination, text.data(), text.size());
}

/// Zeros outside every heap, so that freeing them does nothing. They are never given back.
const std::byte* SharedZeros() {
    static const platform::LowBuffer* const zeros = [] {
        platform::LowBuffer buffer{sizeof(StringDescr)};
        if (!buffer) throw std::bad_alloc{};
        return new platform::LowBuffer{std::move(buffer)};
    }();
    return zeros->data();
}

}  // namespace

const StringDescr* SharedEmptyDescr() {
    return reinterpret_cast<const StringDescr*>(SharedZeros());
}

const char* SharedEmptyText() {
    return reinterpret_cast<const char*>(SharedZeros());
}

StringDescr MakeStringDescr(moxHeapObject& heap, std::string_view text) noexcept {
    char* copy = !text.empty() && text.size() <= kMaxDescrLength ? HeapStrDup(heap, text) : nullptr;
    return copy != nullptr ? Owning(copy, text.size()) : StringDescr{};
}

StringDescr MakeStringDescr(moxHeapObject& heap, size_t length) noexcept {
    void* zeros = length != 0 && length <= kMaxDescrLength ? heap.allocate(length + 1) : nullptr;
    return zeros != nullptr ? Owning(static_cast<char*>(zeros), length) : StringDescr{};
}

void FreeFlaggedDescr(StringDescr& descr) noexcept {
    const StringDescr old = std::exchange(descr, {});
    if (old.flags == kDescrDialog) {
        UpperLayers().freeDialogDescription(old.text);
    } else if (old.flags == kDescrScriptString) {
        FreeScriptString(CharsOf(old));
    } else if ((old.flags & kDescrNotOwnedMask) == 0) {
        FreeBlock(CharsOf(old));
    }
}

void ForgetFreedText(StringDescr& descr) noexcept {
    const char* text = CharsOf(descr);
    if (descr.flags == kDescrOwned && HeapOf(text) != nullptr && !IsBlockInUse(text)) descr = {};
    if (descr.flags == kDescrScriptString && text != nullptr && !IsLiveScriptString(text)) descr = {};
}

Error SetStringDescr(moxHeapObject& heap, StringDescr& descr, std::string_view text) noexcept {
    if (text.empty()) {
        FreeStringDescr(descr);
        return Error::None;
    }
    if (text.size() > kMaxDescrLength) return Error::OutOfStringSpace;
    char* characters = RoomFor(heap, descr, text.size());
    if (characters == nullptr) return Error::OutOfMemory;
    MoveText(characters, text);
    Commit(descr, characters, text.size());
    return Error::None;
}

void AssignStringDescr(MOXCONTEXT& context, StringDescr& descr, std::string_view text) {
    context.check(SetStringDescr(context.heap(), descr, text));
}

void ConcatStringDescrs(MOXCONTEXT& context, StringDescr& result, const StringDescr& left, const StringDescr& right) {
    const size_t length = size_t{left.length} + right.length;
    if (length > kMaxConcatLength) context.raise(Error::OutOfStringSpace);
    char* characters = RoomFor(context.heap(), result, length);
    if (characters == nullptr) context.raise(Error::OutOfMemory);
    // The right side first: it may be standing where the left side goes.
    MoveText(characters + left.length, TextOf(right));
    MoveText(characters, TextOf(left));
    Commit(result, characters, length);
}

}  // namespace kx
