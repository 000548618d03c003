// The Like operator. Matching runs left to right and remembers only the last "*", which takes one more character
// whenever what follows it fails; so it needs no recursion, whatever the pattern.
#include "engine/core/values/arithmetic.h"
#include "engine/core/values/context.h"
#include "engine/core/values/string_compare.h"
#include "engine/core/values/variant.h"
#include "platform/text/collation.h"

namespace kx {

namespace {

using platform::CharacterReader;
using platform::TextCharacter;

/// The outcome of one pattern element, and how much of each side it used.
struct Step {
    LikeResult result = LikeResult::Mismatch;
    size_t textLength = 1;
    size_t patternLength = 1;
};

constexpr Step kMismatch{LikeResult::Mismatch};
constexpr Step kInvalid{LikeResult::InvalidPattern};

/// Matches one text against one pattern. In binary mode a character is a byte. In text mode each side is read as
/// LCase reads it, so that a character of UTF-8 is matched whole.
template <CompareMode kMode>
class Matcher {
public:
    Matcher(std::string_view text, std::string_view pattern, platform::ScriptEncoding encoding)
        : text_(text, encoding), pattern_(pattern, encoding) {}

    LikeResult match(std::string_view text, std::string_view pattern);

private:
    TextCharacter textFront(std::string_view text) {
        if constexpr (kMode == CompareMode::Text) return text_.front(text);
        return {static_cast<unsigned char>(text[0]), 1};
    }

    TextCharacter patternFront(std::string_view pattern) {
        if constexpr (kMode == CompareMode::Text) return pattern_.front(pattern);
        return {static_cast<unsigned char>(pattern[0]), 1};
    }

    /// A character beyond ASCII on either side. A ligature on either side also matches two letters on the other.
    Step matchCharacterIgnoringCase(std::string_view text, std::string_view pattern) {
        const TextCharacter x = text_.front(text), y = pattern_.front(pattern);
        if (x.folded() == y.folded()) return {LikeResult::Match, x.length, y.length};

        const auto secondLength = [](CharacterReader& reader, std::string_view rest, size_t first) -> size_t {
            return first < rest.size() ? first + reader.front(rest.substr(first)).length : 0;
        };
        const size_t textTwo = secondLength(text_, text, x.length);
        const size_t patternTwo = secondLength(pattern_, pattern, y.length);
        for (const auto& [textLength, patternLength] :
             {std::pair{textTwo, y.length}, std::pair{x.length, patternTwo}}) {
            if (textLength == 0 || patternLength == 0) continue;
            const int order = platform::CompareText(text.substr(0, textLength), text_.reading(),
                                                    pattern.substr(0, patternLength), pattern_.reading());
            if (order == 0) return {LikeResult::Match, textLength, patternLength};
        }
        return kMismatch;
    }

    Step matchLiteral(std::string_view text, std::string_view pattern) {
        if constexpr (kMode == CompareMode::Binary) return text[0] == pattern[0] ? Step{LikeResult::Match} : kMismatch;
        if (static_cast<signed char>(text[0] | pattern[0]) < 0) return matchCharacterIgnoringCase(text, pattern);
        return platform::ToLower(text[0]) == platform::ToLower(pattern[0]) ? Step{LikeResult::Match} : kMismatch;
    }

    /// A character of the code page compares as a signed byte, so that characters 128 to 255 lie below all others; a
    /// character that it lacks lies above them all. Case counts in both modes.
    static int64_t RangeValue(TextCharacter character) {
        if (character.value >= TextCharacter::kBeyondCodePage) return character.value;
        return static_cast<signed char>(character.value);
    }

    /// `pattern` starts with the "[".
    Step matchList(std::string_view text, std::string_view pattern) {
        const bool inverted = pattern.starts_with("[!");
        const size_t first = inverted ? 2 : 1;
        const size_t close = pattern.find(']', first);
        if (close == pattern.npos) return kInvalid;

        const TextCharacter character = textFront(text);
        Step item = kMismatch;
        std::string_view items = pattern.substr(first, close - first);
        while (!items.empty() && item.result == LikeResult::Mismatch) {
            const TextCharacter lowest = patternFront(items);
            if (items.size() > lowest.length && items[lowest.length] == '-') {
                std::string_view upper = items.substr(lowest.length + 1);
                if (upper.empty()) return kInvalid;
                const TextCharacter highest = patternFront(upper);
                const int64_t value = RangeValue(character);
                if (value >= RangeValue(lowest) && value <= RangeValue(highest))
                    item = {LikeResult::Match, character.length};
                items = upper.substr(highest.length);
            } else {
                item = matchLiteral(text, items);
                items.remove_prefix(lowest.length);
            }
        }
        if ((item.result == LikeResult::Match) == inverted) return kMismatch;
        return {LikeResult::Match, inverted ? character.length : item.textLength, close + 1};
    }

    /// Neither side is empty, and the pattern does not start with "*".
    Step matchElement(std::string_view text, std::string_view pattern) {
        switch (pattern[0]) {
            case '?': return {LikeResult::Match, textFront(text).length};
            case '#': return platform::IsDigit(text[0]) ? Step{LikeResult::Match} : kMismatch;
            case '[': return matchList(text, pattern);
            default: return matchLiteral(text, pattern);
        }
    }

    CharacterReader text_;
    CharacterReader pattern_;
};

template <CompareMode kMode>
LikeResult Matcher<kMode>::match(std::string_view text, std::string_view pattern) {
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
        const Step step = pattern.empty() ? kMismatch : matchElement(text, pattern);
        if (step.result == LikeResult::Match) {
            text.remove_prefix(step.textLength);
            pattern.remove_prefix(step.patternLength);
        } else if (step.result == LikeResult::InvalidPattern || patternAfterStar.empty()) {
            return step.result;
        } else {
            textAfterStar.remove_prefix(textFront(textAfterStar).length);
            text = textAfterStar;
            pattern = patternAfterStar;
        }
    }
    return pattern.find_first_not_of('*') == pattern.npos ? LikeResult::Match : LikeResult::Mismatch;
}

/// The operand's own text if it is a String or lent text, else that of a conversion kept in `converted`.
Error ReadOperand(MOXCONTEXT& context, const Variant& operand, Variant& converted, std::string_view& text) {
    if (!operand.hasText()) {
        const Error status = _MOXVARIANTCHANGETYPE(context, converted, operand, VarType::String);
        if (Failed(status)) return status == Error::OutOfMemory ? status : Error::TypeMismatch;
    }
    text = (operand.hasText() ? operand : converted).anyText();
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

    const LikeResult result = LikeMatch(text, pattern, mode, context.textEncoding());
    truth = TruthOf(result == LikeResult::Match);
    return result == LikeResult::InvalidPattern ? Error::InvalidPattern : Error::None;
}

}  // namespace

LikeResult LikeMatch(std::string_view text, std::string_view pattern, CompareMode mode,
                     platform::ScriptEncoding encoding) {
    if (mode == CompareMode::Text) return Matcher<CompareMode::Text>{text, pattern, encoding}.match(text, pattern);
    return Matcher<CompareMode::Binary>{text, pattern, encoding}.match(text, pattern);
}

Error LikeMatchBinary(MOXCONTEXT& context, int16_t& truth, const Variant& text, const Variant& pattern) {
    return LikeMatchVariants(context, truth, text, pattern, CompareMode::Binary);
}

Error LikeMatchText(MOXCONTEXT& context, int16_t& truth, const Variant& text, const Variant& pattern) {
    return LikeMatchVariants(context, truth, text, pattern, CompareMode::Text);
}

}  // namespace kx
