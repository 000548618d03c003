/*
 * Gives the wording for each error code and keeps the list of errors within a fixed size. The
 * reader's errors end up in such a list, and LoadDefinition takes an empty one as success.
 */
#include "dialog_editor/model/parse_errors.h"

namespace kx::dialog_editor {

// There is no default case, so a compiler can warn when a new code lacks its text. A value outside
// the enumeration falls through to the empty message at the end.
std::string_view MessageOf(ParseCode code) {
    switch (code) {
        case ParseCode::BeginDialogSyntax: return "BEGIN DIALOG syntax error";
        case ParseCode::InvalidDefinition: return "Invalid dialog definition";
        case ParseCode::EndDialogSyntax: return "END DIALOG syntax error";
        case ParseCode::UnknownControl: return "Unknown dialog control type";
        case ParseCode::Syntax: return "Syntax error";
        case ParseCode::IllegalNumber: return "Illegal Number";
        case ParseCode::FloatingOverflow:
        case ParseCode::Overflow: return "Overflow";
        case ParseCode::UnknownCharacter: return "Unknown character ";
        case ParseCode::MissingQuote: return "Missing quote at end of string";
        case ParseCode::StringTooLong: return "Literal string is too long";
        case ParseCode::InvalidEscape: return "Invalid escape sequence";
        case ParseCode::NameTruncated: return "Name truncated";
        case ParseCode::NotYet: return "DLG_E_NOT_YET";
        case ParseCode::FieldNameRequired: return "Control type requires field name";
        case ParseCode::BadControl: return "Bad control definition";
        case ParseCode::TwoCaptions: return "Dialog box has two captions";
        case ParseCode::PositionNotNumbers: return "Dialog position must be a pair of numbers";
        case ParseCode::WidthNotNumber: return "Dialog width must be a number";
        case ParseCode::HeightNotNumber: return "Dialog height must be a number";
        case ParseCode::TooManySavedModes: return "Too many saved CString states";
        case ParseCode::NoSavedMode: return "No CString states to restore";
    }
    return {};
}

void AddParseError(std::vector<ParseError>& errors, ParseError error) {
    constexpr size_t kMostErrors = 20;
    // The first 20 errors are kept and later ones are dropped without notice. The list never
    // becomes empty through this, so a text with errors still counts as one.
    if (errors.size() < kMostErrors) errors.push_back(error);
}

}  // namespace kx::dialog_editor
