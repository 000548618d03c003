#include "editor/model/watch_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kx::editor {
namespace {

constexpr int kSingleDigits = 6;
constexpr int kDoubleDigits = 15;
constexpr const char* kErrorText = "Error!";
constexpr const char* kObjectText = "<Object>";

std::string TextOf(const KXVARIABLE& variable) {
    return {variable.text, variable.textLength};
}

std::string Quoted(const KXVARIABLE& variable) {
    return '"' + TextOf(variable) + (variable.wholeLength > variable.textLength ? "..." : "\"");
}

std::string FormatVariant(const KXVARIABLE& variable) {
    switch (variable.variantType) {
        case MOX_VT_EMPTY: return "<Empty>";
        case MOX_VT_NULL: return "<Null>";
        case MOX_VT_STRING: return Quoted(variable);
        case MOX_VT_OBJECT: return kObjectText;
        case MOX_VT_MISSING: return variable.type & MOX_TYPE_OPTIONAL ? "Argument not provided." : kErrorText;
        default: return TextOf(variable);
    }
}

}  // namespace

std::string FormatWatchNumber(double value, int digits) {
    if (!std::isfinite(value)) return kErrorText;
    if (value == 0) return "0";

    char buffer[32];
    char* end = std::to_chars(buffer, std::end(buffer), std::abs(value), std::chars_format::scientific, digits - 1).ptr;
    char* exponentMark = std::find(buffer, end, 'e');
    std::string significant{buffer, exponentMark};
    std::erase(significant, '.');
    significant.erase(significant.find_last_not_of('0') + 1);

    const int exponent = std::stoi(std::string{exponentMark + 1, end});
    const int point = exponent + 1;  // Digits before the decimal point.
    const int count = static_cast<int>(significant.size());
    const int width = point < 0 ? count - point : std::max(count, point);

    const std::string sign = value < 0 ? "-" : "";
    if (width > digits) {
        if (count > 1) significant.insert(1, ".");
        return sign + significant + (digits <= kSingleDigits ? 'E' : 'D') + (exponent < 0 ? '-' : '+') +
               std::to_string(std::abs(exponent));
    }
    if (point <= 0) return sign + '.' + std::string(-point, '0') + significant;
    return sign + (point < count ? significant.insert(point, ".") : significant.append(point - count, '0'));
}

std::string FormatWatchValue(const KXVARIABLE& variable) {
    if (variable.status != 0) return kErrorText;
    switch (MOX_TYPE_CODE(variable.type)) {
        case MOX_TYPE_INTEGER:
        case MOX_TYPE_LONG:
        case MOX_TYPE_DOUBLE: return FormatWatchNumber(variable.number, kDoubleDigits);
        case MOX_TYPE_SINGLE: return FormatWatchNumber(variable.number, kSingleDigits);
        case MOX_TYPE_CURRENCY: return TextOf(variable);
        case MOX_TYPE_STRING:
        case MOX_TYPE_FIXED_STRING: return Quoted(variable);
        case MOX_TYPE_VARIANT: return FormatVariant(variable);
        case MOX_TYPE_ADT: return "ADT - Not supported.";
        case MOX_TYPE_CLASS_OBJECT: return kObjectText;
        default: return "Unknown type.";
    }
}

std::string FormatElementLabel(std::span<const MOX_TAGBOUNDS> bounds, int element) {
    std::string label;
    for (const MOX_TAGBOUNDS& dimension : bounds) {
        const int extent = std::max(dimension.upper - dimension.lower + 1, 1);
        label += (label.empty() ? "" : " ,") + std::to_string(dimension.lower + element % extent);
        element /= extent;
    }
    return '(' + label + ')';
}

}  // namespace kx::editor
