// Dates as text, which is the runtime library's knowledge, and the typing of a field that was read from a file.
#include "engine/core/values/text_conversion.h"

#include <optional>

#include "engine/core/instance/services.h"
#include "engine/core/values/variant.h"

namespace kx {

namespace {

// The parameter type of make decides T, and with it the range the text must fit. Any failure,
// overflow included, comes back as nothing, so a caller can go on to a wider type.
template <class T>
std::optional<Variant> ReadNumber(std::string_view text, Variant (*make)(T)) {
    T number{};
    if (Failed(TextToNumber(number, text))) return std::nullopt;
    return make(number);
}

/// "#NULL#", or a date between number signs.
std::optional<Variant> ReadMarkedField(std::string_view text) {
    // The marker is compared whole and before the date, because its inner part would otherwise go
    // to the date parser.
    if (text == "#NULL#") return Variant::ofType(VarType::Null);
    if (text.size() < 2) return std::nullopt;
    const std::optional<double> serial = UpperLayers().parseDateText(text.substr(1, text.size() - 2), true);
    return serial ? std::optional{Variant::ofDate(*serial)} : std::nullopt;
}

/// The first type that holds a number without a suffix.
std::optional<Variant> ReadPlainNumber(std::string_view text) {
    constexpr size_t kCurrencyPlaces = 4;
    std::optional<Variant> value;
    // "1.25" has 4 - 1 - 1 = 2 places and is tried as Currency. "1.23456" has 5, more than
    // Currency keeps, and goes straight to Double rather than lose a digit.
    if (const size_t point = text.find('.'); point != text.npos) {
        if (text.size() - point - 1 <= kCurrencyPlaces) value = ReadNumber(text, Variant::ofCurrency);
    } else if (IsIntegerText(text)) {
        // The narrow type comes first: "40000" is out of range for an Integer and becomes a Long,
        // while "3000000000" fails both and falls through to Double.
        value = ReadNumber(text, Variant::ofInteger);
        if (!value) value = ReadNumber(text, Variant::ofLong);
    }
    return value ? value : ReadNumber(text, Variant::ofDouble);
}

/// Nothing for a field that stays a String.
std::optional<Variant> ReadField(std::string_view text) {
    // This test has to come first, since front(), back() and size() - 1 below need at least one
    // character.
    if (text.empty()) return Variant{};
    if (text.front() == '#') return ReadMarkedField(text);

    const std::string_view body = text.substr(0, text.size() - 1);
    // A suffix settles the type, with no second try: "12%" is an Integer, but "40000%" does not
    // fit one and stays a String, suffix included.
    switch (text.back()) {
        case '!': return ReadNumber(body, Variant::ofSingle);
        case '#': return ReadNumber(body, Variant::ofDouble);
        // TextToNumber reads whole numbers through a double, so the digits are checked beforehand
        // to hold the body to integer form.
        case '%': return IsIntegerText(body) ? ReadNumber(body, Variant::ofInteger) : std::nullopt;
        case '&': return IsIntegerText(body) ? ReadNumber(body, Variant::ofLong) : std::nullopt;
        case '@': return IsNumericText(body) ? ReadNumber(body, Variant::ofCurrency) : std::nullopt;
        default: return ReadPlainNumber(text);
    }
}

// Without a NUL, find gives npos and substr returns the whole text.
std::string_view UpToNul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

}  // namespace

Error TextToDate(MOXCONTEXT&, double& serial, std::string_view text) {
    const std::optional<double> parsed = UpperLayers().parseDateText(UpToNul(text), false);
    // serial is written on failure too, as 0, so a caller cannot count on its earlier value.
    serial = parsed.value_or(0);
    return parsed ? Error::None : Error::TypeMismatch;
}

Error DateToText(MOXCONTEXT&, std::string& text, double serial) {
    text = UpperLayers().dateText(serial);
    return Error::None;
}

// The field is cut at its first NUL before it is typed, so a field that stays a String is stored
// without what followed the NUL.
Error VariantFromText(MOXCONTEXT& context, Variant& result, std::string_view text) {
    text = UpToNul(text);
    const std::optional<Variant> value = ReadField(text);
    if (!value) return SetVariantText(context, result, text);
    ReplaceVariant(context, result, *value);
    return Error::None;
}

}  // namespace kx
