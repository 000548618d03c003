// What a type may be in each place of a host routine's signature. Registration refuses anything else, the compiler
// calls what it takes, and the loader refuses a module whose references have anything else: so a type that a
// registration takes always compiles into a module that loads.
#pragma once

#include <cstddef>

#include "engine/core/symbols/proc_record.h"
#include "engine/core/values/type_handle.h"

namespace kx {

/// What decides, of a routine, which types its parameters may have.
struct RoutineShape {
    bool isPut = false;             ///< A property put, whose one value parameter takes what is assigned.
    bool isDataTypeMethod = false;  ///< Its first parameter may be the data type's value, which the call passes.
    bool hasHiddenObject = false;   ///< Its first parameter is the object, which the engine adds.

    static constexpr RoutineShape Of(uint16_t flags, uint16_t invokeKind) {
        return {invokeKind == invoke_kind::kPut || invokeKind == invoke_kind::kPutByReference,
                (flags & proc_flag::kDataTypeRoutine) != 0, (flags & proc_flag::kHiddenObject) != 0};
    }
};

/// Whether the number of a type means something: the length of a fixed-length String, the value of a hidden constant,
/// the record, dialog, data type or class. Any other type has 0 there.
constexpr bool HasNumber(TypeHandle type) {
    return type.is(TypeCode::FixedString) || type.is(TypeCode::HiddenConstant) || type.isUserType();
}

/// Whether a type has no flags but `flags`, and a number only where its type has one.
constexpr bool HasOnly(TypeHandle type, uint16_t flags) {
    return type.without(flags).word == static_cast<uint16_t>(type.code()) && (HasNumber(type) || type.number == 0);
}

/// The flags that a routine's result may have: by value, which a data type's result tells from the address of one.
inline constexpr uint16_t kResultFlags = TypeHandle::kByValue;
/// Those of a parameter, besides the two that make it the put's value or the result's.
inline constexpr uint16_t kParameterFlags =
    TypeHandle::kByValue | TypeHandle::kOptional | TypeHandle::kArray | TypeHandle::kDynamicArray;

/// What a routine may give: nothing or a value, with a number where its type has one. The number itself must name
/// a type of that kind where the type has one; that, each checks against its own tables.
constexpr bool FitsRoutineResult(TypeHandle type) {
    if (!HasOnly(type, kResultFlags)) return false;
    return type.is(TypeCode::NoValue) || IsValueType(type);
}

/// What parameter `position` may be: a value, or one that scripts do not see. The result parameter gives the result,
/// and its type is a result's that a slot can take; the put's value is only a put's. The value of a data type, and the
/// object, are the first parameter of a routine that is called with one.
constexpr bool FitsRoutineParameter(TypeHandle type, size_t position, RoutineShape routine) {
    const bool isFirst = position == 0;
    if (type.has(TypeHandle::kResultParameter)) {
        const TypeHandle result = type.without(TypeHandle::kResultParameter);
        return FitsRoutineResult(result) && !result.is(TypeCode::NoValue) && !result.isRecord() &&
               !result.is(TypeCode::Adt);
    }
    if (type.has(TypeHandle::kPutValue) && !routine.isPut) return false;
    if (!HasOnly(type, kParameterFlags | TypeHandle::kPutValue)) return false;
    if (type.is(TypeCode::AdtValue)) return isFirst && routine.isDataTypeMethod;
    if (type.is(TypeCode::Any)) return isFirst && routine.hasHiddenObject;
    return IsValueType(type) || type.is(TypeCode::HiddenConstant) || type.is(TypeCode::Context) ||
           type.is(TypeCode::Unconverted);
}

}  // namespace kx
