// The reserved words.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/compiler/front/tokens.h"

namespace kx::compiler {

/// A word that belongs to groups is a keyword only while one of them is switched on, and a name otherwise.
namespace keyword_group {
inline constexpr uint8_t kTakesDollar = 1;  ///< Always on: the words that may be written with a "$".
inline constexpr uint8_t kDialog = 2;       ///< On inside a dialog definition.
inline constexpr uint8_t kOption = 4;       ///< On inside an Option statement.
inline constexpr uint8_t kDormant = 8;      ///< Never on.
}  // namespace keyword_group

struct Keyword {
    std::string_view name;  ///< In lower case.
    Token token;
    uint8_t groups = 0;
};

/// The hash that keywords are found by, taken one character at a time so that the scanner can take it while it
/// measures a word. Setting bit 5 folds the case of ASCII letters, and no keyword has any other character.
constexpr uint32_t AddToWordHash(uint32_t hash, char character) {
    return hash * 31 + (static_cast<unsigned char>(character) | 0x20);
}

constexpr uint32_t WordHash(std::string_view word) {
    uint32_t hash = 0;
    for (const char character : word) hash = AddToWordHash(hash, character);
    return hash;
}

/// The entry for `word` in any case, whatever its groups, or null. `hash` is WordHash(word).
const Keyword* FindKeyword(std::string_view word, uint32_t hash);

inline const Keyword* FindKeyword(std::string_view word) {
    return FindKeyword(word, WordHash(word));
}

inline bool IsKeywordText(std::string_view word) {
    return FindKeyword(word) != nullptr;
}

/// Whether `word` is `letters`, which are lower-case ASCII letters, in any case. Setting bit 5 of a character matches
/// such a letter in either case, and nothing else: no other character folds to an ASCII letter.
constexpr bool MatchesLetters(std::string_view word, std::string_view letters) {
    if (word.size() != letters.size()) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if ((word[i] | 0x20) != letters[i]) return false;
    }
    return true;
}

}  // namespace kx::compiler
