/*
 * Reads a definition by recursive descent with one token of lookahead. DlgParse makes a Parser
 * that fills the ParseResult it was given, and the scanner writes its own errors to the same list.
 * Each line that cannot be read is skipped to its end and reading goes on, so one pass can find
 * several errors. Mistakes that leave a line readable are reported on the spot, and the statement
 * is kept.
 */
#include "dialog_editor/model/reader.h"

#include <array>
#include <utility>

#include "dialog_editor/model/literals.h"
#include "dialog_editor/model/scanner.h"

namespace kx::dialog_editor {

namespace {

using ValueKind = CCaptionValue::Kind;

constexpr size_t kMostSavedModes = 5;

// What sets one control's statement apart from another's. `hasCaption` asks for a further argument
// after the position; `needsField` makes a missing field name an error, though any control may
// have one.
struct ControlForm {
    TokenKind keyword;
    ControlKind kind;
    bool hasCaption;
    bool needsField;
};

constexpr ControlForm kControlForms[] = {
    {TokenKind::Text, ControlKind::Text, true, false},
    {TokenKind::TextBox, ControlKind::TextBox, false, false},
    {TokenKind::OptionButton, ControlKind::OptionButton, true, false},
    {TokenKind::CheckBox, ControlKind::CheckBox, true, true},
    {TokenKind::GroupBox, ControlKind::GroupBox, true, false},
    {TokenKind::OkButton, ControlKind::OkButton, false, false},
    {TokenKind::CancelButton, ControlKind::CancelButton, false, false},
    {TokenKind::Button, ControlKind::Button, true, false},
    {TokenKind::Picture, ControlKind::Picture, true, false},
    {TokenKind::ListBox, ControlKind::ListBox, true, true},
    {TokenKind::StaticComboBox, ControlKind::StaticComboBox, true, true},
    {TokenKind::DropListBox, ControlKind::DropListBox, true, true},
    {TokenKind::DropComboBox, ControlKind::DropComboBox, true, true},
    {TokenKind::ComboBox, ControlKind::DropComboBox, true, true},
};

/// The scanner takes a minus sign for the start of an expression.
std::optional<int32_t> NegativeNumberIn(std::string_view expression) {
    std::string_view rest = WithoutLeadingBlanks(expression);
    if (!rest.starts_with('-')) return std::nullopt;
    rest = WithoutLeadingBlanks(rest.substr(1));
    const std::optional<NumberLiteral> number = TakeNumber(rest);
    // Anything after the number makes it a real expression: "- 12" gives -12, but "-12 + 3" gives
    // nothing.
    if (!number || !number->errors.empty() || !WithoutLeadingBlanks(rest).empty()) return std::nullopt;
    // Negated in 64 bits, because the smallest 32-bit number, which &H80000000 reads as, has no
    // positive counterpart in 32 bits.
    return static_cast<int32_t>(-int64_t{number->value});
}

/// A method that returns false or nothing has met a syntax error, and leaves it to its caller to say which.
class Parser {
public:
    // The first token is read here, so token_ holds the lookahead before any method runs.
    Parser(std::string_view text, ParseResult& result)
        : result_(result), scanner_(text, result.errors), token_(scanner_.next()) {}

    void readDefinition() {
        if (!accept(TokenKind::Begin) || !accept(TokenKind::Dialog)) {
            refuseLine(ParseCode::BeginDialogSyntax);
        } else {
            if (!readHeader()) {
                refuseLine(ParseCode::InvalidDefinition);
                // After a bad header the body is still read for further errors. If the text ends
                // here, that would only add a second error about the missing END DIALOG.
                if (at(TokenKind::EndOfText)) return;
            }
            readBody();
        }
        // Behind the dialog box only empty lines and remarks may follow. After a bad first line
        // this loop reads all the rest, and the body is not interpreted.
        while (accept(TokenKind::LineEnd)) {
            accept(TokenKind::Remark);
            if (!atLineEnd()) refuseLine(ParseCode::Syntax);
        }
    }

private:
    bool at(TokenKind kind) const { return token_.kind == kind; }
    bool atLineEnd() const { return at(TokenKind::LineEnd) || at(TokenKind::EndOfText); }
    // Scans the next token before it hands out the current one, so the scanner is always one token
    // ahead of what has been taken.
    Token take() { return std::exchange(token_, scanner_.next()); }

    bool accept(TokenKind kind) {
        if (!at(kind)) return false;
        take();
        return true;
    }

    /// Stops at the line end, so that the error has this line's number.
    void refuseLine(ParseCode code) {
        while (!atLineEnd()) take();
        scanner_.report(code);
    }

