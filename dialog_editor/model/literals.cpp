/*
 * Takes numbers, strings and joined constant strings off the front of a view, without copying the
 * source. The helpers shorten the view as they go, even when they fail halfway. TakeNumber
 * therefore works on a copy of the view, and FoldConcatenation on its own parameter. Errors in a
 * number are returned beside its value, while a string carries flags.
 */
#include "dialog_editor/model/literals.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/text/code_page.h"

namespace kx::dialog_editor {

namespace {

constexpr uint64_t kLargestCharacter = 255;
constexpr int32_t kLargestLong = std::numeric_limits<int32_t>::max();

/// Takes the next character if it is one of `choices`, in either case, and gives it in lower case; else 0.
char TakeOneOf(std::string_view& rest, std::string_view choices) {
    // '\0' can mean "nothing taken" because no caller lists it as a choice. The choices must be in
    // lower case, since the character is lowered before the search.
    const char next = rest.empty() ? '\0' : platform::ToLower(rest.front());
    if (choices.find(next) == choices.npos) return '\0';
    rest.remove_prefix(1);
    return next;
}

struct Digits {
    size_t count = 0;
    uint64_t value = 0;  ///< The largest there is when it does not fit.
};

Digits TakeDigits(std::string_view& rest, int base, size_t most = std::string_view::npos) {
    Digits digits;
    const auto [end, error] =
        std::from_chars(rest.data(), rest.data() + std::min(most, rest.size()), digits.value, base);
    // On overflow from_chars leaves the value alone but still moves past all the digits. Setting
    // the largest value makes the callers' range checks fail, and the whole literal is consumed.
    if (error == std::errc::result_out_of_range) digits.value = std::numeric_limits<uint64_t>::max();
    digits.count = static_cast<size_t>(end - rest.data());
    rest.remove_prefix(digits.count);
    return digits;
}

NumberLiteral Refused(ParseCode code) {
    return {0, {code}};
}

/// What follows "&H" or "&O". A literal is as wide as its digits, so leading zeros count.
std::optional<NumberLiteral> TakeBasedNumber(std::string_view& rest, bool isHex) {
    const Digits digits = TakeDigits(rest, isHex ? 16 : 8);
    if (digits.count == 0) return std::nullopt;
    const char suffix = TakeOneOf(rest, "%&");
    // Both tests are needed. The count refuses &H00001%, which has five digits though its value is
    // 1; the value refuses &O777777%, which has six digits but needs 18 bits.
    const bool fitsInteger = digits.count <= (isHex ? 4u : 6u) && digits.value <= std::numeric_limits<uint16_t>::max();
    const bool fitsLong = digits.count <= (isHex ? 8u : 11u) && digits.value <= std::numeric_limits<uint32_t>::max();
    if (suffix == '%' ? !fitsInteger : !fitsLong) return Refused(ParseCode::IllegalNumber);
    // The cast to 16 bits gives the sign: &HFFFF% is -1. Without a suffix this happens to octal
    // numbers only, so &O177777 is -1 and &HFFFF is 65535.
    const bool isInteger = suffix == '%' || (!suffix && !isHex && fitsInteger);
    return NumberLiteral{isInteger ? static_cast<int16_t>(digits.value) : static_cast<int32_t>(digits.value)};
}

void SkipExponent(std::string_view& rest) {
    // Works on a copy, so that in "1e+" the letter and the sign stay unread when no digit follows.
    std::string_view after = rest;
    if (!TakeOneOf(after, "de")) return;
    TakeOneOf(after, "+-");
    if (TakeDigits(after, 10).count > 0) rest = after;
}

/// Infinite for a number that is too large, and 0 for one that is too small.
double ValueOf(std::string_view number) {
    std::string text = platform::LowerCased(number);
    // from_chars knows only "e" as the mark of an exponent.
    std::replace(text.begin(), text.end(), 'd', 'e');
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec == std::errc{}) return value;
    // Too large and too small give the same error code. The text starts with a digit or a point,
    // so a minus sign can only belong to the exponent: 1d400 is infinite and 1e-400 is 0.
    return text.find('-') == text.npos ? std::numeric_limits<double>::infinity() : 0;
}

std::optional<NumberLiteral> TakeDecimalNumber(std::string_view& rest) {
    const std::string_view start = rest;
    const Digits whole = TakeDigits(rest, 10);
    const size_t fractionDigits = TakeOneOf(rest, ".") ? TakeDigits(rest, 10).count : 0;
    if (whole.count + fractionDigits == 0) return std::nullopt;
    SkipExponent(rest);
    const std::string_view number = start.substr(0, start.size() - rest.size());
    // True for digits alone; "1." and "1e3" are not whole. After those, "%" and "&" are not taken
    // as suffixes and stay in `rest`.
    const bool isWhole = number.size() == whole.count;

    const char suffix = TakeOneOf(rest, isWhole ? "%&!#@" : "!#@");
    if (suffix == '@') return NumberLiteral{0, {ParseCode::NotYet, ParseCode::IllegalNumber}};
    // Leading zeros count here too: 000001% is refused for its six digits, 40000% for its value.
    if (suffix == '%' && (whole.count > 5 || whole.value > INT16_MAX)) return Refused(ParseCode::IllegalNumber);
    if (suffix == '&' && (whole.count > 10 || whole.value > INT32_MAX)) return Refused(ParseCode::IllegalNumber);

    const double value = ValueOf(number);
    if (value > (suffix == '!' ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max())) {
        return Refused(isWhole && !suffix ? ParseCode::IllegalNumber : ParseCode::FloatingOverflow);
    }
    // Must come before the cast, which is undefined for a value out of range. 3000000000 ends
    // here, while 2.9 passes and becomes 2.
    if (value > kLargestLong) return Refused(ParseCode::Overflow);
    return NumberLiteral{static_cast<int32_t>(value)};
}

bool AtLineEnd(std::string_view rest) {
    return rest.empty() || rest.front() == '\n' || rest.starts_with("\r\n");
}

/// The character that the escape after a backslash stands for; nothing for an invalid one.
std::optional<char> TakeEscape(std::string_view& rest) {
    constexpr size_t kMostDigits = 3;
    constexpr std::string_view kLetters = "abfnrtv";
    constexpr std::string_view kMeanings = "\a\b\f\n\r\t\v";

    const bool isHex = rest.starts_with('x');
    if (isHex) rest.remove_prefix(1);
    // At most three digits belong to the escape: \x41 and \101 both give "A", and \400 is refused
    // because it is 256. The digits are consumed even then.
    const Digits digits = TakeDigits(rest, isHex ? 16 : 8, kMostDigits);
    if (isHex || digits.count > 0) {
        if (digits.count == 0 || digits.value > kLargestCharacter) return std::nullopt;
        return static_cast<char>(digits.value);
    }
    // There is a character here because TakeString does not call at a line end. One that is not in
    // kLetters, such as a quotation mark or a backslash, stands for itself.
    const char escaped = rest.front();
    rest.remove_prefix(1);
    const size_t letter = kLetters.find(escaped);
    return letter == kLetters.npos ? escaped : kMeanings[letter];
}

/// A string, or a call of Chr or Chr$ on a number.
std::optional<std::string> TakeConstantPart(std::string_view& rest, bool escapes) {
    if (rest.starts_with('"')) {
        StringLiteral literal = TakeString(rest, escapes);
        if (!literal.isClosed || literal.hasInvalidEscape) return std::nullopt;
        return std::move(literal.text);
    }
    constexpr std::string_view kChr = "Chr";
    if (!platform::EqualsIgnoringCase(rest.substr(0, kChr.size()), kChr)) return std::nullopt;
    rest.remove_prefix(kChr.size());
    TakeOneOf(rest, "$");
    if (!TakeOneOf(rest, "(")) return std::nullopt;
    const Digits code = TakeDigits(rest, 10);
    if (code.count == 0 || code.value > kLargestCharacter || !TakeOneOf(rest, ")")) return std::nullopt;
    return std::string(1, static_cast<char>(code.value));
}

}  // namespace

