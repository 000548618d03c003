/*
 * Turns a definition's text into tokens on demand, taking them off the front of one shared view of
 * the unread text. `next` repeats `scan` until it yields a token, so blanks, comments and
 * continued lines vanish there. The order of the tests in `scan` decides what a character means.
 * Errors go to the caller's list and do not stop the scan: a bad name, number or string still
 * gives a token. The caller's text must outlive the tokens, whose `source` points into it.
 */
#include "dialog_editor/model/scanner.h"

#include <algorithm>
#include <utility>

#include "dialog_editor/model/caption_value.h"
#include "dialog_editor/model/literals.h"
#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::dialog_editor {

namespace {

constexpr size_t kLongestName = 40;
// `#` and `&` are operators as well. Directly after a name, `scanName` drops one as a type
// character, so `a&b` gives two names, while `a &b` gives a name and expression text.
constexpr std::string_view kTypeCharacters = "!#$%&@";
constexpr std::string_view kOperators = "#()*+-/;<=>\\^&";
// The length is given because the first mark is a NUL, at which a plain literal would end.
constexpr std::string_view kEndMarks{"\0\x1A", 2};

constexpr std::pair<std::string_view, TokenKind> kKeywords[] = {
    {"begin", TokenKind::Begin},
    {"button", TokenKind::Button},
    {"buttongroup", TokenKind::ButtonGroup},
    {"cancelbutton", TokenKind::CancelButton},
    {"caption", TokenKind::Caption},
    {"checkbox", TokenKind::CheckBox},
    {"combobox", TokenKind::ComboBox},
    {"cstrings", TokenKind::CStrings},
    {"dialog", TokenKind::Dialog},
    {"dropcombobox", TokenKind::DropComboBox},
    {"droplistbox", TokenKind::DropListBox},
    {"end", TokenKind::End},
    {"groupbox", TokenKind::GroupBox},
    {"listbox", TokenKind::ListBox},
    {"nocstrings", TokenKind::NoCStrings},
    {"noecho", TokenKind::NoEcho},
    {"okbutton", TokenKind::OkButton},
    {"optionbutton", TokenKind::OptionButton},
    {"optiongroup", TokenKind::OptionGroup},
    {"picture", TokenKind::Picture},
    {"pushbutton", TokenKind::Button},
    {"restore", TokenKind::Restore},
    {"save", TokenKind::Save},
    {"staticcombobox", TokenKind::StaticComboBox},
    {"text", TokenKind::Text},
    {"textbox", TokenKind::TextBox},
};

TokenKind KindOfName(std::string_view name) {
    for (const auto& [word, kind] : kKeywords) {
        if (platform::EqualsIgnoringCase(word, name)) return kind;
    }
    return TokenKind::Identifier;
}

bool StartsWithOneOf(std::string_view text, std::string_view characters) {
    return !text.empty() && characters.find(text.front()) != characters.npos;
}

bool IsAscii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}

bool IsNameCharacter(char c) {
    return platform::IsLetterOrDigit(c) || c == '_';
}

}  // namespace

DefinitionScanner::DefinitionScanner(std::string_view text, std::vector<ParseError>& errors)
    : rest_(text), errors_(errors) {}

Token DefinitionScanner::next() {
    // Counted one call late, so that an error reported after the line end's token still gets the
    // number of the ended line.
    if (std::exchange(afterLineEnd_, false)) ++line_;
    while (!rest_.empty() && !StartsWithOneOf(rest_, kEndMarks)) {
        const std::string_view start = rest_;
        if (std::optional<Token> token = scan()) {
            token->source = start.substr(0, start.size() - rest_.size());
            return *std::move(token);
        }
    }
    // An end mark is not consumed, so each later call gives `EndOfText` again.
    return {};
}

std::optional<Token> DefinitionScanner::scan() {
    // Must come before blanks are dropped, since those ahead of an operator belong to the
    // expression text: `x + 1` gives the name `x` and the text ` + 1`.
    if (startsExpressionText()) return scanExpressionText();
    if (skipContinuation()) return std::nullopt;
    if (const std::optional<NumberLiteral> number = TakeNumber(rest_)) {
        for (const ParseCode code : number->errors) report(code);
        return Token{TokenKind::Number, "", number->value};
    }
    const char first = rest_.front();
    if (platform::IsLetter(first)) return scanName();
    if (first == '"') return scanString();
    if (StartsWithOneOf(rest_, kBlanks)) {
        rest_ = WithoutLeadingBlanks(rest_);
        return std::nullopt;
    }

    rest_.remove_prefix(1);
    switch (first) {
        case ',': return Token{TokenKind::Comma};
        case ':': return Token{TokenKind::Colon};
        case '.': return Token{TokenKind::Dot};
        case '\'': return scanComment();
        case '\n': afterLineEnd_ = true; return Token{TokenKind::LineEnd};
        default:
            if (IsAscii(first)) report(ParseCode::UnknownCharacter);
            return std::nullopt;
    }
}

