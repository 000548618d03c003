/*
 * Translates arguments into bus values and a reply back into variants. A value travels as a pair
 * of its VT type number and a plain value, so that types which look alike on the bus, such as
 * dates and doubles, survive the trip. Results are first decoded and converted in holders that
 * release what nobody takes. They reach the caller's variables only when all of them have
 * succeeded, so a bad reply changes none.
 */
#include "engine/automation/ole/remote_values.h"

#include <cmath>
#include <deque>
#include <limits>

#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/thread.h"
#include "engine/core/values/arithmetic.h"
#include "engine/core/values/context.h"
#include "engine/core/values/variant.h"
#include "platform/text/utf8.h"

namespace kx::automation {
namespace {

using platform::BusValue;
using Type = BusValue::Type;

std::optional<BusValue> EncodePlainValue(const RemoteServer& server, const Variant& variant) {
    switch (variant.type) {
        case VT_EMPTY:
        case VT_NULL:
        // The type number beside it says everything; the 0 only fills the place, and Decode
        // ignores it.
        case VT_ERROR: return BusValue::ofNumber(Type::Int32, 0);
        case VT_I2: return BusValue::ofNumber(Type::Int16, variant.value.integer);
        case VT_I4: return BusValue::ofNumber(Type::Int32, variant.value.longInteger);
        case VT_R4: return BusValue::ofDouble(variant.value.single);
        case VT_R8:
        case VT_DATE: return BusValue::ofDouble(variant.value.real);
        case VT_CY: return BusValue::ofNumber(Type::Int64, variant.value.currency);
        case VT_BOOL: return BusValue::ofNumber(Type::Boolean, variant.value.integer != 0);
        // The bus has no room for a NUL in a text.
        case VT_BSTR:
            return BusValue::ofText(
                platform::ToUtf8(variant.value.string ? variant.value.string : "", RunningEncoding()));
        case VT_DISPATCH:
            // A null object goes out as the path of Nothing. An object that is not the server's
            // own cannot be sent, and the whole call is then refused.
            if (auto path = RemotePathOf(server, variant.value.object)) return BusValue::ofText(*path, Type::Path);
            return std::nullopt;
        default: return std::nullopt;
    }
}

/// A decoded value, which is released unless someone takes it.
struct Received : Variant {
    Received() : Variant{} {}
    Received(const Received&) = delete;
    ~Received() { KXCLEARVARIANT(this); }

    Variant take() { return std::exchange<Variant>(*this, {}); }

