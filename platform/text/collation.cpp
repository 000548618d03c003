#include "platform/text/collation.h"

#include <algorithm>
#include <utility>

#include "platform/text/utf8.h"

namespace kx::platform {

namespace {

/// Reads a text as a sequence of sort weights, one for each plain letter.
class Weights {
public:
    struct Weight {
        int primary;  ///< 0 at the end of the text.
        int accent;
    };

    Weights(std::string_view text, ScriptEncoding encoding) : rest_(text), reader_(text, encoding) {}
    Weights(std::string_view text, TextReading reading) : rest_(text), reader_(text, reading) {}

    Weight next() {
        if (secondLetter_) return {kLetters + std::exchange(secondLetter_, '\0'), 0};
        if (rest_.empty()) return {0, 0};
        const TextCharacter character = reader_.front(rest_);
        rest_.remove_prefix(character.length);
        if (character.value >= TextCharacter::kBeyondCodePage)
            return {kBeyondCodePage + static_cast<int>(character.value), 0};

        const char c = static_cast<char>(character.value);
        if (!IsLetter(c)) return {(IsDigit(c) ? kDigits : kPunctuation) + static_cast<unsigned char>(c), 0};

        const std::string_view plain = PlainLetters(c);
        if (plain.size() == 2) secondLetter_ = plain[1];
        const bool isAccented = plain.size() == 1 && !IsAsciiLetter(c);
        return {kLetters + plain[0], isAccented ? static_cast<unsigned char>(ToLower(c)) : 0};
    }

private:
    static constexpr int kPunctuation = 0x100, kDigits = 0x200, kLetters = 0x300, kBeyondCodePage = 0x400;

    std::string_view rest_;
    CharacterReader reader_;
    char secondLetter_ = '\0';
};

int Compare(Weights left, Weights right) {
    int firstAccentDifference = 0;
    for (;;) {
        const auto x = left.next(), y = right.next();
        if (x.primary != y.primary) return x.primary < y.primary ? -1 : 1;
        if (x.primary == 0) return firstAccentDifference;
        if (firstAccentDifference == 0 && x.accent != y.accent) firstAccentDifference = x.accent < y.accent ? -1 : 1;
    }
}

/// The length of the start that two texts share, ignoring case, in ASCII. Its weights are the same on both sides, and
/// without accents, so that the rest decides; and what follows it is read as the whole text is.
size_t CommonAsciiStart(std::string_view a, std::string_view b) {
    const size_t shorter = std::min(a.size(), b.size());
    size_t at = 0;
    while (at < shorter && static_cast<signed char>(a[at] | b[at]) >= 0 && ToLower(a[at]) == ToLower(b[at])) ++at;
    return at;
}

/// A character as the letters that comparison ignoring case takes it for: one, or two for a ligature, the sharp s and
/// the thorn.
struct Letters {
    char32_t first;
    char32_t second;  ///< 0 for none
};

Letters LettersOf(TextCharacter character) {
    const auto c = static_cast<char>(character.value);
    if (character.value >= 0x80 && character.value < TextCharacter::kBeyondCodePage && IsLetter(c)) {
        const std::string_view plain = PlainLetters(c);
        if (plain.size() == 2) return {static_cast<unsigned char>(plain[0]), static_cast<unsigned char>(plain[1])};
    }
    return {character.folded(), 0};
}

/// Reads a text's letters one at a time, from the start of a part of it.
class LetterStream {
public:
    LetterStream(std::string_view rest, CharacterReader& reader) : rest_(rest), reader_(reader) {}

    bool atEnd() const { return second_ == 0 && rest_.empty(); }
    /// Whether the last letter taken ended a character.
    bool betweenCharacters() const { return second_ == 0; }
    size_t bytesTaken(std::string_view whole) const { return whole.size() - rest_.size(); }

    char32_t take() {
        if (second_ != 0) return std::exchange(second_, 0);
        const TextCharacter character = reader_.front(rest_);
        rest_.remove_prefix(character.length);
        const Letters letters = LettersOf(character);
        second_ = letters.second;
        return letters.first;
    }

private:
    std::string_view rest_;
    CharacterReader& reader_;
    char32_t second_ = 0;
};

/// The length of the start of `rest` that equals all of `sought`, as MatchIgnoringCase, but letter for letter.
std::optional<size_t> MatchJoiningLetters(std::string_view rest, CharacterReader& restReader, std::string_view sought,
                                          CharacterReader& soughtReader) {
    LetterStream found{rest, restReader};
    LetterStream wanted{sought, soughtReader};
    while (!wanted.atEnd()) {
        if (found.atEnd() || found.take() != wanted.take()) return std::nullopt;
    }
    if (!found.betweenCharacters()) return std::nullopt;
    return found.bytesTaken(rest);
}

}  // namespace

TextReading CharacterReader::reading() {
    if (!reading_) reading_ = ReadingOf(text_);
    return *reading_;
}

TextCharacter CharacterReader::frontBeyondAscii(std::string_view rest) {
    const ScriptCharacter character = FrontCharacter(rest, reading());
    if (character.inCodePage) return {static_cast<unsigned char>(*character.inCodePage), character.length};
    return {TextCharacter::kBeyondCodePage + character.codePoint, character.length};
}

int CompareText(std::string_view a, std::string_view b, ScriptEncoding encoding) {
    const size_t common = CommonAsciiStart(a, b);
    // Parts of the texts are read as the texts are: a common start in ASCII changes no reading.
    return Compare(Weights{a.substr(common), encoding}, Weights{b.substr(common), encoding});
}

int CompareText(std::string_view a, TextReading aReading, std::string_view b, TextReading bReading) {
    const size_t common = CommonAsciiStart(a, b);
    return Compare(Weights{a.substr(common), aReading}, Weights{b.substr(common), bReading});
}

size_t FindIgnoringCase(std::string_view text, std::string_view sought, size_t from, ScriptEncoding encoding) {
    if (sought.empty()) return from;
    CharacterReader textReader{text, encoding};
    CharacterReader soughtReader{sought, encoding};
    for (size_t at = from; at < text.size(); ++at) {
        if (textReader.startsCharacter(at) && MatchJoiningLetters(text.substr(at), textReader, sought, soughtReader))
            return at;
    }
    return text.npos;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix, ScriptEncoding encoding) {
    CharacterReader textReader{text, encoding}, prefixReader{prefix, encoding};
    return MatchIgnoringCase(text, textReader, prefix, prefixReader).has_value();
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
    CharacterReader aReader{a}, bReader{b};
    return MatchIgnoringCase(a, aReader, b, bReader) == a.size();
}

}  // namespace kx::platform
