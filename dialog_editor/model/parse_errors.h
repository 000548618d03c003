// What can be wrong with the text of a dialog definition.
#pragma once

#include <string_view>
#include <vector>

namespace kx::dialog_editor {

enum class ParseCode {
    BeginDialogSyntax = 300,
    InvalidDefinition = 301,
    EndDialogSyntax = 302,
    UnknownControl = 303,
    Syntax = 304,
    IllegalNumber = 305,
    FloatingOverflow = 306,
    UnknownCharacter = 307,
    MissingQuote = 308,
    StringTooLong = 309,
    InvalidEscape = 310,
    Overflow = 311,
    NameTruncated = 313,
    NotYet = 314,
    FieldNameRequired = 317,
    BadControl = 322,
    TwoCaptions = 323,
    PositionNotNumbers = 324,
    WidthNotNumber = 325,
    HeightNotNumber = 326,
    TooManySavedModes = 333,
    NoSavedMode = 334,
};

struct ParseError {
    int line;  ///< from 1
    ParseCode code;
};

std::string_view MessageOf(ParseCode code);

/// Records an error, unless there are 20 already.
void AddParseError(std::vector<ParseError>& errors, ParseError error);

}  // namespace kx::dialog_editor
