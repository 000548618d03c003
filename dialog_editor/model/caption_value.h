// A caption, the contents of a list, or the file name of a picture: literal text, a number or an expression.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kx::dialog_editor {

inline constexpr size_t kLongestCaption = 1024;

class CCaptionValue {
public:
    /// `FromText` is only ever asked for: it gives a number if the text is one, else an expression.
    enum class Kind { Literal, Number, Expression, FromText };

    void Set(std::string_view text, Kind kind);
    void SetNumber(int32_t number);
    void LoadText(std::string_view text) { Set(text, Kind::Literal); }

    const std::string& Text() const { return text_; }

    /// What the control's window shows.
    std::string_view DisplayText() const { return isExpression() ? "<Expression>" : std::string_view{text_}; }

    Kind kind() const { return kind_; }
    bool isExpression() const { return kind_ == Kind::Expression; }
    int32_t number() const { return number_; }

private:
    std::string text_;
    Kind kind_ = Kind::Literal;
    int32_t number_ = 0;
};

}  // namespace kx::dialog_editor
