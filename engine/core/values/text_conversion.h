// Conversions between String and the other types, shared by the interpreter's opcodes and the operator table.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/values/arithmetic.h"
#include "engine/core/values/currency.h"
#include "engine/core/values/number_text.h"

namespace kx {

class MOXCONTEXT;

inline NumberText NumberToText(int16_t value) {
    return LongToText(value);
}
inline NumberText NumberToText(int32_t value) {
    return LongToText(value);
}
inline NumberText NumberToText(float value) {
    return DoubleToText(value, kSingleDigits);
}
inline NumberText NumberToText(double value) {
    return DoubleToText(value, kDoubleDigits);
}
inline NumberText NumberToText(Currency value) {
    return CurrencyToText(value);
}

/// Fails with 13 for a text that is not a number and with 6 for one out of range. A null string is 0.
template <class To>
[[nodiscard]] Error TextToNumber(To& result, std::string_view text) {
    if constexpr (std::is_same_v<To, Currency>) {
        // A comma ends a field of Input, but in a conversion it would turn "1,234.50" into 1.
        if (text.find(',') != std::string_view::npos) return Error::TypeMismatch;
        return CurrencyFromText(result, text) == Error::None ? Error::None : Error::TypeMismatch;
    } else {
        double value = 0;
        const Error status = TextToDouble(value, text);
        return status != Error::None ? status : ConvertNumber(result, value);
    }
}

/// A date or a time as the international settings write them; else error 13.
[[nodiscard]] Error TextToDate(MOXCONTEXT& context, double& serial, std::string_view text);

/// The date as Format shows it when it is given no format.
[[nodiscard]] Error DateToText(MOXCONTEXT& context, std::string& text, double serial);

}  // namespace kx
