/*
 * Both functions only read the edit control, taking its lines as bytes and its columns as byte
 * offsets.
 */
#include "editor/model/caret_context.h"

#include <algorithm>

#include "editor/model/characters.h"
#include "editor/model/texts.h"
#include "platform/text/code_page.h"

namespace kx::editor {
namespace {

bool IsIdentifierCharacter(char c) {
    return platform::IsLetterOrDigit(c) || c == '_' || c == '$';
}

}  // namespace

// Counts characters, not bytes. With a tab size of 4, a caret after "a", a tab and "b" goes from 1
// to 2, 6 and 7.
int DisplayedColumn(const Ledit& edit) {
    const std::string_view before = edit.LEM_GETLINE(edit.caret().line).substr(0, edit.caret().column);
    int column = 1;
    for (size_t at = 0; at < before.size(); ++column) {
        const std::string_view character = CharacterAt(before, static_cast<int>(at), edit.reading());
        if (character == "\t") column += edit.layout().tabSize - 1;
        at += std::max<size_t>(character.size(), 1);
    }
    return column;
}

// A selection within one line gives its text from the first identifier character on, so "(MsgBox"
// gives "MsgBox". Otherwise the identifier around the selection's end is taken, and the contents
// key if none touches it.
std::string HelpKeyword(const Ledit& edit) {
    const LeditRange selection = edit.LEM_GETSEL();
    if (!selection.isEmpty() && !selection.spansLines()) {
        const std::string text = edit.selectedText();
        return {std::find_if(text.begin(), text.end(), IsIdentifierCharacter), text.end()};
    }
    const std::string_view line = edit.LEM_GETLINE(selection.end.line);
    const auto place = line.begin() + selection.end.column;
    const auto start = std::find_if_not(std::make_reverse_iterator(place), line.rend(), IsIdentifierCharacter).base();
    const auto end = std::find_if_not(place, line.end(), IsIdentifierCharacter);
    return start == end ? EditorText(TextId::ContentsHelpKey) : std::string{start, end};
}

}  // namespace kx::editor
