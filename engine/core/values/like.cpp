// The Like operator. Matching runs left to right and remembers only the last "*", which takes one more character
// whenever what follows it fails; so it needs no recursion, whatever the pattern.
#include "engine/core/values/arithmetic.h"
#include "engine/core/values/string_compare.h"
#include "engine/core/values/variant.h"
#include "platform/text/code_page.h"

namespace kx {

namespace {

/// The outcome of one pattern element, and how much of each side it used.
struct Step {
    LikeResult result = LikeResult::Mismatch;
    size_t textLength = 1;
    size_t patternLength = 1;
};

constexpr Step kMismatch{LikeResult::Mismatch};
constexpr Step kOneCharacter{LikeResult::Match};
constexpr Step kInvalid{LikeResult::InvalidPattern};

/// In text mode a ligature on either side also matches two letters on the other.
Step LikeCharMatchText(std::string_view text, std::string_view pattern) {
    const auto isAscii = [](char character) { return static_cast<signed char>(character) >= 0; };
    if (platform::ToLower(text[0]) == platform::ToLower(pattern[0])) return kOneCharacter;
    if (isAscii(text[0]) && isAscii(pattern[0])) return kMismatch;

    for (const Step& step : {kOneCharacter, Step{LikeResult::Match, 2, 1}, Step{LikeResult::Match, 1, 2}}) {
        if (step.textLength > text.size() || step.patternLength > pattern.size()) continue;
        if (platform::CompareText(text.substr(0, step.textLength), pattern.substr(0, step.patternLength)) == 0)
            return step;
    }
    return kMismatch;
}

Step MatchLiteral(std::string_view text, std::string_view pattern, CompareMode mode) {
    if (text[0] == pattern[0]) return kOneCharacter;
    return mode == CompareMode::Text ? LikeCharMatchText(text, pattern) : kMismatch;
}

/// Characters 128 to 255 lie below all others, and case counts in both modes.
bool IsInRange(signed char character, signed char lowest, signed char highest) {
    return character >= lowest && character <= highest;
}

/// `pattern` starts with the "[".
Step MatchList(std::string_view text, std::string_view pattern, CompareMode mode) {
    const bool inverted = pattern.starts_with("[!");
    const size_t first = inverted ? 2 : 1;
    const size_t close = pattern.find(']', first);
    if (close == pattern.npos) return kInvalid;

    Step item = kMismatch;
    std::string_view items = pattern.substr(first, close - first);
    while (!items.empty() && item.result == LikeResult::Mismatch) {
        if (items.size() >= 2 && items[1] == '-') {
            if (items.size() == 2) return kInvalid;
            if (IsInRange(text[0], items[0], items[2])) item = kOneCharacter;
            items.remove_prefix(3);
        } else {
            item = MatchLiteral(text, items, mode);
            items.remove_prefix(1);
        }
    }
    if ((item.result == LikeResult::Match) == inverted) return kMismatch;
    return {LikeResult::Match, item.textLength, close + 1};
}

/// Neither side is empty, and the pattern does not start with "*".
Step MatchElement(std::string_view text, std::string_view pattern, CompareMode mode) {
    switch (pattern[0]) {
        case '?': return kOneCharacter;
        case '#': return platform::IsDigit(text[0]) ? kOneCharacter : kMismatch;
        case '[': return MatchList(text, pattern, mode);
        default: return MatchLiteral(text, pattern, mode);
    }
}

/// The operand's own text if it is a String, else that of a conversion kept in `converted`.
Error ReadOperand(MOXCONTEXT& context, const Variant& operand, Variant& converted, std::string_view& text) {
    if (!operand.is(VarType::String)) {
        const Error status = _MOXVARIANTCHANGETYPE(context, converted, operand, VarType::String);
        if (Failed(status)) return status == Error::OutOfMemory ? status : Error::TypeMismatch;
    }
    text = (operand.is(VarType::String) ? operand : converted).text();
    return Error::None;
}

Error LikeMatchVariants(MOXCONTEXT& context, int16_t& truth, const Variant& left, const Variant& right,
                        CompareMode mode) {
    ScopedVariant convertedLeft{context};
    ScopedVariant convertedRight{context};
    std::string_view text;
    std::string_view pattern;
    if (const Error status = ReadOperand(context, left, convertedLeft, text); Failed(status)) return status;
    if (const Error status = ReadOperand(context, right, convertedRight, pattern); Failed(status)) return status;

    const LikeResult result = LikeMatch(text, pattern, mode);
    truth = TruthOf(result == LikeResult::Match);
    return result == LikeResult::InvalidPattern ? Error::InvalidPattern : Error::None;
}

}  // namespace

LikeResult LikeMatch(std::string_view text, std::string_view pattern, CompareMode mode) {
    // Both empty until there has been a "*".
    std::string_view patternAfterStar;
    std::string_view textAfterStar;
    while (!text.empty()) {
        if (pattern.starts_with('*')) {
            pattern.remove_prefix(1);
            if (pattern.empty()) return LikeResult::Match;
            patternAfterStar = pattern;
            textAfterStar = text;
            continue;
        }
        const Step step = pattern.empty() ? kMismatch : MatchElement(text, pattern, mode);
        if (step.result == LikeResult::Match) {
            text.remove_prefix(step.textLength);
            pattern.remove_prefix(step.patternLength);
        } else if (step.result == LikeResult::InvalidPattern || patternAfterStar.empty()) {
            return step.result;
        } else {
            textAfterStar.remove_prefix(1);
            text = textAfterStar;
            pattern = patternAfterStar;
        }
    }
    return pattern.find_first_not_of('*') == pattern.npos ? LikeResult::Match : LikeResult::Mismatch;
}

Error LikeMatchBinary(MOXCONTEXT& context, int16_t& truth, const Variant& text, const Variant& pattern) {
    return LikeMatchVariants(context, truth, text, pattern, CompareMode::Binary);
}

Error LikeMatchText(MOXCONTEXT& context, int16_t& truth, const Variant& text, const Variant& pattern) {
    return LikeMatchVariants(context, truth, text, pattern, CompareMode::Text);
}

}  // namespace kx
