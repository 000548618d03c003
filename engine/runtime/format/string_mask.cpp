/*
 * Places the characters of a text in the "@" and "&" of a string mask. A first pass over the first
 * section counts the placeholders and notes case and direction; a second pass writes, using that
 * count to align the text.
 */
#include "engine/runtime/format/string_mask.h"

#include "engine/core/instance/incoming_text.h"
#include "engine/runtime/format/mask_reader.h"
#include "platform/text/utf8.h"

namespace kx::runtime {
namespace {

bool IsPlaceholder(char symbol) {
    return symbol == '@' || symbol == '&';
}

/// What the first section of a mask asks for.
struct StringSection {
    size_t placeholders = 0;
    bool leftToRight = false;
    bool lowerCase = false;
    bool upperCase = false;
};

StringSection ReadSection(MaskReader& reader) {
    StringSection section;
    while (!reader.atSectionEnd()) {
        const char symbol = reader.next().symbol;
        if (IsPlaceholder(symbol)) ++section.placeholders;
        if (symbol == '!') section.leftToRight = true;
        if (symbol == '<') section.lowerCase = true;
        if (symbol == '>') section.upperCase = true;
    }
    return section;
}

}  // namespace

void FormatStringMask(FormatBuffer& buffer, std::string_view mask, std::string_view text) {
    MaskReader reader(mask);
    const StringSection section = ReadSection(reader);
    reader.take(1);
    // The reader now stands at the second section, which serves an empty text; any other text
    // starts over with the first.
    if (!text.empty()) reader = MaskReader(mask);

    std::string cased;
    // "<" and ">" together cancel out.
    if (section.lowerCase != section.upperCase) {
        cased.resize(text.size());
        const platform::ScriptEncoding encoding = RunningEncoding();
        section.lowerCase ? platform::ToLowerCase(text, cased.data(), encoding)
                          : platform::ToUpperCase(text, cased.data(), encoding);
        text = cased;
    }
    const auto writeUntilLeft = [&](size_t count) {
        for (; text.size() > count; text.remove_prefix(1)) buffer.append(text.front());
    };

    // No character is ever dropped: those without a placeholder stand before the mask, or after it with "!".
    size_t placeholdersLeft = section.placeholders;
    if (!section.leftToRight) writeUntilLeft(placeholdersLeft);
    while (!reader.atSectionEnd()) {
        const MaskPiece piece = reader.next();
        if (IsPlaceholder(piece.symbol)) {
            // Right-aligned text waits until it fills the places left: "ab" under "@@@" gives "
            // ab", with "!" in the mask "ab ".
            if (!text.empty() && (section.leftToRight || text.size() >= placeholdersLeft)) {
                writeUntilLeft(text.size() - 1);
            } else if (piece.symbol == '@') {
                buffer.append(' ');
            }
            // The count comes from the first section, and the second may hold more placeholders,
            // so it must not wrap below zero.
            if (placeholdersLeft > 0) --placeholdersLeft;
        } else if (piece.symbol != '!' && piece.symbol != '<' && piece.symbol != '>') {
            buffer.append(piece.text);
        }
    }
    writeUntilLeft(0);
}

}  // namespace kx::runtime
