// The scanner and parser of date and time text:
//
//     text  = date | time | date time | time date
//     date  = NUM [DSEP] NUM [[DSEP] NUM] | NUM [DSEP] MONTH [year] | MONTH [DSEP] NUM [year]
//     year  = [DSEP] NUM
//     time  = TNUM TSEP [TNUM TSEP] NUM [AM | PM]

#include "engine/runtime/dates/date_parser.h"

#include <algorithm>
#include <utility>

#include "engine/runtime/dates/calendar_names.h"
#include "engine/runtime/dates/date_serial.h"
#include "engine/runtime/dates/intl_settings.h"
#include "engine/runtime/text/scanning.h"

namespace kx::runtime {
namespace {

// A TimeNumber is a number with a time separator directly behind it. That difference lets the
// parser tell a time from a date by looking at one token.
enum class TokenKind { End, Bad, Number, TimeNumber, TimeSeparator, DateSeparator, Month, Am, Pm };

// For numbers `value` is the number, for a Month 1 to 12, and for a DateSeparator its character.
// Other kinds leave it 0.
struct Token {
    TokenKind kind = TokenKind::End;
    int value = 0;
};

// Cuts the text into tokens, one for each call of next(), and keeps returning End once the text is
// used up. It holds only a view, so the text must outlive it.
class moxDateScanner {
public:
    explicit moxDateScanner(std::string_view text) : text_(text) {}

    Token next() {
        while (IsBlank(at(position_))) ++position_;
        if (position_ >= text_.size()) return {};

        const char c = at(position_);
        if (IsDigit(c)) return scanNumber();
        if (IsAsciiLetter(c)) return scanWord();
        ++position_;
        if (isTimeSeparator(c)) return {TokenKind::TimeSeparator};
        // The character travels along so that parseDate can ask for the same separator twice. The
        // user's own separator arrives here as '/', and so equals a typed '/'.
        if (c == '/' || c == '-' || c == ',') return {TokenKind::DateSeparator, c};
        return {TokenKind::Bad};
    }

private:
    static constexpr int kLargestField = 9999;
    // Leading zeros never trip kLargestField, so the length of a number needs a limit of its own.
    static constexpr size_t kLongestToken = 1023;
    static constexpr size_t kShortestMonthName = 3;

    // A '.' counts as a time separator only if it is not the user's date separator. With sDate set
    // to '.', at() has already made it a '/', and "3.7.1995" scans as a date, unless sTime is '.'
    // as well.
    static bool isTimeSeparator(char c) { return c == ':' || c == '.'; }

    /// The character at `index`, with the user's separators turned into ours.
    char at(size_t index) const {
        if (index >= text_.size()) return '\0';
        const char c = text_[index];
        return c == Intl().sTime ? ':' : c == Intl().sDate ? '/' : c;
    }

    Token scanNumber() {
        const size_t start = position_;
        int value = 0;
        for (; IsDigit(at(position_)); ++position_) {
            value = value * 10 + (at(position_) - '0');
            // Testing after each digit keeps `value` at 99999 or less, so the multiplication
            // cannot overflow.
            if (value > kLargestField || position_ - start >= kLongestToken) return {TokenKind::Bad};
        }
        // A separator after blanks makes no time: it comes out as a token that no rule accepts after a Number.
        return {isTimeSeparator(at(position_)) ? TokenKind::TimeNumber : TokenKind::Number, value};
    }

    // Letters that accept() leaves over start the next token, so a month name with a wrong ending
    // yields a Month and then usually a Bad.
    Token scanWord() {
        for (size_t month = 0; month < kMonthNames.size(); ++month) {
            if (accept(kMonthNames[month], kShortestMonthName)) return {TokenKind::Month, static_cast<int>(month) + 1};
        }
        if (accept("am", 2)) return {TokenKind::Am};
        if (accept("pm", 2)) return {TokenKind::Pm};
        return {TokenKind::Bad};
    }

    /// Takes as much of `word` as stands here, if that is at least `shortest` letters.
    bool accept(std::string_view word, size_t shortest) {
        size_t length = 0;
        while (length < word.size() && ToLower(at(position_ + length)) == ToLower(word[length])) ++length;
        if (length < shortest) return false;
        // The position moves only on success, so scanWord can try one word after another from the
        // same place.
        position_ += length;
        return true;
    }

    std::string_view text_;
    size_t position_ = 0;
};

// Reads the grammar above from left to right with a single token of lookahead and never steps
// back. Where a date has several readings, the numbers are collected first and the readings are
// then tried on them.
class moxDateParser {
public:
    moxDateParser(std::string_view text, DateTextOrder order)
        : scanner_(text), token_(scanner_.next()), fixedOrder_(order == DateTextOrder::Fixed) {}

    // Parts that the text lacks keep the defaults of DateFields, so "6:00" alone gives 0.25. In
    // the fixed order nothing may follow a time. The final BuildDate is also what refuses a time
    // out of range, such as 25:00.
    std::optional<double> parse() {
        const bool parsed = at(TokenKind::TimeNumber) ? parseTime() && (atEnd() || (!fixedOrder_ && parseDate()))
                                                      : parseDate() && (atEnd() || parseTime());
        return parsed && atEnd() ? BuildDate(fields_) : std::nullopt;
    }

private:
    bool at(TokenKind kind) const { return token_.kind == kind; }
    bool atEnd() const { return at(TokenKind::End); }

