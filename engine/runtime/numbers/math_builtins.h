// Abs, Sgn, Int, Fix and the elementary functions. All but Cos hand an infinity or a NaN back as it is.
#pragma once

#include <cstdint>

#include "engine/runtime/arguments.h"

namespace kx::runtime {

/// The smallest value of a type has no absolute value in it: error 6.
int16_t absInteger(Context& context, int16_t number);
int32_t absLong(Context& context, int32_t number);
Currency absCurrency(Context& context, Currency number);
float absSingle(float number);
double absDouble(double number);
/// Here the smallest Integer and Long move to a wider type instead.
PlainVariant absVariant(Context& context, const Variant& number);

int16_t sgn(double number);

/// Int rounds down and Fix toward zero. A Variant keeps its type; a String becomes a Double.
double intDouble(double number);
double fixDouble(double number);
PlainVariant intVariant(Context& context, const Variant& number);
PlainVariant fixVariant(Context& context, const Variant& number);

double cosine(double angle);
double sine(double angle);
double tangent(double angle);
double arcTangent(double number);

/// Outside their domains these raise 5, and so does an Exp that would overflow.
double logarithm(Context& context, double number);
double squareRoot(Context& context, double number);
double exponential(Context& context, double power);

}  // namespace kx::runtime
