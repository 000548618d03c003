/*
 * Computes absolute values, signs, whole parts and the elementary functions, for plain types and
 * for Variants. The typed versions work directly on their argument, while the Variant versions
 * switch on the type held, in AbsoluteValue and WholeVariant, and pass the result through
 * PlainVariant::ofNumber. Strings and objects are converted first and then go through the same
 * switch again. Nothing is kept between calls, and errors are raised through the Context.
 */
#include "engine/runtime/numbers/math_builtins.h"

#include <cmath>
#include <limits>

#include "engine/core/values/operator_table.h"

namespace kx::runtime {
namespace {

// The minimum is tested before the minus, since negating it overflows in 32 bits and would wrap
// back to -32768 in 16. The minus promotes a 16-bit number to int, hence the cast back.
template <class Integer>
Integer CheckedAbs(Context& context, Integer number) {
    if (number == std::numeric_limits<Integer>::min()) context.raise(Error::Overflow);
    return number < 0 ? static_cast<Integer>(-number) : number;
}

// Goes through the operator table rather than a C++ minus, so the operator chooses the result type
// and the Integer -32768 can become 32768 in a wider one. Whatever failure the operator reports is
// raised as an overflow.
Variant Negated(Context& context, const Variant& number) {
    Variant result{};
    if (Failed(VariantUnaryOp(context, RowOf(Operator::Negation), result, number))) context.raise(Error::Overflow);
    return result;
}

// False for a NaN, which fails the comparison, and for negative infinity, so AbsoluteValue returns
// both unchanged.
bool IsFiniteNegative(double number) {
    return number < 0 && std::isfinite(number);
}

enum class Rounding { Down, TowardZero };

Currency WholeCurrency(Context& context, Currency amount, Rounding rounding) {
    // The remainder has the sign of the amount, so taking it away truncates toward zero. Rounding
    // down then needs one less only when the fraction is negative: -2.5 leaves -2 and becomes -3,
    // while 2.5 gives 2 either way. That subtraction is checked, as it can pass the lower end of
    // the range.
    const int64_t fraction = amount.scaled % Currency::kScale;
    Currency whole{amount.scaled - fraction};
    if (fraction < 0 && rounding == Rounding::Down) context.check(CurrencySubtract(whole, LongToCurrency(1)));
    return whole;
}

Variant WholeVariant(Context& context, const Variant& number, Rounding rounding) {
    // Generic, so that a Single is rounded as a float and a Double as a double.
    const auto whole = [rounding](auto real) {
        return rounding == Rounding::Down ? std::floor(real) : std::trunc(real);
    };
    switch (number.varType()) {
        case VarType::Empty: return Variant::ofLong(0);
        case VarType::Null:
        case VarType::Integer:
        case VarType::Long: return number;
        case VarType::Single: return Variant::ofSingle(whole(number.value.single));
        case VarType::Double: return Variant::ofDouble(whole(number.value.real));
        case VarType::Date: return Variant::ofDate(whole(number.value.date));
        case VarType::Currency: return Variant::ofCurrency(WholeCurrency(context, number.currency(), rounding));
        // Text is rounded as the Double it converts to, while an object is replaced by its default
        // value, whose own type then decides the result.
        case VarType::String: return WholeVariant(context, CoerceArgument(context, number, VarType::Double), rounding);
        case VarType::Object: return WholeVariant(context, DefaultValueOf(context, number), rounding);
        default: context.raise(Error::TypeMismatch);
    }
}

}  // namespace

int16_t absInteger(Context& context, int16_t number) {
    return CheckedAbs(context, number);
}

int32_t absLong(Context& context, int32_t number) {
    return CheckedAbs(context, number);
}

Currency absCurrency(Context& context, Currency number) {
    return {CheckedAbs(context, number.scaled)};
}

float absSingle(float number) {
    return std::fabs(number);
}

double absDouble(double number) {
    return std::fabs(number);
}

Variant AbsoluteValue(Context& context, const Variant& number) {
    const auto negatedIf = [&](bool negative) { return negative ? Negated(context, number) : number; };
    switch (number.varType()) {
        case VarType::Empty: return Variant::ofLong(0);
        case VarType::Null: return number;
        case VarType::Integer: return negatedIf(number.value.integer < 0);
        case VarType::Long: return negatedIf(number.value.longInteger < 0);
        case VarType::Single: return negatedIf(IsFiniteNegative(number.value.single));
        case VarType::Double:
        case VarType::Date: return negatedIf(IsFiniteNegative(number.value.real));
        // Currency takes the checked path, so its smallest value raises an overflow where an
        // Integer or Long would widen.
        case VarType::Currency: return Variant::ofCurrency(absCurrency(context, number.currency()));
        // An object is converted to Double here, so unlike in WholeVariant the type of its default
        // value is not kept.
        case VarType::String:
        case VarType::Object: return AbsoluteValue(context, CoerceArgument(context, number, VarType::Double));
        default: context.raise(Error::TypeMismatch);
    }
}

PlainVariant absVariant(Context& context, const Variant& number) {
    return PlainVariant::ofNumber(context, AbsoluteValue(context, number));
}

int16_t sgn(double number) {
    // Both zeros give 0. A NaN is unequal to 0, so its sign bit decides between -1 and 1.
    return number == 0 ? 0 : std::signbit(number) ? -1 : 1;
}

double intDouble(double number) {
    return std::floor(number);
}

double fixDouble(double number) {
    return std::trunc(number);
}

PlainVariant intVariant(Context& context, const Variant& number) {
    return PlainVariant::ofNumber(context, WholeVariant(context, number, Rounding::Down));
}

PlainVariant fixVariant(Context& context, const Variant& number) {
    return PlainVariant::ofNumber(context, WholeVariant(context, number, Rounding::TowardZero));
}

double cosine(double angle) {
    return std::cos(angle);
}

double sine(double angle) {
    return std::isfinite(angle) ? std::sin(angle) : angle;
}

double tangent(double angle) {
    return std::isfinite(angle) ? std::tan(angle) : angle;
}

double arcTangent(double number) {
    // Without the test, an infinity would give half of pi instead of itself.
    return std::isfinite(number) ? std::atan(number) : number;
}

double logarithm(Context& context, double number) {
    // Comes before the domain check, so that negative infinity is returned and raises nothing.
    if (!std::isfinite(number)) return number;
    if (number <= 0) context.raise(Error::InvalidProcedureCall);
    return std::log(number);
}

double squareRoot(Context& context, double number) {
    if (!std::isfinite(number)) return number;
    if (number < 0) context.raise(Error::InvalidProcedureCall);
    return std::sqrt(number);
}

double exponential(Context& context, double power) {
    // Just under the natural logarithm of the largest double, so such powers are refused before
    // std::exp can return infinity. Very negative powers pass and underflow to 0.
    constexpr double kOverflowingPower = 709.782712893;
    if (!std::isfinite(power)) return power;
    if (power >= kOverflowingPower) context.raise(Error::InvalidProcedureCall);
    return std::exp(power);
}

}  // namespace kx::runtime
