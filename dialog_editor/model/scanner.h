// Splits a dialog definition into tokens. It does not look into expressions: from its first operator on, an
// expression is one token of raw text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dialog_editor/model/parse_errors.h"

namespace kx::dialog_editor {

enum class TokenKind {
    EndOfText,
    LineEnd,
    Remark,
    Metacommand,
    Comma,
    Colon,
    Dot,
    Identifier,
    Number,
    String,
    ExpressionText,

    // The keywords that may also name a field,
    Begin,
    Button,
    ButtonGroup,
    CancelButton,
    CheckBox,
    ComboBox,
    Dialog,
    DropComboBox,
    DropListBox,
    End,
    GroupBox,
    ListBox,
    NoEcho,
    OkButton,
    OptionButton,
    OptionGroup,
    Picture,
    Restore,
    Save,
    StaticComboBox,
    Text,
    TextBox,

    // and those that may not.
    Caption,
    CStrings,
    NoCStrings,
};

constexpr bool CanNameField(TokenKind kind) {
    return kind == TokenKind::Identifier || (kind >= TokenKind::Begin && kind < TokenKind::Caption);
}

struct Token {
    TokenKind kind = TokenKind::EndOfText;
    std::string text;  ///< A name without its type character, a decoded string, or expression text.
    int32_t number = 0;
    std::string_view source;
};

class DefinitionScanner {
public:
    DefinitionScanner(std::string_view text, std::vector<ParseError>& errors);

    Token next();

    /// Records an error on the line of the last token. A line end belongs to the line that it ends.
    void report(ParseCode code) { AddParseError(errors_, {line_, code}); }

    /// Whether a backslash in a string starts an escape.
    bool escapes = true;

private:
    /// Nothing for what the grammar does not see.
    std::optional<Token> scan();
    bool startsExpressionText() const;
    bool skipContinuation();
    void skipToLineEnd();
    std::optional<Token> scanComment();
    Token scanName();
    Token scanString();
    Token scanExpressionText();

    std::string_view rest_;
    std::vector<ParseError>& errors_;
    int line_ = 1;
    bool afterLineEnd_ = false;
};

}  // namespace kx::dialog_editor
