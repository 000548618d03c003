// What the compiler needs to know of a declared type: its size, and how references to it are locked.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/core/values/type_handle.h"

namespace kx {
class Instance;
class moxProcSymbol;
class moxVarSymbol;
}  // namespace kx

namespace kx::compiler {

class moxParser;
struct ParserValue;

/// Whether a type character or an As clause was written.
inline bool IsGiven(TypeHandle type) {
    return type != TypeHandle{};
}

/// Strings and objects are smaller on the stack (an address, a bare handle) than where they are stored.
enum class SizeForm { Stored, Reference };

/// The size of a `type` that carries the by-value flag; without the flag, that of an address.
int TypeStorageSize(moxParser& parser, TypeHandle type, SizeForm form = SizeForm::Stored);
/// The size of a variable, element or member of `type`, whatever its by-value flag.
int ValueSize(const Instance& instance, TypeHandle type);
int ValueSize(moxParser& parser, TypeHandle type);

/// The record type, dialog type, data type or class that `type` names; null for any other type.
moxProcSymbol* NamedType(moxParser& parser, TypeHandle type);
/// The type called `name`. A name that is no type is reported and gives the zero handle.
TypeHandle FindClassType(moxParser& parser, std::string_view name);

/// 0 for a type that is read in one step, 1 for strings and records, 2 for the others.
constexpr uint8_t LockClass(TypeHandle type) {
    switch (type.code()) {
        case TypeCode::String:
        case TypeCode::Record: return 1;
        case TypeCode::FixedString:
        case TypeCode::Variant:
        case TypeCode::Single:
        case TypeCode::Double:
        case TypeCode::Currency:
        case TypeCode::Date: return 2;
        default: return type.isObject() ? 2 : 0;
    }
}

inline constexpr uint8_t kGlobalStorageClass = 255;
inline constexpr uint8_t kModuleStorageClass = 254;
/// One of the two classes above, in which case `value` is marked as needing a lock, or 0 for a variable of the frame.
uint8_t StorageClassByte(const moxVarSymbol& variable, ParserValue* value = nullptr);

}  // namespace kx::compiler
