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

/// The entry for `word` in any case, whatever its groups, or null.
const Keyword* FindKeyword(std::string_view word);

inline bool IsKeywordText(std::string_view word) {
    return FindKeyword(word) != nullptr;
}

}  // namespace kx::compiler
