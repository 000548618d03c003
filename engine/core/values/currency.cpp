// Currency products, conversions and text.
#include "engine/core/values/currency.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/core/values/text_cursor.h"

namespace kx {

namespace {

// With the 53 bits of a double, large amounts would lose digits and nearly half of all ties would round the other way.
static_assert(std::numeric_limits<long double>::digits >= 64);

// Must agree with Currency::kScale, which is 10 to this power.
constexpr int kDecimalPlaces = 4;

long double AmountOf(Currency amount) {
    return static_cast<long double>(amount.scaled) / Currency::kScale;
}

// rint follows the current rounding mode; round to nearest takes 2.5 to 2 and 3.5 to 4. The range
// is checked after rounding, so for an Integer 32767.4 fits but 32767.5 becomes 32768 and
// overflows. A NaN would pass both comparisons, so callers must keep it out.
template <class Whole>
Error RoundTo(Whole& result, long double value) {
    const long double rounded = std::rint(value);
    if (rounded < std::numeric_limits<Whole>::min() || rounded > std::numeric_limits<Whole>::max())
        return Error::Overflow;
    result = static_cast<Whole>(rounded);
    return Error::None;
}

/// Collects the digits of an amount without its sign. The lowest amount is one further from zero than the highest.
class Magnitude {
public:
    // The overflow flag is only ever set, so digits that follow an overflow cannot hide it.
    void CurrencyAppendDigit(int digit) {
        overflowed_ |= __builtin_mul_overflow(value_, 10, &value_);
        add(digit);
    }
    void add(int units) { overflowed_ |= __builtin_add_overflow(value_, units, &value_); }

    Error store(Currency& result, bool negative) const {
        // The limit is one higher for a negative amount, which admits INT64_MIN. Negating in
        // unsigned arithmetic avoids signed overflow for that value.
        if (overflowed_ || value_ > uint64_t{INT64_MAX} + negative) return Error::Overflow;
        result.scaled = static_cast<int64_t>(negative ? 0 - value_ : value_);
        return Error::None;
    }

private:
    uint64_t value_ = 0;
    bool overflowed_ = false;
};

}  // namespace

// Both counts carry the scale, so one factor is divided out: 1.5 times 2 is 15000 * 20000 / 10000
// = 30000, which stands for 3.
Error CurrencyMultiply(Currency& amount, Currency other) {
    return RoundTo(amount.scaled, static_cast<long double>(amount.scaled) * other.scaled / Currency::kScale);
}

Error CurrencyToInteger(int16_t& result, Currency amount) {
    return RoundTo(result, AmountOf(amount));
}

Error CurrencyToLong(int32_t& result, Currency amount) {
    return RoundTo(result, AmountOf(amount));
}

float CurrencyToSingle(Currency amount) {
    return static_cast<float>(AmountOf(amount));
}

double CurrencyToDouble(Currency amount) {
    return static_cast<double>(AmountOf(amount));
}

Error DoubleToCurrency(Currency& result, double value) {
    // Infinities are turned away here too, as NotANumber rather than Overflow.
    if (!std::isfinite(value)) return Error::NotANumber;
    return RoundTo(result.scaled, static_cast<long double>(value) * Currency::kScale);
}

Error CurrencyFromText(Currency& result, std::string_view text) {
    result = {};
    TextCursor cursor{text};
    cursor.skipBlanks();
    const bool negative = cursor.take('-');
    cursor.skipBlanks();

    Magnitude magnitude;
    for (char digit : cursor.takeDigits()) magnitude.CurrencyAppendDigit(digit - '0');
    const std::string_view fraction = cursor.take('.') ? cursor.takeDigits() : std::string_view{};
    // Exactly four places are appended, padded with zeros: "1.5" gives 15000. Only the fifth digit
    // decides the rounding, and it acts on the magnitude, so "-.00005" becomes -.0001.
    for (size_t place = 0; place < kDecimalPlaces; ++place) {
        magnitude.CurrencyAppendDigit(place < fraction.size() ? fraction[place] - '0' : 0);
    }
    if (fraction.size() > kDecimalPlaces && fraction[kDecimalPlaces] >= '5') magnitude.add(1);

    cursor.skipBlanks();
    const bool isComplete = cursor.atEnd() || cursor.take(',');
    // Text with something unexpected behind the number still leaves the digits read so far in
    // `result`, without the sign: "-12x" stores 120000 and returns InvalidNumber. An overflow
    // takes precedence over that error and leaves 0.
    const Error status = magnitude.store(result, negative && isComplete);
    return Failed(status) || isComplete ? status : Error::InvalidNumber;
}

NumberText CurrencyToText(Currency amount) {
    NumberText text;
    // The sign is written before the split, because -.5 has a whole part of 0 afterwards and would
    // lose it.
    if (amount.scaled < 0) text.append('-');
    int fraction = std::abs(CurrencySplitDigits(amount));
    // From here `amount` holds only the whole part. A zero is printed just when there is no
    // fraction either, so 0 gives "0" and 5000 gives ".5".
    if (amount.scaled != 0 || fraction == 0) {
        char digits[std::numeric_limits<int64_t>::digits10 + 1];
        text.append({digits, std::to_chars(digits, std::end(digits), std::abs(amount.scaled)).ptr});
    }
    if (fraction != 0) text.append('.');
    // Stops once the remainder is 0, which drops trailing zeros but keeps inner ones: a fraction
    // of 102 yields 0, 1, 0, 2, hence ".0102".
    for (int unit = Currency::kScale / 10; fraction != 0; fraction %= unit, unit /= 10) {
        text.append(static_cast<char>('0' + fraction / unit));
    }
    return text;
}

}  // namespace kx
