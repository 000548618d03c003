/*
 * Sets a caption's text, kind and number together, so that the number is 0 for everything but a
 * Number.
 */
#include "dialog_editor/model/caption_value.h"

#include <algorithm>

#include "platform/text/code_page.h"

namespace kx::dialog_editor {

void CCaptionValue::Set(std::string_view text, Kind kind) {
    number_ = 0;
    if (kind == Kind::FromText) {
        // Empty or blank text leaves no digits, which all_of accepts, so it becomes the number 0.
        // "  42" becomes 42, but "4 2" is an expression.
        const std::string_view digits = text.substr(std::min(text.find_first_not_of(' '), text.size()));
        kind = std::all_of(digits.begin(), digits.end(), platform::IsDigit) ? Kind::Number : Kind::Expression;
        uint32_t value = 0;
        for (const char digit : digits) value = value * 10 + static_cast<uint32_t>(digit - '0');
        if (kind == Kind::Number) number_ = static_cast<int32_t>(value);
    }
    text_ = text;
    kind_ = kind;
}

void CCaptionValue::SetNumber(int32_t number) {
    text_ = std::to_string(number);
    kind_ = Kind::Number;
    number_ = number;
}

}  // namespace kx::dialog_editor
