#include "editor/model/print_layout.h"

#include <map>
#include <utility>

#include "editor/model/characters.h"

namespace kx::editor {
namespace {

constexpr int kLongestPrintedLine = 254;

/// At least one character, however narrow the page.
int LengthOfRow(std::string_view text, const LeditLayout& page) {
    int length = 0;
    for (double offset = 0; length < LengthOf(text);) {
        const std::string_view character = CharacterAt(text, length, page.reading);
        offset = page.advance(offset, character);
        if (offset > page.width && length > 0) break;
        length += LengthOf(character);
    }
    return length;
}

}  // namespace

std::vector<PrintedRow> LayOutRows(const Ledit& edit, int first, int last, const LeditLayout& page) {
    std::vector<PrintedRow> rows;
    for (int line = first; line <= last; ++line) {
        std::string_view text = edit.LEM_GETLINE(line);
        text = text.substr(0, CharacterStart(text, kLongestPrintedLine, edit.reading()));
        int number = line - first + 1;
        do {
            const int length = LengthOfRow(text, page);
            rows.push_back({std::exchange(number, 0), std::string{text.substr(0, length)}});
            text.remove_prefix(length);
        } while (!text.empty());
    }
    return rows;
}

std::string ExpandPageFormat(std::string_view format, std::string_view file, int page, std::string_view date) {
    const std::string pageNumber = std::to_string(page);
    std::map<std::string_view, std::string_view> unused{{"&f", file}, {"&p", pageNumber}, {"&d", date}};
    std::string text;
    while (!format.empty()) {
        const auto code = unused.extract(format.substr(0, 2));
        text += code ? code.mapped() : format.substr(0, 1);
        format.remove_prefix(code ? 2 : 1);
    }
    return text;
}

}  // namespace kx::editor
