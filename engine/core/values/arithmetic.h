// The typed operators and numeric conversions with their checks, shared by the interpreter and the operator table.
// Integer is int16_t, Long int32_t, Single float, Double and Date double. Each function returns a status and stores
// its result, which means nothing after a failure.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/core/values/currency.h"
#include "engine/core/values/errors.h"

namespace kx {

inline constexpr int16_t kTrue = -1;
inline constexpr int16_t kFalse = 0;

constexpr int16_t TruthOf(bool condition) {
    return condition ? kTrue : kFalse;
}

/// The error that a running script sees for a status of an operator or a conversion.
constexpr Error RunTimeErrorOf(Error status) {
    if (status == Error::NotANumber) return Error::Overflow;
    if (status == Error::InvalidArguments || status == Error::CannotConvert) return Error::TypeMismatch;
    return status;
}

constexpr Error OverflowIf(bool overflowed) {
    return overflowed ? Error::Overflow : Error::None;
}

/// Finite operands must give a finite result; others pass theirs on.
template <std::floating_point T>
Error CheckFinite(T result, T left, T right) {
    if (std::isfinite(result)) [[likely]]
        return Error::None;
    return OverflowIf(std::isfinite(left) && std::isfinite(right));
}

template <class T>
[[nodiscard]] inline Error Add(T& result, T left, T right) {
    if constexpr (std::integral<T>) {
        return OverflowIf(__builtin_add_overflow(left, right, &result));
    } else if constexpr (std::floating_point<T>) {
        return CheckFinite(result = left + right, left, right);
    } else {
        return CurrencyAdd(result = left, right);
    }
}

template <class T>
[[nodiscard]] inline Error Subtract(T& result, T left, T right) {
    if constexpr (std::integral<T>) {
        return OverflowIf(__builtin_sub_overflow(left, right, &result));
    } else if constexpr (std::floating_point<T>) {
        return CheckFinite(result = left - right, left, right);
    } else {
        return CurrencySubtract(result = left, right);
    }
}

template <class T>
[[nodiscard]] inline Error Multiply(T& result, T left, T right) {
    if constexpr (std::integral<T>) {
        return OverflowIf(__builtin_mul_overflow(left, right, &result));
    } else if constexpr (std::floating_point<T>) {
        return CheckFinite(result = left * right, left, right);
    } else {
        return CurrencyMultiply(result = left, right);
    }
}

/// Long multiplication as Variants and folded constants do it: by magnitudes, so that -2^31 overflows too.
[[nodiscard]] inline Error MultiplyMagnitudes(int32_t& result, int32_t left, int32_t right) {
    return OverflowIf(__builtin_mul_overflow(left, right, &result) || result == INT32_MIN);
}

/// `\` for the integer types, `/` for the others. 0 / 0 is an overflow.
template <class T>
[[nodiscard]] inline Error Divide(T& result, T left, T right) {
    if (right == 0) [[unlikely]] {
        result = 0;
        return std::floating_point<T> && left == 0 ? Error::Overflow : Error::DivisionByZero;
    }
    if constexpr (std::integral<T>) {
        if (right == -1) [[unlikely]]
            return Subtract<T>(result, 0, left);
        result = static_cast<T>(left / right);
        return Error::None;
    } else {
        return CheckFinite(result = left / right, left, right);
    }
}

/// The remainder, with the sign of `left`.
template <std::integral T>
[[nodiscard]] inline Error Modulo(T& result, T left, T right) {
    result = right == 0 || right == -1 ? T{0} : static_cast<T>(left % right);
    return right == 0 ? Error::DivisionByZero : Error::None;
}

template <class T>
[[nodiscard]] inline Error Negate(T& result, T operand) {
    if constexpr (std::integral<T>) {
        return Subtract<T>(result, 0, operand);
    } else if constexpr (std::floating_point<T>) {
        result = -operand;
        return Error::None;
    } else {
        return CurrencyNegate(result = operand);
    }
}

/// Error 5 for a negative base with a fractional exponent and for 0 to a negative power. An operand that is not
/// finite is the result.
[[nodiscard]] Error Power(double& result, double base, double exponent);

/// Whether two values may be compared: infinities and NaNs may not.
template <class T>
inline bool AreComparable([[maybe_unused]] T left, [[maybe_unused]] T right) {
    if constexpr (std::floating_point<T>) {
        return std::isfinite(left) && std::isfinite(right);
    } else {
        return true;
    }
}

/// The nearest whole number, a half going to the even neighbour. For magnitudes below 2^51.
inline double RoundHalfEven(double value) {
    // The sum has no bits left for a fraction, so the processor does the rounding.
    constexpr double kShifter = 0x1.8p52;
    return (value + kShifter) - kShifter;
}

/// Converts between any two of the numeric types. Fails with 6 out of range; with Error::NotANumber when an infinity
/// or a NaN is to become an Integer, a Long or a Currency.
template <class To, class From>
[[nodiscard]] inline Error ConvertNumber(To& result, From value) {
    using Limits = std::numeric_limits<To>;
    if constexpr (std::is_same_v<To, From>) {
        result = value;
    } else if constexpr (std::is_same_v<From, Currency>) {
        if constexpr (std::is_same_v<To, int16_t>) return CurrencyToInteger(result, value);
        if constexpr (std::is_same_v<To, int32_t>) return CurrencyToLong(result, value);
        if constexpr (std::is_same_v<To, float>) result = CurrencyToSingle(value);
        if constexpr (std::is_same_v<To, double>) result = CurrencyToDouble(value);
    } else if constexpr (std::is_same_v<To, Currency>) {
        if constexpr (std::integral<From>) result = LongToCurrency(value);
        if constexpr (std::floating_point<From>) return DoubleToCurrency(result, value);
    } else if constexpr (std::integral<To> && std::floating_point<From>) {
        // The lowest value is even and the highest odd, so of the two halves at the edges only the lower rounds inside.
        const double wide = value;
        if (!(wide >= Limits::min() - 0.5 && wide < Limits::max() + 0.5)) [[unlikely]] {
            return std::isfinite(wide) ? Error::Overflow : Error::NotANumber;
        }
        result = static_cast<To>(RoundHalfEven(wide));
    } else {
        if constexpr (sizeof(To) < sizeof(From)) {
            if (!(value >= Limits::lowest() && value <= Limits::max())) [[unlikely]]
                return Error::Overflow;
        }
        result = static_cast<To>(value);
    }
    return Error::None;
}

}  // namespace kx
