/*
 * Turns numbers into text and text into numbers. Going out, VariantToText switches on the type
 * held, while hex and oct reduce the value to 32 bits in BitsOf and spell them in DigitsOf. Coming
 * in, val trims and cleans the text, then reads it as a decimal number or, after an ampersand, as
 * a bit pattern. No state is kept, and failures are raised through the Context.
 */
#include "engine/runtime/numbers/number_text_builtins.h"

#include <charconv>

#include "engine/core/values/text_conversion.h"
#include "engine/core/values/text_routines.h"
#include "engine/runtime/format/date_mask.h"
#include "engine/runtime/text/scanning.h"

namespace kx::runtime {
namespace {

// Puts a blank before anything that does not start with a minus: "12" becomes " 12" and "-3" stays
// as it is.
std::string WithSignPlace(std::string_view number) {
    std::string text(number.starts_with('-') ? 0 : 1, ' ');
    text += number;
    return text;
}

// Pads a one-digit exponent to two digits: with 'E' third from the end, "1E+7" becomes " 1E+07". A
// longer exponent has its 'E' further left and is not touched.
std::string SingleToText(float number) {
    std::string text = WithSignPlace(NumberToText(number));
    constexpr size_t kShortExponent = std::string_view("E+7").size();
    if (text.size() > kShortExponent && text[text.size() - kShortExponent] == 'E') text.insert(text.size() - 1, 1, '0');
    return text;
}

/// The value of the digits after &H or &O: an Integer when they can be no more than one, else a Long.
double ReadTwosComplement(Context& context, std::string_view text, int bitsPerDigit) {
    // Stays 0 when no digit follows the prefix, since from_chars then writes nothing, and the
    // result is 0.
    uint32_t bits = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits, 1 << bitsPerDigit);
    // Compares the digit count, leading zeros included, with the width divided by the bits per
    // digit, rounded up: 16 bits allow 4 hexadecimal or 6 octal digits, and 32 bits allow 8 or 11.
    const auto fitsDigitsOf = [digits = end - text.data(), bitsPerDigit](int width) {
        return digits <= (width + bitsPerDigit - 1) / bitsPerDigit;
    };
    if (error == std::errc::result_out_of_range || !fitsDigitsOf(32)) context.raise(Error::Overflow);
    // &HFFFF has 4 digits and gives -1, but &H0FFFF has 5 and gives 65535. The test of the value
    // is for octal, where 6 digits can exceed 16 bits: &O200000 is 65536.
    return fitsDigitsOf(16) && bits <= UINT16_MAX ? static_cast<int16_t>(bits) : static_cast<int32_t>(bits);
}

uint32_t BitsOf(Context& context, const Variant& number) {
    if (number.is(VarType::Null)) context.raise(Error::InvalidUseOfNull);
    // Widened without its sign, so that -1 gives FFFF; by way of a Long it would give FFFFFFFF.
    if (number.is(VarType::Integer)) return static_cast<uint16_t>(number.value.integer);

    Variant converted{};
    const Error status = _MOXVARIANTCHANGETYPE(context, converted, number, VarType::Long);
    if (Failed(status)) {
        context.raise(status == Error::Overflow || IsNumeric(number.varType()) ? Error::Overflow : Error::TypeMismatch);
    }
    return static_cast<uint32_t>(converted.value.longInteger);
}

std::string DigitsOf(uint32_t bits, int base) {
    // 32 bits take at most 11 digits in octal, so to_chars cannot run out of room for the two
    // bases used here.
    char digits[16];
    char* end = std::to_chars(digits, digits + sizeof digits, bits, base).ptr;
    std::transform(digits, end, digits, ToUpper);
    return {digits, end};
}

}  // namespace

std::string VariantToText(Context& context, const Variant& value) {
    switch (value.varType()) {
        case VarType::Empty: return " 0";
        case VarType::Null: context.raise(Error::InvalidUseOfNull);
        case VarType::Integer: return WithSignPlace(NumberToText(value.value.integer));
        case VarType::Long: return WithSignPlace(NumberToText(value.value.longInteger));
        case VarType::Single: return SingleToText(value.value.single);
        case VarType::Double: return WithSignPlace(NumberToText(value.value.real));
        case VarType::Currency: return std::string(NumberToText(value.currency()).view());
        case VarType::Date: return FormatDefault(value.value.date);
        case VarType::String: return std::string(UpToNul(value.text()));
        case VarType::Object: return VariantToText(context, DefaultValueOf(context, value));
        default: context.raise(Error::TypeMismatch);
    }
}

std::string str(Context& context, const Variant& number) {
    return VariantToText(context, number);
}

std::string strVariant(Context& context, const Variant& number) {
    return VariantToText(context, number);
}

double val(Context& context, std::string_view text) {
    constexpr size_t kLongestNumber = 40;
    // Leading blanks go before the cut and do not count toward the 40 characters, but blanks
    // between digits do, as they are removed after it. The string must outlive the view taken of
    // it below.
    const std::string kept =
        NormalizeText(WithoutLeading(text, " \t").substr(0, kLongestNumber), normalize::kRemoveBlanks);
    const std::string_view number = kept;

    if (number.starts_with('&')) {
        const char radix = number.size() > 1 ? ToUpper(number[1]) : '\0';
        // An ampersand followed by any other letter, or by nothing, gives 0 and no error.
        return radix == 'H' || radix == 'O' ? ReadTwosComplement(context, number.substr(2), radix == 'H' ? 4 : 3) : 0;
    }
    double value = 0;
    context.check(ReadDecimalPrefix(value, number));
    return value;
}

std::string hex(Context& context, const Variant& number) {
    return DigitsOf(BitsOf(context, number), 16);
}

std::string oct(Context& context, const Variant& number) {
    return DigitsOf(BitsOf(context, number), 8);
}

}  // namespace kx::runtime