    VARIANT* argument = nullptr;  ///< The one whose new value it is.
};

template <class Number>
bool Fits(double number) {
    // lowest() and not min(), which for a float is the smallest positive number.
    return number >= std::numeric_limits<Number>::lowest() && number <= std::numeric_limits<Number>::max();
}

HRESULT DecodeNumber(uint16_t type, const BusValue& value, Variant& variant) {
    const bool isWhole = value.isWholeNumber();
    const bool takesFraction = type == VT_R4 || type == VT_R8 || type == VT_DATE;
    if (!isWhole && !(takesFraction && value.type == Type::Double)) return DISP_E_BADVARTYPE;
    const double number = isWhole ? static_cast<double>(value.number) : value.real;
    if (!std::isfinite(number) || (type == VT_I2 && !Fits<int16_t>(number)) ||
        (type == VT_I4 && !Fits<int32_t>(number)) || (type == VT_R4 && !Fits<float>(number))) {
        return DISP_E_OVERFLOW;
    }
    switch (type) {
        case VT_I2: variant = Variant::ofInteger(static_cast<int16_t>(value.number)); break;
        case VT_I4: variant = Variant::ofLong(static_cast<int32_t>(value.number)); break;
        case VT_R4: variant = Variant::ofSingle(static_cast<float>(number)); break;
        case VT_R8: variant = Variant::ofDouble(number); break;
        case VT_DATE: variant = Variant::ofDate(number); break;
        // Taken from the whole number itself, since a double loses digits beyond 2 to the 53rd
        // power.
        case VT_CY: variant = Variant::ofCurrency({value.number}); break;
        case VT_BOOL: variant = Variant::ofInteger(TruthOf(value.number != 0)); break;
        default: return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

HRESULT Decode(const RemoteServer& server, const BusValue& pair, Variant& variant) {
    const auto type = static_cast<uint16_t>(pair.items[0].number & ~VT_BYREF);
    const BusValue& value = pair.items[1].items[0];
    if (value.type == Type::Path) {
        // Adopted even if the type then proves wrong: the caller's holder releases the object, and
        // so the server's reference is not lost.
        variant = Variant::ofObject(AdoptRemoteObject(server, value.text), 0);
        return type == VT_DISPATCH ? S_OK : DISP_E_BADVARTYPE;
    }
    if (type == VT_EMPTY || type == VT_NULL || type == VT_ERROR) {
        variant = type == VT_ERROR ? Variant::ofMissing() : Variant::ofType(static_cast<VarType>(type));
        return S_OK;
    }
    if (type != VT_BSTR) return DecodeNumber(type, value, variant);

    if (value.type != Type::Text) return DISP_E_BADVARTYPE;
    variant = Variant::ofString(MakeScriptString(IncomingText(CurrentThread(), value.text)));
    return variant.value.string ? HRESULT{S_OK} : STG_E_INSUFFICIENTMEMORY;
}

/// Gives a new value the type of the variable that it is for.
HRESULT ConvertFor(const VARIANT& argument, Variant& value) {
    const auto type = static_cast<VarType>(argument.type & ~VT_BYREF);
    if (type == VarType::Variant || value.is(type)) return S_OK;
    // Only numbers convert into each other: a Long of 70000 for an Integer variable overflows, and
    // a string for it is a mismatch.
    if (!IsNumeric(type) || !IsNumeric(value.varType())) return DISP_E_TYPEMISMATCH;
    return Failed(_MOXVARIANTCHANGETYPE(DetachedContext(), value, value, type)) ? HRESULT{DISP_E_OVERFLOW} : S_OK;
}

size_t SizeOfValue(VarType type) {
    if (type == VarType::Variant) return sizeof(Variant);
    if (type == VarType::Integer) return sizeof(int16_t);
    return type == VarType::Long || type == VarType::Single ? sizeof(int32_t) : sizeof(int64_t);
}

/// Leaves `value` with what the variable held.
void Exchange(const VARIANT& argument, Variant& value) {
    const auto type = static_cast<VarType>(argument.type & ~VT_BYREF);
    auto* const ours =
        type == VarType::Variant ? reinterpret_cast<char*>(&value) : reinterpret_cast<char*>(&value.value);
    // After the swap the holder has the old contents under their right type, and its destructor
    // releases them. Working by bytes asks no alignment of the variable.
    std::swap_ranges(ours, ours + SizeOfValue(type), static_cast<char*>(argument.value.reference));
}

}  // namespace

std::optional<BusValue> EncodeArguments(const RemoteServer& server, const DISPPARAMS& parameters) {
    BusValue list = BusValue::emptyArray("(qv)");
    // Counts down because DISPPARAMS holds the last argument first; the list goes out first to
    // last.
    for (size_t index = parameters.argumentCount; index-- > 0;) {
        const auto argument = Load<Variant>(&parameters.arguments[index]);
        const Variant plain = Dereferenced(argument);
        auto value = EncodePlainValue(server, plain);
        if (!value) return std::nullopt;
        // The type is that of the value itself, with the by-reference bit of the argument: an
        // Integer variable goes out as 0x4002, a plain Integer as 2.
        const BusValue type = BusValue::ofNumber(Type::UInt16, plain.type | (argument.type & VT_BYREF));
        list.items.push_back(
            BusValue::ofItems(Type::Record, {type, BusValue::ofItems(Type::Any, {std::move(*value)})}));
    }
    return list;
}

HRESULT DecodeResults(const RemoteServer& server, const BusValue& returned, const BusValue& changed,
                      const DISPPARAMS& parameters, VARIANT* result) {
    Received returnedValue;
    HRESULT outcome = Decode(server, returned, returnedValue);
    // A deque, since a Received can be neither copied nor moved, which a growing vector would
    // need.
    std::deque<Received> newValues;
    for (const BusValue& entry : changed.items) {
        Received& value = newValues.emplace_back();
        const HRESULT decoded = Decode(server, entry.items[1], value);
        // The first failure is kept, but the loop goes on: objects in later entries must still be
        // adopted for their references to be released.
        if (outcome == S_OK) outcome = decoded;

        const int64_t position = entry.items[0].number;
        if (outcome != S_OK || position >= parameters.argumentCount) continue;
        // Positions count from the first argument, so with three arguments position 0 is
        // arguments[2].
        VARIANT& argument = parameters.arguments[parameters.argumentCount - 1 - position];
        if ((argument.type & VT_BYREF) == 0) continue;
        value.argument = &argument;
        outcome = ConvertFor(argument, value);
    }
    if (outcome != S_OK) return outcome;

    for (Received& value : newValues) {
        if (value.argument) Exchange(*value.argument, value);
    }
    // Without a `result` the returned value is released with its holder.
    if (result) *result = returnedValue.take();
    return S_OK;
}

}  // namespace kx::automation
