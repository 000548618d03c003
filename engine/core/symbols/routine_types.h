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
    /// It returns a status, and the script's result through a parameter: only a class's member is called so.
    bool hasResultParameter = false;

    static constexpr RoutineShape Of(uint16_t flags, uint16_t invokeKind) {
        return {invokeKind == invoke_kind::kPut || invokeKind == invoke_kind::kPutByReference,
                (flags & proc_flag::kDataTypeRoutine) != 0, (flags & proc_flag::kHiddenObject) != 0,
                (flags & proc_flag::kHasResultParameter) != 0};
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

/// Whether a routine's value may be of this type: what no call can pass or take has no place in a signature. A
/// fixed-length String is only ever a variable's or a field's storage, which calls pass as a String.
constexpr bool IsRoutineValueType(TypeHandle type) {
    return IsValueType(type) && !type.is(TypeCode::FixedString);
}

/// What a routine may give: nothing or a value, with a number where its type has one. The number itself must name
/// a type of that kind where the type has one; that, each checks against its own tables. No call takes a record as a
/// result; a data type's result is its 32-bit value, which comes by value, since a routine has no address of a value
/// that the engine could read in its place.
constexpr bool FitsRoutineResult(TypeHandle type) {
    if (!HasOnly(type, kResultFlags)) return false;
    if (type.isRecord()) return false;
    if (type.is(TypeCode::Adt)) return type.isByValue();
    // The engine counts an object's references through its class, which a routine's result must name.
    if (type.isObject()) return type.number != 0;
    return type.is(TypeCode::NoValue) || IsRoutineValueType(type);
}

/// Whether a call may leave the parameter out: it then passes 0, an empty String, a missing Variant or Nothing, and an
/// array, a record or a data type has no such value.
constexpr bool MayBeLeftOut(TypeHandle type) {
    return !type.isArray() && !(type.isUserType() && !type.isObject());
}

/// What a parameter that scripts pass may be, whatever its place. An array comes by reference, and not of a data
/// type, whose values the engine keeps no arrays of for a routine; a record comes by reference, as its address.
/// An array of objects is one of a class: scripts declare no other. A generic object comes by reference, as the
/// script's variable.
constexpr bool FitsPassedParameter(TypeHandle type) {
    if (type.isOptional() && !MayBeLeftOut(type)) return false;
    if (type.is(TypeCode::Unconverted)) return !(type.isArray() && type.isByValue());
    if (!IsRoutineValueType(type)) return false;
    if (type.isArray()) {
        if (type.isObject() && !(type.isClassObject() && type.number != 0)) return false;
        return !type.isByValue() && !type.is(TypeCode::Adt);
    }
    if (type.is(TypeCode::GenericObject)) return !type.isByValue();
    return !(type.isRecord() && type.isByValue());
}

/// What the put's value may be, its own flag aside: a value that the assignment gives, never a hidden parameter. An
/// object that is assigned comes by value, and of a class.
constexpr bool FitsPutValue(TypeHandle type) {
    if (!HasOnly(type, kParameterFlags) || !FitsPassedParameter(type)) return false;
    if (type.isObject() && !type.isArray()) return type.isByValue() && !type.is(TypeCode::GenericObject);
    return true;
}

/// What parameter `position` may be: a value, or one that scripts do not see. The result parameter gives the result,
/// and its type is a result's that a slot can take; the put's value is only a put's. The value of a data type, and the
/// object, are the first parameter of a routine that is called with one.
constexpr bool FitsRoutineParameter(TypeHandle type, size_t position, RoutineShape routine) {
    const bool isFirst = position == 0;
    if (type.has(TypeHandle::kResultParameter)) {
        if (!routine.hasResultParameter) return false;
        const TypeHandle result = type.without(TypeHandle::kResultParameter);
        return FitsRoutineResult(result) && !result.is(TypeCode::NoValue) && !result.is(TypeCode::Adt);
    }
    if (type.has(TypeHandle::kPutValue) && !routine.isPut) return false;
    if (!HasOnly(type, kParameterFlags | TypeHandle::kPutValue)) return false;
    if (type.has(TypeHandle::kPutValue)) return FitsPutValue(type.without(TypeHandle::kPutValue));
    if (type.is(TypeCode::AdtValue)) return isFirst && routine.isDataTypeMethod;
    if (type.is(TypeCode::Any)) return isFirst && routine.hasHiddenObject;
    // The hidden constant is pushed as a value: without that flag, the routine would be given nothing in its place.
    if (type.is(TypeCode::HiddenConstant)) return type.isByValue();
    return FitsPassedParameter(type) || type.is(TypeCode::Context);
}

}  // namespace kx
