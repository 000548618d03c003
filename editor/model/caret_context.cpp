#include "editor/model/caret_context.h"

#include <algorithm>

#include "editor/model/texts.h"
#include "platform/text/code_page.h"

namespace kx::editor {
namespace {

bool IsIdentifierCharacter(char c) {
    return platform::IsLetterOrDigit(c) || c == '_' || c == '$';
}

}  // namespace

int DisplayedColumn(const Ledit& edit) {
    const std::string_view before = edit.LEM_GETLINE(edit.caret().line).substr(0, edit.caret().column);
    const auto tabs = std::count(before.begin(), before.end(), '\t');
    return static_cast<int>(before.size() + tabs * (edit.layout().tabSize - 1) + 1);
}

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