    // The name comes first, then values separated by commas, and last, if at all, a dot and the
    // function: Name 10, 10, 100, 50, "Title", .Func gives five values and a function.
    bool readHeader() {
        if (!at(TokenKind::Identifier)) return false;
        result_.name = take().text;
        std::vector<CCaptionValue> values;
        do {
            if (accept(TokenKind::Dot)) {
                if (!at(TokenKind::Identifier)) return false;
                result_.function = take().text;
                break;
            }
            const std::optional<CCaptionValue> value = readValue();
            if (!value) return false;
            values.push_back(*value);
        } while (accept(TokenKind::Comma));

        // [x, y,] width, height [, caption]
        if (!atLineEnd() || values.size() < 2 || values.size() > 5) return false;
        // The coordinates come in pairs, so an odd count means that the last value is the caption:
        // three values are width, height and caption, five have x and y as well.
        if (values.size() % 2 == 1) {
            result_.caption = folded(values.back());
            values.pop_back();
        }
        // Index of the width: 0 with two values, where the loop below has nothing to check, and 2
        // with four, where it checks x and y. The position is only checked, not stored.
        const size_t width = values.size() - 2;
        for (size_t i = 0; i < width; ++i) {
            if (values[i].kind() == ValueKind::Literal) scanner_.report(ParseCode::PositionNotNumbers);
        }
        // These errors still end in true, so that readDefinition does not add InvalidDefinition
        // for the same line.
        if (values[width].kind() != ValueKind::Number) scanner_.report(ParseCode::WidthNotNumber);
        if (values.back().kind() != ValueKind::Number) scanner_.report(ParseCode::HeightNotNumber);
        result_.size = {values[width].number(), values.back().number()};
        return true;
    }

    void readBody() {
        // Each round starts at the separator before a statement. The header and every branch below
        // stop at one or at the end of the text, so the loop ends by itself only when END DIALOG
        // is missing.
        while (accept(TokenKind::LineEnd) || accept(TokenKind::Colon)) {
            if (accept(TokenKind::End)) {
                if (!accept(TokenKind::Dialog) || !atLineEnd()) refuseLine(ParseCode::EndDialogSyntax);
                return;
            }
            if (const std::optional<ParseCode> error = readStatement()) {
                // Skips the whole rest of the line, including statements after a colon.
                refuseLine(*error);
            } else if (!atLineEnd() && !at(TokenKind::Colon)) {
                refuseLine(ParseCode::Syntax);
            }
        }
        scanner_.report(ParseCode::EndDialogSyntax);
    }

    /// Gives the statement's syntax error, if it has one.
    std::optional<ParseCode> readStatement() {
        const auto badUnless = [](bool isRight) {
            return isRight ? std::nullopt : std::optional{ParseCode::BadControl};
        };
        // The colon and the line end are not taken here; readBody needs them to go on.
        if (atLineEnd() || at(TokenKind::Colon) || accept(TokenKind::Remark)) return std::nullopt;
        if (accept(TokenKind::Caption)) return badUnless(readCaption());
        if (accept(TokenKind::OptionGroup)) return badUnless(readGroup(Statement::Type::OptionGroup));
        if (accept(TokenKind::ButtonGroup)) return badUnless(readGroup(Statement::Type::ButtonGroup));
        // accept() takes the keyword, so readControl starts behind it and learns the kind from the
        // form.
        for (const ControlForm& form : kControlForms) {
            if (accept(form.keyword)) return badUnless(readControl(form));
        }
        if (accept(TokenKind::Metacommand) && readMetacommand()) return std::nullopt;
        return ParseCode::UnknownControl;
    }

    bool readCaption() {
        const std::optional<CCaptionValue> value = readValue();
        if (!value) return false;
        // The header may have given the caption already, which counts as the first. The second is
        // read but not used.
        if (result_.caption) {
            scanner_.report(ParseCode::TwoCaptions);
        } else {
            result_.caption = folded(*value);
        }
        return true;
    }

    bool readGroup(Statement::Type type) {
        Statement group{type};
        if (!readFieldName(group)) return false;
        result_.statements.push_back(std::move(group));
        return true;
    }

    bool readControl(const ControlForm& form) {
        Statement control;
        control.kind = form.kind;
        // NoEcho is taken for a text box only. Before any other control's position it stays, and
        // readPosition fails on it.
        control.noEcho = form.kind == ControlKind::TextBox && accept(TokenKind::NoEcho);
        if (!readPosition(control.units)) return false;
        if (form.hasCaption) {
            control.caption = readArgument();
            if (!control.caption) return false;
        }
        if (form.kind == ControlKind::Picture) {
            const std::optional<CCaptionValue> type = readArgument();
            if (!type) return false;
            control.pictureType = static_cast<int16_t>(type->number());
        }
        // After the other arguments a comma can only announce the field name, so a comma without
        // one is an error.
        if (accept(TokenKind::Comma) && !readFieldName(control)) return false;
        // The statement is well formed, so this is reported alone, without BadControl.
        if (form.needsField && control.fieldName.empty()) scanner_.report(ParseCode::FieldNameRequired);
        result_.statements.push_back(std::move(control));
        return true;
    }

