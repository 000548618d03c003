// Currency: a 64-bit count of ten-thousandths. Products and conversions are worked out with a 64-bit significand and
// rounded half to even; text is rounded half away from zero. A result out of range is error 6.
#pragma once

#include <compare>
#include <cstdint>
#include <string_view>

#include "engine/core/values/errors.h"
#include "engine/core/values/number_text.h"

namespace kx {

struct Currency {
    static constexpr int64_t kScale = 10'000;

    int64_t scaled;

    constexpr auto operator<=>(const Currency&) const = default;
};

// These change `amount` in place, and leave it alone when they fail.

[[nodiscard]] inline Error CurrencyAdd(Currency& amount, Currency other) {
    int64_t sum;
    if (__builtin_add_overflow(amount.scaled, other.scaled, &sum)) return Error::Overflow;
    amount.scaled = sum;
    return Error::None;
}

[[nodiscard]] inline Error CurrencySubtract(Currency& amount, Currency other) {
    int64_t difference;
    if (__builtin_sub_overflow(amount.scaled, other.scaled, &difference)) return Error::Overflow;
    amount.scaled = difference;
    return Error::None;
}

[[nodiscard]] inline Error CurrencyNegate(Currency& amount) {
    if (amount.scaled == INT64_MIN) return Error::Overflow;
    amount.scaled = -amount.scaled;
    return Error::None;
}

[[nodiscard]] Error CurrencyMultiply(Currency& amount, Currency other);

/// Takes the lowest four digits off the count and returns them, with the sign of the amount.
inline int16_t CurrencySplitDigits(Currency& amount) {
    const auto digits = static_cast<int16_t>(amount.scaled % Currency::kScale);
    amount.scaled /= Currency::kScale;
    return digits;
}

[[nodiscard]] Error CurrencyToInteger(int16_t& result, Currency amount);
[[nodiscard]] Error CurrencyToLong(int32_t& result, Currency amount);
float CurrencyToSingle(Currency amount);
double CurrencyToDouble(Currency amount);

/// Also serves Single, which widens exactly.
[[nodiscard]] Error DoubleToCurrency(Currency& result, double value);

/// Also serves Integer.
constexpr Currency LongToCurrency(int32_t value) {
    return {value * Currency::kScale};
}

/// Reads blanks, an optional "-", digits with an optional fraction, and blanks, up to the end, a NUL or a comma (the
/// end of an Input field). No digits at all are 0. Anything else is Error::InvalidNumber.
[[nodiscard]] Error CurrencyFromText(Currency& result, std::string_view text);

/// The shortest exact text, with no zero before the point: "1.5", "-.0001", "100".
NumberText CurrencyToText(Currency amount);

}  // namespace kx
