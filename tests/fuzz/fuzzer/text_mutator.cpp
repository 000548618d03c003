/*
 * Makes one random edit to a script: it picks a line of the text and a line of the donor, then
 * drops the line, puts the donor's line before it, or swaps one of its words. Lines and words are
 * views into the buffers they were cut from, so an edit finds its place by pointer distance. That
 * holds only while the text is unchanged, which is why each call makes a single replacement. The
 * same seed chooses the same kind of edit.
 */
#include "tests/fuzz/fuzzer/text_mutator.h"

#include <random>
#include <vector>

#include "platform/text/code_page.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

using Pieces = std::vector<std::string_view>;

const Pieces kExtremes = {"0",
                          "-1",
                          "255",
                          "32767",
                          "(-32768)",
                          "65536",
                          "2147483647",
                          "&H80000000",
                          "3.4E38",
                          "1D308",
                          "1D-320",
                          "922337203685477.5807@",
                          "#12/31/9999#",
                          "Null",
                          "Empty",
                          "Nothing",
                          "\"\"",
                          "Space(32767)"};

/// The lines with their ends, leaving out comments.
Pieces Lines(std::string_view text) {
    Pieces lines;
    while (!text.empty()) {
        const char* const start = text.data();
        // TakeLine moves `text` past the line, so the view from `start` to the new beginning takes
        // in the line end as well.
        if (!TakeLine(text).starts_with('\'')) lines.emplace_back(start, text.data());
    }
    return lines;
}

/// The names, numbers and string literals of a line.
Pieces Words(std::string_view line) {
    Pieces words;
    // An apostrophe outside a string ends the scan, as the rest is a comment: x = "a'b" ' c gives
    // x and "a'b".
    for (size_t start = 0, end = 1; start < line.size() && line[start] != '\''; start = end++) {
        if (line[start] == '"') {
            // Without a closing quote, `find` gives npos and the piece runs to the end of the
            // line. A doubled quote splits a literal: "a""b" gives "a" and "b".
            end = std::min(line.find('"', end), line.size() - 1) + 1;
        } else if (platform::IsLetterOrDigit(line[start])) {
            while (end < line.size() && platform::IsLetterOrDigit(line[end])) ++end;
        } else {
            continue;
        }
        words.push_back(line.substr(start, end - start));
    }
    return words;
}

}  // namespace

std::string MutateText(std::string text, std::string_view donor, unsigned seed) {
    std::minstd_rand random{seed};
    const auto anyOf = [&](const Pieces& pieces) {
        // An empty list gives a view with null data, which `replace` below takes to mean that
        // there is no place to edit.
        return pieces.empty() ? std::string_view{} : pieces[random() % pieces.size()];
    };
    const auto replace = [&](std::string_view piece, std::string_view other) {
        return piece.data() ? text.replace(piece.data() - text.data(), piece.size(), other) : text;
    };

    const std::string_view line = anyOf(Lines(text));
    const std::string_view donated = anyOf(Lines(donor));
    switch (random() % 8) {
        case 0: return replace(line, "");
        case 1:
        // The empty view still points at the start of the line, so this inserts and removes
        // nothing. An empty text has no line and stays empty.
        case 2: return replace(line.substr(0, 0), donated);
        case 3:
        case 4: return replace(anyOf(Words(line)), anyOf(kExtremes));
        default: return replace(anyOf(Words(line)), anyOf(Words(donated)));
    }
}

}  // namespace kx::fuzz