    bool readPosition(Rect& units) {
        std::array<int16_t, 4> numbers{};
        for (size_t i = 0; i < numbers.size(); ++i) {
            if (i > 0 && !accept(TokenKind::Comma)) return false;
            std::optional<int32_t> number;
            if (at(TokenKind::Number)) number = token_.number;
            if (at(TokenKind::ExpressionText)) number = NegativeNumberIn(token_.text);
            if (!number) return false;
            // Keeps the low 16 bits, so 65535 becomes -1.
            numbers[i] = static_cast<int16_t>(*number);
            take();
        }
        units = Rect::At({numbers[0], numbers[1]}, {numbers[2], numbers[3]});
        return true;
    }

    bool readFieldName(Statement& statement) {
        if (!accept(TokenKind::Dot) || !CanNameField(token_.kind)) return false;
        statement.fieldName = take().text;
        return true;
    }

    bool readMetacommand() {
        const bool escapes = accept(TokenKind::CStrings);
        if (!escapes && !accept(TokenKind::NoCStrings)) return false;
        // Restore goes with CStrings only. After NoCStrings it stays unread, and readBody refuses
        // the line.
        if (escapes && accept(TokenKind::Restore)) {
            restoreMode();
            return true;
        }
        // Has to come before the assignment, or the new mode would be saved instead of the one to
        // return to.
        if (accept(TokenKind::Save)) saveMode();
        // The token behind the metacommand has been scanned in the old mode already. That does no
        // harm, since readBody accepts only a line end or a colon there.
        scanner_.escapes = escapes;
        return true;
    }

    void saveMode() {
        // When the stack is full nothing is saved, but the caller still switches the mode.
        if (savedModes_.size() == kMostSavedModes) return scanner_.report(ParseCode::TooManySavedModes);
        savedModes_.push_back(scanner_.escapes);
    }

    void restoreMode() {
        if (savedModes_.empty()) return scanner_.report(ParseCode::NoSavedMode);
        scanner_.escapes = savedModes_.back();
        savedModes_.pop_back();
    }

    /// A comma and a value.
    std::optional<CCaptionValue> readArgument() {
        const std::optional<CCaptionValue> value = accept(TokenKind::Comma) ? readValue() : std::nullopt;
        return value ? std::optional{folded(*value)} : std::nullopt;
    }

    std::optional<CCaptionValue> readValue() {
        Token first;
        // A simple value may be just the start of an expression: in "a" & b the string is taken
        // first, and the rest then arrives as ExpressionText.
        if (at(TokenKind::Identifier) || at(TokenKind::Number) || at(TokenKind::String)) first = take();

        CCaptionValue value;
        if (at(TokenKind::ExpressionText)) {
            // The blanks around it are the statement's. Kept, they would pile up with every copy and paste.
            const std::string source = std::string{first.source} + take().text;
            value.Set(WithoutLeadingBlanks(WithoutTrailingBlanks(source)), ValueKind::Expression);
        } else if (first.kind == TokenKind::Identifier) {
            // A name on its own is an expression too, since the text does not tell its value.
            value.Set(first.text, ValueKind::Expression);
        } else if (first.kind == TokenKind::String) {
            value.Set(first.text, ValueKind::Literal);
        } else if (first.kind == TokenKind::Number) {
            value.SetNumber(first.number);
        } else {
            return std::nullopt;
        }
        return value;
    }

    CCaptionValue folded(CCaptionValue value) const {
        if (!value.isExpression()) return value;
        // Turns "a" + Chr$(66) into the literal aB and leaves other expressions alone. The mode is
        // still the one the value was read in, as only a metacommand changes it.
        if (const auto text = FoldConcatenation(value.Text(), scanner_.escapes)) value.Set(*text, ValueKind::Literal);
        return value;
    }

    ParseResult& result_;
    // Must stay between result_ and token_: members are initialised in this order, the scanner
    // needs the error list, and the first token needs the scanner.
    DefinitionScanner scanner_;
    Token token_;
    std::vector<bool> savedModes_;
};

}  // namespace

ParseResult DlgParse(std::string_view text) {
    ParseResult result;
    // The parser only refers to `result` and is gone after this line, so the finished result can
    // be returned.
    Parser{text, result}.readDefinition();
    return result;
}

}  // namespace kx::dialog_editor