bool DefinitionScanner::startsExpressionText() const {
    // Only directly after another token can an ampersand start a number.
    if (rest_.starts_with('&')) return !StartsWithOneOf(rest_.substr(1), "HhOo");
    return StartsWithOneOf(WithoutLeadingBlanks(rest_), kOperators);
}

// Takes the underscore, the blanks or comment after it and the line break. No `LineEnd` token
// comes of that break, so the line is counted here. If no line break follows, nothing is consumed.
bool DefinitionScanner::skipContinuation() {
    if (!rest_.starts_with('_')) return false;
    const std::string_view after = WithoutLeadingBlanks(rest_.substr(1));
    const size_t lineEnd = StartsWithOneOf(after, "'\n") ? after.find('\n') : after.npos;
    if (lineEnd == after.npos) return false;
    rest_ = after.substr(lineEnd + 1);
    ++line_;
    return true;
}

void DefinitionScanner::skipToLineEnd() {
    rest_.remove_prefix(std::min(rest_.find('\n'), rest_.size()));
}

std::optional<Token> DefinitionScanner::scanComment() {
    rest_ = WithoutLeadingBlanks(rest_);
    if (rest_.starts_with('$')) {
        rest_.remove_prefix(1);
        return Token{TokenKind::Metacommand};
    }
    skipToLineEnd();
    return std::nullopt;
}

Token DefinitionScanner::scanName() {
    // Bytes beyond ASCII stay in the name, so a name with several of them is reported at most
    // once, not byte by byte.
    const auto end = std::find_if(rest_.begin(), rest_.end(), [](char c) { return IsAscii(c) && !IsNameCharacter(c); });
    std::string name{rest_.begin(), end};
    rest_.remove_prefix(name.size());
    if (platform::EqualsIgnoringCase(name, "Rem") &&
        (rest_.empty() || rest_.starts_with('\n') || StartsWithOneOf(rest_, kBlanks))) {
        skipToLineEnd();
        return {TokenKind::Remark};
    }

    // `Text$` is still the keyword, but `Text@` is a plain identifier, since `@` bypasses the
    // keyword table.
    const TokenKind kind = rest_.starts_with('@') ? TokenKind::Identifier : KindOfName(name);
    if (StartsWithOneOf(rest_, kTypeCharacters)) rest_.remove_prefix(1);
    if (!std::all_of(name.begin(), name.end(), IsNameCharacter)) report(ParseCode::UnknownCharacter);
    if (name.size() > kLongestName) {
        report(ParseCode::NameTruncated);
        name.resize(platform::WholeCharactersLength(name, kLongestName, platform::kHostEncoding));
    }
    return {kind, std::move(name)};
}

Token DefinitionScanner::scanString() {
    StringLiteral literal = TakeString(rest_, escapes);
    if (!literal.isClosed) report(ParseCode::MissingQuote);
    if (literal.text.size() > kLongestCaption) {
        report(ParseCode::StringTooLong);
        literal.text.resize(platform::WholeCharactersLength(literal.text, kLongestCaption, platform::kHostEncoding));
    }
    if (literal.hasInvalidEscape) report(ParseCode::InvalidEscape);
    return {TokenKind::String, std::move(literal.text)};
}

Token DefinitionScanner::scanExpressionText() {
    std::string text{rest_.substr(0, rest_.find_first_not_of(kBlanks))};
    rest_.remove_prefix(text.size());
    int depth = 0;
    // Inside parentheses, commas and colons belong to the expression: in `+(a, b), 5` the first
    // comma is kept and the second ends the token. A comment or a line break ends it at any depth.
    while (!rest_.empty() && !StartsWithOneOf(rest_, depth > 0 ? "'\r\n" : "'\r\n,:")) {
        const std::string_view start = rest_;
        if (skipContinuation()) {
            // The break and the blanks around it shrink to one space: `+ 1 _` continued by `  + 2`
            // becomes `+ 1 + 2`.
            text = std::string{WithoutTrailingBlanks(text)} + ' ';
            rest_ = WithoutLeadingBlanks(rest_);
            continue;
        }
        // A string is taken whole, so that parentheses, commas and apostrophes in it neither
        // change the depth nor end the token.
        if (rest_.front() != '"') {
            depth += (rest_.front() == '(') - (rest_.front() == ')');
            rest_.remove_prefix(1);
        } else if (!TakeString(rest_, escapes).isClosed) {
            report(ParseCode::MissingQuote);
        }
        text += start.substr(0, start.size() - rest_.size());
    }
    return {TokenKind::ExpressionText, std::move(text)};
}

}  // namespace kx::dialog_editor
