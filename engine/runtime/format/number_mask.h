// Number masks of Format: digit placeholders, separators, scaling, exponents, and up to four sections.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/runtime/format/format_buffer.h"

namespace kx::runtime {

/// A finite number as a mask sees it. Its kind decides how many of its digits are significant.
struct MaskedNumber {
    enum class Kind { Null, Exact, Single, Double };

    Kind kind = Kind::Null;
    int64_t tenThousandths = 0;  ///< the value of an Exact number: Integer, Long or Currency
    double real = 0;             ///< the value of the others

    bool isNegative() const { return tenThousandths < 0 || real < 0; }
    bool isZero() const { return tenThousandths == 0 && real == 0; }
    double asDouble() const { return kind == Kind::Exact ? static_cast<double>(tenThousandths) / 10000 : real; }
};

void FormatNumberMask(FormatBuffer& buffer, std::string_view mask, const MaskedNumber& number);

/// The value of a text that is one decimal number, with nothing but white space around it.
std::optional<double> ParseNumericText(std::string_view text);

}  // namespace kx::runtime
