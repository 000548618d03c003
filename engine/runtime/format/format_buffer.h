// The growing output of one Format call. The first error sticks, and nothing is appended after it.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "engine/core/values/errors.h"

namespace kx::runtime {

class FormatBuffer {
public:
    static constexpr size_t kMaxLength = 65535;

    void append(char c) { append(std::string_view(&c, 1)); }

    void append(std::string_view text) {
        if (text.size() > kMaxLength - text_.size()) fail(Error::OutOfMemory);
        if (error_ == Error::None) text_ += text;
    }

    /// Appends a number that is not negative, with leading zeros up to `minimumDigits`.
    void appendNumber(int number, int minimumDigits = 1) {
        char digits[16];
        const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        for (auto count = end - digits; count < minimumDigits; ++count) append('0');
        append(std::string_view(digits, static_cast<size_t>(end - digits)));
    }

    void fail(Error error) {
        if (error_ == Error::None) error_ = error;
    }

    Error error() const { return error_; }
    const std::string& text() const& { return text_; }
    std::string text() && { return std::move(text_); }

private:
    std::string text_;
    Error error_ = Error::None;
};

}  // namespace kx::runtime
