// Two small owners of a text: one that is bound to a number of the string table and loads on first use, and one that
// keeps a script string for an exchange with an automation server. Neither raises: without memory they hold nothing.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/heap/heap.h"
#include "engine/core/values/errors.h"

namespace kx {

class Instance;

/// A text in its instance's heap, from the source that the instance uses for its texts.
class moxResText {
public:
    /// With an `emptySize`, a text that cannot be had is a zero-filled buffer of that size.
    moxResText(Instance& owner, TextId id, uint16_t emptySize = 0) : owner_{owner}, id_{id}, emptySize_{emptySize} {}
    moxResText(Instance& owner, const char* text) : owner_{owner} { ResTextSetText(text); }

    /// Null forgets the text, so that it is loaded again.
    void ResTextSetText(const char* text);
    /// False when there is no such text; the object then holds a message that says so.
    bool ResTextLoad(TextId id);
    const char* ResTextGet();

private:
    Instance& owner_;
    HeapBlock<char> text_;
    TextId id_{};
    uint16_t emptySize_ = 0;
};

/// A script string whose counted length includes its NUL, and is never less than a minimum.
class moxBstrText {
public:
    explicit moxBstrText(uint16_t minimumLength = 0) : minimumLength_{minimumLength} {}
    moxBstrText(const moxBstrText&) = delete;
    moxBstrText& operator=(const moxBstrText&) = delete;
    ~moxBstrText();

    /// The string; one of the minimum length is made if there is none. Null when that length is 0.
    char* BstrTextGet();
    /// Up to the first NUL.
    std::string_view view() const { return text_ != nullptr ? text_ : std::string_view{}; }

    void BstrTextAssign(std::string_view text) { replace({}, text); }
    void BstrTextAppend(std::string_view text) { replace(view(), text); }
    /// Assigns the engine's own text of that number, if there is one, and returns its length.
    size_t BstrTextLoadString(TextId id);
    /// Frees the string and gives the place where a call can store a new one.
    char** BstrTextOutParam();
    void BstrTextDropLeft(size_t count);

    char* BstrTextAt(size_t index) { return BstrTextGet() != nullptr ? text_ + index : nullptr; }
    size_t BstrTextLength() const { return view().size(); }
    uint16_t BstrTextMinLength() const { return minimumLength_; }
    /// In dictionary order, ignoring case; 0 when there is no string.
    int BstrTextCompare(std::string_view text) const;

private:
    void replace(std::string_view first, std::string_view second);

    char* text_ = nullptr;
    uint16_t minimumLength_;
};

}  // namespace kx
