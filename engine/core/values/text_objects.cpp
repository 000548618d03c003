// The two text objects.
#include "engine/core/values/text_objects.h"

#include <algorithm>
#include <cstring>

#include "engine/core/instance/instance.h"
#include "engine/core/values/message_format.h"
#include "engine/core/values/script_string.h"
#include "platform/text/code_page.h"

namespace kx {

// The copy is made before reset lets go of the old block, so text may point into the text held
// now.
void moxResText::ResTextSetText(const char* text) {
    text_.reset(text != nullptr ? HeapStrDup(owner_.heap, text) : nullptr);
}

bool moxResText::ResTextLoad(TextId id) {
    const std::string loaded = owner_.texts.load(id);
    const MessageArgument number[] = {static_cast<uint16_t>(id)};
    // The message is stored as the object's text even though the result is false.
    ResTextSetText((loaded.empty() ? FormatEngineText("resource id: %d not found", number) : loaded).c_str());
    return !loaded.empty();
}

const char* moxResText::ResTextGet() {
    // An object made from a text has no id, so it goes on to the lines below when it holds
    // nothing.
    if (text_ || (id_ != TextId{} && ResTextLoad(id_))) return text_.get();
    if (emptySize_ == 0) return "";
    text_.reset(static_cast<char*>(owner_.heap.allocate(emptySize_)));
    return text_.get();
}

moxBstrText::~moxBstrText() {
    FreeScriptString(text_);
}

char* moxBstrText::BstrTextGet() {
    // Two empty parts give a string of minimumLength_ NULs.
    if (text_ == nullptr && minimumLength_ != 0) replace({}, {});
    return text_;
}

size_t moxBstrText::BstrTextLoadString(TextId id) {
    const std::string_view text = EngineText(id);
    // When the table has no such text, the current string stays and 0 is returned.
    if (!text.empty()) BstrTextAssign(text);
    return text.size();
}

// The old string is freed first because the callee simply overwrites the pointer. What it stores
// belongs to this object from then on, so it must be something FreeScriptString can free.
char** moxBstrText::BstrTextOutParam() {
    FreeScriptString(std::exchange(text_, nullptr));
    return &text_;
}

void moxBstrText::BstrTextDropLeft(size_t count) {
    if (text_ == nullptr) return;
    // A count beyond the text is cut to its length, which leaves an empty text.
    const std::string_view rest = view().substr(std::min(count, BstrTextLength()));
    // The two ranges overlap, hence memmove; the extra character moves the NUL along.
    std::memmove(text_, rest.data(), rest.size() + 1);
}

int moxBstrText::BstrTextCompare(std::string_view text) const {
    return text_ != nullptr ? platform::CompareText(view(), text) : 0;
}

void moxBstrText::replace(std::string_view first, std::string_view second) {
    // With a minimum of 10, "abc" and "de" need 6 characters but get 10, the last 5 filled with
    // NULs.
    const size_t length = std::max<size_t>(first.size() + second.size() + 1, minimumLength_);
    char* string = AllocateScriptString(length);
    if (string != nullptr) {
        char* end = std::copy(second.begin(), second.end(), std::copy(first.begin(), first.end(), string));
        std::fill(end, string + length, '\0');
    }
    // Appending passes a view of text_ as first, so the old string is freed only after the copy.
    // If there was no memory, it is freed all the same and the object ends up empty.
    FreeScriptString(std::exchange(text_, string));
}

}  // namespace kx