std::string_view WithoutLeadingBlanks(std::string_view text) {
    return text.substr(std::min(text.find_first_not_of(kBlanks), text.size()));
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
    // When there are only blanks, npos + 1 wraps to 0 and the result is empty.
    return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

std::optional<NumberLiteral> TakeNumber(std::string_view& rest) {
    std::string_view after = rest;
    std::optional<NumberLiteral> number;
    if (!TakeOneOf(after, "&")) {
        number = TakeDecimalNumber(after);
    } else if (const char base = TakeOneOf(after, "ho")) {
        number = TakeBasedNumber(after, base == 'h');
    }
    if (number) rest = after;
    return number;
}

StringLiteral TakeString(std::string_view& rest, bool escapes) {
    StringLiteral literal;
    rest.remove_prefix(1);
    while (!literal.isClosed && !AtLineEnd(rest)) {
        const char next = rest.front();
        rest.remove_prefix(1);
        // Without escapes, TakeOneOf swallows the second of two quotation marks, and the branch
        // below then adds one to the text: "a""b" reads as a"b.
        if (next == '"' && (escapes || !TakeOneOf(rest, "\""))) {
            literal.isClosed = true;
        } else if (next != '\\' || !escapes || AtLineEnd(rest)) {
            literal.text += next;
        } else if (const std::optional<char> escaped = TakeEscape(rest)) {
            literal.text += *escaped;
        } else {
            // Reading goes on, so that `rest` still ends up behind the closing quotation mark.
            literal.hasInvalidEscape = true;
        }
    }
    return literal;
}

std::optional<std::string> FoldConcatenation(std::string_view source, bool escapes) {
    std::string text;
    int parts = 0;
    do {
        source = WithoutLeadingBlanks(source);
        const std::optional<std::string> part = TakeConstantPart(source, escapes);
        if (!part) return std::nullopt;
        text += *part;
        ++parts;
        source = WithoutLeadingBlanks(source);
    } while (TakeOneOf(source, "+&"));
    // A single part is not folded, and neither is a text with something left over, such as a
    // variable's name.
    if (parts < 2 || !source.empty()) return std::nullopt;
    return text;
}

}  // namespace kx::dialog_editor
