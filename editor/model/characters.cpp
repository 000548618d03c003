/*
 * Cuts a line into characters and words, with byte offsets as columns. `CharacterAt` decides how
 * many bytes belong together, `RunEnd` joins characters of one class, and the word functions build
 * on these two. Steps go forward only; the way back is found by walking again from the start of
 * the line.
 */
#include "editor/model/characters.h"

#include <algorithm>
#include <bit>

#include "platform/text/code_page.h"
#include "platform/text/utf8.h"

namespace kx::editor {
namespace {

/// A run of characters of one class makes a word, except that each double-byte character is a word of its own.
enum class CharacterClass { Blank, Word, Punctuation, DoubleByte };

// `column` must lie inside the line, at the start of a character. In UTF-8 each multi-byte
// sequence starts with a byte above 192 and so counts as part of a word, unless it is taken for a
// lead byte first.
CharacterClass ClassAt(std::string_view line, int column) {
    constexpr unsigned char kFirstAccentedLetter = 192;
    const char c = line[column];
    if (IsBlank(c)) return CharacterClass::Blank;
    if (platform::IsLeadByte(c)) return CharacterClass::DoubleByte;
    const bool isWord = platform::IsAsciiLetter(c) || platform::IsDigit(c) ||
                        std::string_view{"!#$%&_@"}.find(c) != std::string_view::npos ||
                        static_cast<unsigned char>(c) >= kFirstAccentedLetter;
    return isWord ? CharacterClass::Word : CharacterClass::Punctuation;
}

// Takes the first character unconditionally, so the result is always past `column`.
int RunEnd(std::string_view line, int column, TextReading reading) {
    const CharacterClass run = ClassAt(line, column);
    do {
        column += LengthOf(CharacterAt(line, column, reading));
    } while (run != CharacterClass::DoubleByte && column < LengthOf(line) && ClassAt(line, column) == run);
    return column;
}

}  // namespace

int LengthOf(std::string_view text) {
    return static_cast<int>(text.size());
}

int LeadingBlanks(std::string_view text) {
    return static_cast<int>(std::find_if_not(text.begin(), text.end(), IsBlank) - text.begin());
}

std::string_view CharacterAt(std::string_view line, int column, TextReading reading) {
    if (column >= LengthOf(line)) return {};
    if (platform::IsLeadByte(line[column])) return line.substr(column, 2);
    if (reading == TextReading::CodePage) return line.substr(column, 1);

    // The leading one bits give the length: 0xC3 has two, an ASCII byte none, a continuation byte
    // one. Whatever is not a well-formed sequence is taken as a single byte, so a caller's loop
    // always advances.
    const int sequenceLength = std::countl_one(static_cast<unsigned char>(line[column]));
    const std::string_view sequence = line.substr(column, sequenceLength);
    return sequenceLength > 1 && platform::IsWellFormedUtf8(sequence) ? sequence : line.substr(column, 1);
}

int CharacterStart(std::string_view line, int column, TextReading reading) {
    // The same cut as every other of script text: a line of either reading holds no double-byte character.
    const auto encoding =
        reading == TextReading::CodePage ? platform::ScriptEncoding::Windows1252 : platform::ScriptEncoding::Utf8;
    return static_cast<int>(
        platform::WholeCharactersLength(line, static_cast<size_t>(std::clamp(column, 0, LengthOf(line))), encoding));
}

std::string ToDisplayUtf8(std::string_view text, TextReading reading) {
    std::string result;
    while (!text.empty()) {
        const std::string_view character = CharacterAt(text, 0, reading);
        result += platform::ToUtf8(character);
        text.remove_prefix(character.size());
    }
    return result;
}

int WordEnd(std::string_view line, int column, TextReading reading) {
    return column >= LengthOf(line) || IsBlank(line[column]) ? column : RunEnd(line, column, reading);
}

// From 0 in "ab  cd" the word ends at 2 and two blanks follow, which gives 4. From a blank,
// `WordEnd` stays put and only the blanks are skipped.
int NextWordStart(std::string_view line, int column, TextReading reading) {
    const int end = WordEnd(line, column, reading);
    return end + LeadingBlanks(line.substr(end));
}

int PreviousWordStart(std::string_view line, int column, TextReading reading) {
    // Characters can only be told apart from the start of the line.
    int start = 0;
    // `start` trails one word behind `next`. In "ab cd", column 3 gives 0 and column 4 gives 3.
    for (int next = 0; next < std::min(column, LengthOf(line)); next = NextWordStart(line, next, reading)) start = next;
    return start;
}

// The added 1 lets a word that starts exactly at `column` count. On a blank, the result is the
// start of the word before it.
int WordStart(std::string_view line, int column, TextReading reading) {
    return PreviousWordStart(line, column + 1, reading);
}

}  // namespace kx::editor
