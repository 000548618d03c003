// Small routines on plain texts.
#include "engine/core/values/text_routines.h"

#include <algorithm>

namespace kx {

namespace {

char AsciiUpper(char character) {
    return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A') : character;
}

// Leading and repeated blanks are judged by what has been kept so far, not by the input, so
// characters already dropped do not count.
bool IsRemoved(char character, std::string_view kept, uint16_t options) {
    using namespace normalize;
    const auto wants = [&](uint16_t option) { return (options & option) != 0; };
    // Options of 0x2C80 remove commas, as 0x2C is the comma. This test precedes the one for
    // blanks, so a space can be named too.
    if (wants(kRemoveCharacter) && character == static_cast<char>(options >> 8)) return true;
    if (character == ' ' || character == '\t') {
        // Returning here keeps a tab from being taken for an unprintable character below.
        return wants(kRemoveBlanks) || (wants(kRemoveLeadingBlanks) && kept.empty()) ||
               (wants(kCollapseBlanks) && kept.ends_with(' '));
    }
    // As a signed char, a byte from 0x80 up is negative and so also below the space.
    return wants(kRemoveUnprintable) && static_cast<signed char>(character) < ' ';
}

}  // namespace

std::string NormalizeText(std::string_view text, uint16_t options) {
    std::string kept;
    bool inQuotes = false;
    for (char character : text) {
        if (!inQuotes || (options & normalize::kKeepQuoted) == 0) {
            if (IsRemoved(character, kept, options)) continue;
            if (character == '\t') character = ' ';
            if ((options & normalize::kUpperCase) != 0) character = AsciiUpper(character);
        }
        kept += character;
        // Only a quote that was kept switches the state; one removed above leaves it as it was.
        if (character == '"') inQuotes = !inQuotes;
    }
    // For a text of nothing but spaces, npos + 1 wraps to 0 and everything is erased.
    if ((options & normalize::kRemoveTrailingSpaces) != 0) kept.erase(kept.find_last_not_of(' ') + 1);
    return kept;
}

}  // namespace kx
