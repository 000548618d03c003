// Works the rows of builtins.def out into BuiltinEntry records at compile time. Only the catalogue itself and the
// runtime's thunks, which are checked against it, include this; everyone else uses builtin_catalogue.h.
#pragma once

#include <initializer_list>

#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/values/type_handle.h"

namespace kx::builtin_table {

// The types as the rows spell them.
namespace type {
inline constexpr TypeHandle None = TypeCode::NoValue;
inline constexpr TypeHandle String = TypeCode::String;
inline constexpr TypeHandle Variant = TypeCode::Variant;
inline constexpr TypeHandle IntegerRef = TypeCode::Integer;
inline constexpr TypeHandle LongRef = TypeCode::Long;
inline constexpr TypeHandle SingleRef = TypeCode::Single;
inline constexpr TypeHandle DoubleRef = TypeCode::Double;
inline constexpr TypeHandle CurrencyRef = TypeCode::Currency;
inline constexpr TypeHandle Integer = IntegerRef.with(TypeHandle::kByValue);
inline constexpr TypeHandle Long = LongRef.with(TypeHandle::kByValue);
inline constexpr TypeHandle Single = SingleRef.with(TypeHandle::kByValue);
inline constexpr TypeHandle Double = DoubleRef.with(TypeHandle::kByValue);
inline constexpr TypeHandle Currency = CurrencyRef.with(TypeHandle::kByValue);
inline constexpr TypeHandle StringArray = String.with(TypeHandle::kArray);
inline constexpr TypeHandle DoubleArray = DoubleRef.with(TypeHandle::kArray);
inline constexpr TypeHandle AnyArray = TypeHandle{}.with(TypeHandle::kArray);
inline constexpr TypeHandle DialogRecord = TypeCode::Unconverted;
inline constexpr TypeHandle DialogDescription = TypeCode::DialogHandle;
}  // namespace type

struct Parameter {
    TypeHandle type;
    const char* name = nullptr;
    bool isListed = true;
};

/// How the marshaller would pass a parameter, and the bytes it takes on the stack.
struct Cell {
    uint8_t kind;
    uint16_t bytes;
};

constexpr Cell CellOf(TypeHandle type) {
    constexpr Cell kWord{2, 4}, kLongOrReference{4, 4}, kDouble{0x87, 8}, kSingle{0x88, 4}, kCurrency{0x89, 8};
    switch (type.isByValue() ? type.code() : TypeCode::Long) {
        case TypeCode::Integer: return kWord;
        case TypeCode::Single: return kSingle;
        case TypeCode::Double: return kDouble;
        case TypeCode::Currency: return kCurrency;
        default: return kLongOrReference;
    }
}

constexpr BuiltinEntry MakeEntry(BuiltinId id, const char* name, TypeHandle result,
                                 std::initializer_list<Parameter> parameters) {
    BuiltinEntry entry{static_cast<uint16_t>(id), name, result.without(TypeHandle::kByValue).bits()};
    const auto add = [&entry](const Parameter& parameter) {
        entry.kinds[entry.kindCount++] = CellOf(parameter.type).kind;
        entry.frameBytes += CellOf(parameter.type).bytes;
        if (parameter.isListed) entry.types[entry.typeCount++] = parameter.type.bits();
        if (parameter.name) entry.names[entry.nameCount++] = parameter.name;
    };

    // The compiler writes the calls of these two by hand: it pushes the context itself, and the dimension by value.
    const bool isArrayBound = id == BuiltinId::LBound || id == BuiltinId::UBound;
    add({.type = TypeCode::Context, .isListed = !isArrayBound});
    for (const Parameter& parameter : parameters) add(parameter);
    if (isArrayBound) entry.kinds[entry.kindCount - 1] = CellOf(type::Integer).kind;
    return entry;
}

#define ARG(of) \
    { type::of }
#define NAMED(name, of) \
    { type::of, name }
#define OPTIONAL(name, of) \
    { type::of.with(TypeHandle::kOptional), name }
#define UNLISTED(of) \
    { type::of, nullptr, false }
#define BUILTIN(id, enumerator, name, handler, result, ...) \
    MakeEntry(BuiltinId::enumerator, name, type::result, {__VA_ARGS__}),

inline constexpr std::array<BuiltinEntry, kBuiltinCount> kEntries = {
#include "engine/core/symbols/builtins.def"
};

#undef BUILTIN
#undef UNLISTED
#undef OPTIONAL
#undef NAMED
#undef ARG

}  // namespace kx::builtin_table