    // Consumes the token only if it is of the wanted kind. On a mismatch nothing moves, and the
    // caller can ask for another kind.
    std::optional<int> take(TokenKind kind) {
        if (!at(kind)) return std::nullopt;
        return std::exchange(token_, scanner_.next()).value;
    }

    /// The separator's character, or 0 where there is none.
    int takeSeparator() { return take(TokenKind::DateSeparator).value_or(0); }

    /// False when a separator leads to no number.
    bool takeYear(std::optional<int>& year) {
        // "March 7 15:04" has no year and is fine, but "March 7, 15:04" fails: after the comma
        // comes a TimeNumber, not a Number.
        const bool separated = takeSeparator() != 0;
        year = take(TokenKind::Number);
        return year || !separated;
    }

    /// Stores a reading of the date and tells whether there is such a day.
    bool setDate(int year, int month, int day) {
        // The fields are stored before the test, so a failed reading leaves its values behind. The
        // next attempt overwrites all three.
        fields_.year = year;
        fields_.month = month;
        fields_.day = day;
        return BuildDate({year, month, day}).has_value();
    }

    /// The same, for a month and a day that stand in the user's order.
    bool setDateInUserOrder(int year, int first, int second) {
        return Intl().monthBeforeDay ? setDate(year, first, second) : setDate(year, second, first);
    }

    bool parseDate() {
        if (const auto month = take(TokenKind::Month)) return parseMonthDay(*month);

        const auto first = take(TokenKind::Number);
        if (!first) return false;
        const int separator = takeSeparator();
        if (const auto month = take(TokenKind::Month)) return parseDayMonth(*first, *month);

        const auto middle = take(TokenKind::Number);
        if (!middle) return false;
        // Anything else, such as the end or the hour of a time, closes the date after two numbers.
        if (!at(TokenKind::DateSeparator) && !at(TokenKind::Number)) return setTwoNumbers(*first, *middle);

        // Both gaps must match: "3/7/95" and "3 7 95" pass, while "3/7 95" fails because '/' is
        // not 0.
        if (takeSeparator() != separator) return false;
        const auto last = take(TokenKind::Number);
        return last && setThreeNumbers(*first, *middle, *last);
    }

    bool setTwoNumbers(int first, int second) {
        if (fixedOrder_) return setDate(CurrentYear(), first, second);
        // If the pair is no day of the current year, it is read as year and month. "95/3" becomes
        // 1 March 1995.
        return setDateInUserOrder(CurrentYear(), first, second) || setDate(first, second, 1);
    }

    // Tries the year last, unless the settings put it first, and then the year first. With the
    // default settings "95/3/7" fails as month 95 and then passes as 7 March 1995.
    bool setThreeNumbers(int first, int middle, int last) {
        if (fixedOrder_) return setDate(first, middle, last);
        return (!Intl().yearFirst && setDateInUserOrder(last, first, middle)) ||
               setDateInUserOrder(first, middle, last);
    }

    // Outside the fixed order the two numbers are tried both ways round, so "7 March 95" and "95
    // March 7" give the same day. A missing second number is replaced by the current year, which
    // is too large to be a day, so only the reading that uses it as the year can pass.
    bool parseDayMonth(int leading, int month) {
        std::optional<int> trailing;
        if (!takeYear(trailing)) return false;
        // In the fixed order the leading number is the year, and a missing day means the first of
        // the month.
        if (fixedOrder_) return setDate(leading, month, trailing.value_or(1));

        int year = trailing ? *trailing : CurrentYear();
        int day = leading;
        if (Intl().yearFirst) std::swap(year, day);
        return setDate(year, month, day) || setDate(day, month, year);
    }

    bool parseMonthDay(int month) {
        takeSeparator();
        const auto day = take(TokenKind::Number);
        std::optional<int> year;
        // The fixed order puts the year first, so a year after the day is refused there.
        if (!day || !takeYear(year) || (year && fixedOrder_)) return false;
        return setDate(year ? *year : CurrentYear(), month, *day);
    }

    bool parseTime() {
        const auto hour = take(TokenKind::TimeNumber);
        if (!hour || !take(TokenKind::TimeSeparator)) return false;
        const auto middle = take(TokenKind::TimeNumber);
        // The result needs no check, because a TimeNumber exists only where a separator follows
        // it.
        if (middle) take(TokenKind::TimeSeparator);
        const auto last = take(TokenKind::Number);
        if (!last) return false;

        fields_.hour = *hour;
        // With two numbers the last one is the minute, with three it is the second: "15:04" ends
        // in minute 4, "15:04:05" in second 5.
        fields_.minute = middle ? *middle : *last;
        fields_.second = middle ? *last : 0;

        // Has to be read before take() below replaces the token.
        const bool afternoon = at(TokenKind::Pm);
        if (!take(TokenKind::Am) && !take(TokenKind::Pm)) return true;
        // The remainder makes 12 AM hour 0 and 12 PM hour 12, and 3 PM becomes 15. An hour above
        // 12 with AM or PM makes the text invalid.
        fields_.hour = *hour % 12 + (afternoon ? 12 : 0);
        return *hour <= 12;
    }

    // Must stay declared before token_, whose initializer already calls scanner_.next().
    moxDateScanner scanner_;
    Token token_;
    bool fixedOrder_;
    DateFields fields_;
};

}  // namespace

std::optional<double> ParseDateText(std::string_view text, DateTextOrder order) {
    return moxDateParser(UpToNul(text), order).parse();
}

int CurrentYear() {
    return LocalDateAndTime().year;
}

}  // namespace kx::runtime
