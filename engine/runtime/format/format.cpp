/*
 * Turns a Variant into text. FormatValue replaces an object by its default value, then compares
 * the format with the word pairs and the named formats; a named format supplies a mask, and any
 * other text is taken as a mask itself. FormatUnderMask classifies the mask with KindOf and passes
 * the value to the number, date or string writer in the form that writer takes. The output
 * collects in one FormatBuffer, whose first error `format` hands to the context and MOXFORMAT
 * returns as a status.
 */
#include "engine/runtime/format/format.h"

#include <kx/format.h>

#include <cmath>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/runtime/dates/date_parser.h"
#include "engine/runtime/dates/intl_settings.h"
#include "engine/runtime/format/date_mask.h"
#include "engine/runtime/format/mask_reader.h"
#include "engine/runtime/format/number_mask.h"
#include "engine/runtime/format/string_mask.h"
#include "engine/runtime/numbers/number_text_builtins.h"
#include "engine/runtime/text/scanning.h"

namespace kx::runtime {
namespace {

/// A setting's character as a mask has to hold it: unescaped, a currency sign "D" would make a date mask.
std::string Literal(char character) {
    // A setting of NUL has to vanish altogether: the backslash would carry the NUL into the output
    // as literal text.
    return character == '\0' ? std::string() : std::string{'\\', character};
}

// The mask is a function because some masks are built from Intl() and have to follow the settings
// at the time of the call.
struct NamedMask {
    std::string_view name;
    std::string (*mask)();
};

constexpr NamedMask kNamedMasks[] = {
    {"General Number", [] { return std::string(); }},
    {"Currency",
     [] {
         // With "$" as the currency sign and "." as the decimal one, -5 becomes ($5.00) through
         // the second section, and zero, which has no section here, $.00.
         const std::string amount = Literal(Intl().sCurrency) + "###,###.00";
         return amount + ";(" + amount + ")";
     }},
    {"Fixed", [] { return std::string("0.00"); }},
    {"Standard", [] { return std::string("###,###.00"); }},
    {"Percent", [] { return std::string("0.00%"); }},
    {"Scientific", [] { return std::string("0.00E+00"); }},
    {"General Date", [] { return std::string("m/d/yy h:mm:ss AM/PM"); }},
    {"Long Date", [] { return std::string("dddddd"); }},
    {"Medium Date", [] { return std::string("dd-mmm-yy"); }},
    {"Short Date", [] { return Intl().sShortDate; }},
    {"Long Time", [] { return std::string("ttttt"); }},
    {"Medium Time", [] { return "hh" + Literal(Intl().sTime) + "nn AM/PM"; }},
    {"Short Time", [] { return "hh" + Literal(Intl().sTime) + "nn"; }},
};

/// The formats whose name is their two results: for a number that is not zero, and for zero.
constexpr std::string_view kWordPairs[] = {"Yes/No", "True/False", "On/Off"};

enum class MaskKind { Number, Date, String, Literals, Malformed };

// The scan stops at the first deciding character: "d0" is a date mask, but "\d0" is a number mask,
// because the escaped "d" is literal text.
MaskKind KindOf(std::string_view mask) {
    // A string_view leaves out the terminating NUL of the set, so quoted and escaped pieces, whose
    // symbol is NUL, match nothing.
    const auto isOneOf = [](char symbol, std::string_view set) { return set.find(symbol) != set.npos; };

    MaskReader reader(mask, MaskReader::Star::SwallowsNext);
    while (!reader.atEnd()) {
        const char symbol = ToLower(reader.next().symbol);
        if (isOneOf(symbol, "!&<>@")) return MaskKind::String;
        if (isOneOf(symbol, "#%,.0")) return MaskKind::Number;
        if (isOneOf(symbol, "cdhmnqstwy")) return MaskKind::Date;
        // The "m" of AM/PM decides by itself.
        if (symbol == 'a' && EqualsIgnoringCase(reader.rest().substr(0, 2), "/p")) return MaskKind::Date;
    }
    // An open quote matters here only if nothing decided earlier. A mask such as 0"x counts as
    // Number, and FormatNumberMask refuses it for the quote.
    return reader.sawOpenQuote() ? MaskKind::Malformed : MaskKind::Literals;
}

/// The number that a value stands for: a String does when it reads as one, or as a date.
std::optional<MaskedNumber> NumberOf(const Variant& value) {
    using Kind = MaskedNumber::Kind;
    switch (value.varType()) {
        case VarType::Integer: return MaskedNumber{Kind::Exact, LongToCurrency(value.value.integer).scaled};
        case VarType::Long: return MaskedNumber{Kind::Exact, LongToCurrency(value.value.longInteger).scaled};
        case VarType::Currency: return MaskedNumber{Kind::Exact, value.value.currency};
        case VarType::Single: return MaskedNumber{.kind = Kind::Single, .real = value.value.single};
        case VarType::Double:
        case VarType::Date: return MaskedNumber{.kind = Kind::Double, .real = value.value.real};
        case VarType::String: {
            auto number = ParseNumericText(value.text());
            if (!number) number = ParseDateText(value.text());
            if (!number) return std::nullopt;
            return MaskedNumber{.kind = Kind::Double, .real = *number};
        }
        default: return std::nullopt;
    }
}

// Exact numbers leave `real` at 0 and so count as finite. NumberOf must yield a number for each
// type that IsNumeric accepts, since its result is dereferenced here.
bool IsInfiniteOrNan(const Variant& value) {
    return IsNumeric(value.varType()) && !std::isfinite(NumberOf(value)->real);
}

/// What a string mask has to place: a String, the text of a number, or nothing.
std::string PlainText(Context& context, const Variant& value) {
    if (value.is(VarType::String)) return std::string(value.text());
    std::string text = IsNumeric(value.varType()) ? VariantToText(context, value) : std::string();
    // The blank would count as a character to place: " 12" under "&&" would come out with the
    // blank in front of the mask.
    if (text.starts_with(' ')) text.erase(0, 1);
    return text;
}

void FormatWordPair(Context& context, const Variant& value, std::string_view words, FormatBuffer& buffer) {
    ScopedVariant text(context);
    const Error status = _MOXVARIANTCHANGETYPE(context, text, value, VarType::String);
    if (status == Error::OutOfMemory) context.raise(status);
    // A value that has no text form leaves the output empty instead of failing; only a lack of
    // memory is raised.
    if (Failed(status)) return;

    // Dates are not tried here, so "1/2/90" comes out unchanged, while "5" under "Yes/No" gives
    // Yes and "0" gives No.
    const auto number = ParseNumericText(text.text());
    const size_t slash = words.find('/');
    buffer.append(!number ? text.text() : *number != 0 ? words.substr(0, slash) : words.substr(slash + 1));
}

// Nothing in the mask shows the digits, so only the sign survives: -5 under "x" gives "-x".
void FormatLiterals(FormatBuffer& buffer, std::string_view mask, const MaskedNumber& number) {
    if (number.isNegative()) buffer.append('-');
    for (MaskReader reader(mask); !reader.atEnd();) buffer.append(reader.next().text);
}

void FormatUnderMask(Context& context, const Variant& value, std::string_view mask, FormatBuffer& buffer) {
    if (mask.empty()) return buffer.append(PlainText(context, value));

    const MaskKind kind = KindOf(mask);
    if (kind == MaskKind::Malformed) return buffer.fail(Error::InvalidProcedureCall);
    // This has to come before NumberOf: a string mask places the characters of the text, even when
    // they read as a number.
    if (kind == MaskKind::String) return FormatStringMask(buffer, mask, PlainText(context, value));

    const auto number = NumberOf(value);
    // Text that is neither a number nor a date passes through unformatted, under number, date and
    // literal masks alike.
    if (!number && value.is(VarType::String)) return buffer.append(value.text());
    if (kind == MaskKind::Number) {
        if (!number && !value.is(VarType::Null)) return buffer.fail(Error::InvalidProcedureCall);
        // Null arrives here without a number. The default MaskedNumber has the kind Null, which
        // selects the fourth section of the mask.
        return FormatNumberMask(buffer, mask, number.value_or(MaskedNumber{}));
    }
    if (!number) return;
    if (kind == MaskKind::Date) return FormatDateMask(buffer, mask, number->asDouble());
    FormatLiterals(buffer, mask, *number);
}

/// An object's default value, kept in `temporary`; anything else, and an object without one, as it is.
const Variant& PlainValue(Context& context, const Variant& value, Variant& temporary) {
    return value.is(VarType::Object) && GetDefaultValue(context, value, temporary) ? temporary : value;
}

}  // namespace

void FormatValue(Context& context, const Variant& givenValue, const Variant& givenFormat, FormatBuffer& buffer) {
    // PlainValue may return a reference to these temporaries, so they have to last until the
    // formatting is done.
    ScopedVariant defaultValue(context);
    ScopedVariant defaultFormat(context);
    const Variant& value = PlainValue(context, givenValue, defaultValue);
    const Variant& format = PlainValue(context, givenFormat, defaultFormat);
    // Tested after the default value was fetched, so that an object whose default is Null fails as
    // well.
    if (format.is(VarType::Null)) return buffer.fail(Error::InvalidUseOfNull);

    // An infinity or NaN ignores its format and takes the general form: the number masks need a
    // finite value, whose scientific text has an exponent.
    const std::string_view text = format.is(VarType::String) && !IsInfiniteOrNan(value) ? UpToNul(format.text()) : "";
    for (const std::string_view words : kWordPairs) {
        // Names have to be matched before the text is read as a mask; "Yes/No", for one, would
        // pass for a date mask because of its "y".
        if (EqualsIgnoringCase(text, words)) return FormatWordPair(context, value, words, buffer);
    }
    for (const NamedMask& named : kNamedMasks) {
        if (EqualsIgnoringCase(text, named.name)) return FormatUnderMask(context, value, named.mask(), buffer);
    }
    FormatUnderMask(context, value, text, buffer);
}

std::string format(Context& context, const Variant& value, const Variant& format) {
    FormatBuffer buffer;
    FormatValue(context, value, format, buffer);
    // The buffer keeps what was written before an error, so the error has to be checked before the
    // text is used.
    context.check(buffer.error());
    return std::move(buffer).text();
}

}  // namespace kx::runtime

MOXSTATUS kx::host::entries::MOXFORMAT(HMOX handle, const MOX_TAGVARIANT* value, const MOX_TAGVARIANT* format,
                                       MOX_TAGVARIANT* result) {
    using namespace kx;
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (!value || !result) return Error::InvalidProcedureCall;
        const auto lookAt = [](const MOX_TAGVARIANT* given) {
            return given ? Dereferenced(Variant{*given}) : Variant{};
        };

        runtime::FormatBuffer buffer;
        runtime::FormatValue(instance.context, lookAt(value), lookAt(format), buffer);
        if (Failed(buffer.error())) return buffer.error();
        char* text = MakeScriptString(buffer.text());
        // The result is assigned last, so a failure on the way leaves the caller's variant as it
        // was.
        if (!text) return Error::OutOfMemory;
        *result = Variant::ofString(text);
        return Error::None;
    });
}
