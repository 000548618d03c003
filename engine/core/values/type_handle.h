// The two type systems: declared types (a TypeHandle, as symbols, parameters and compiled modules hold them) and the
// types of Variant values (a VarType). All the numbers are stored in files or seen by hosts.
#pragma once

#include <cstdint>

namespace kx {

/// A declared type without its flags.
enum class TypeCode : uint16_t {
    None = 0,
    HiddenConstant = 1,  ///< A parameter that scripts do not see: the Integer in the handle's number is passed.
    String = 4,
    NoValue = 5,      ///< The result of a Sub.
    FixedString = 6,  ///< The number is the length.
    Variant = 7,
    Null = 8,
    Context = 9,    ///< A hidden parameter: the caller's context handle.
    AdtValue = 10,  ///< A hidden parameter: the 32-bit value of a registered data type.
    Any = 11,
    Truth = 12,        ///< What a condition is converted to.
    Unconverted = 13,  ///< Taken as it is: `As Any` in a Declare.
    HeapText = 14,     ///< A slot that owns a NUL-terminated text in the instance heap.
    Failure = 15,      ///< The answer to a failed request for a type; the number is the error.
    Integer = 0x80,
    Long = 0x81,
    Single = 0x82,
    Double = 0x83,
    Currency = 0x84,
    Date = 0x85,
    Record = 0x2000,
    UserDialog = 0x2001,
    AppDialog = 0x2002,
    NewObject = 0x2003,  ///< A `New` expression, or a variable declared `As New`.
    Adt = 0x2004,        ///< A data type that the host registered.
    GenericObject = 0x2005,
    ClassObject = 0x2008,   ///< With number 0: Nothing.
    DialogHandle = 0x2201,  ///< The hidden variable that holds a user dialog's description.
};

/// A declared type: a TypeCode with flags, and a number that the code gives a meaning to (the class, record or dialog
/// number, a type-descriptor index, the length of a fixed String). Its bytes are those of the stored dword.
struct TypeHandle {
    static constexpr uint16_t kCodeMask = 0x22FF;
    static constexpr uint16_t kNumeric = 0x0080;
    static constexpr uint16_t kByValue = 0x0100;
    static constexpr uint16_t kDynamicArray = 0x0400;
    static constexpr uint16_t kPutValue = 0x0800;         ///< The value parameter of a property put.
    static constexpr uint16_t kResultParameter = 0x1000;  ///< The parameter through which the result comes back.
    static constexpr uint16_t kUserType = 0x2000;
    static constexpr uint16_t kArray = 0x4000;
    static constexpr uint16_t kOptional = 0x8000;

    uint16_t word = 0;
    uint16_t number = 0;

    constexpr TypeHandle() = default;
    constexpr TypeHandle(TypeCode code, uint16_t typeNumber = 0)
        : word{static_cast<uint16_t>(code)}, number{typeNumber} {}
    constexpr TypeHandle(uint16_t typeWord, uint16_t typeNumber) : word{typeWord}, number{typeNumber} {}

    /// From and to the 32-bit form of files and of the API: the word below, the number above.
    static constexpr TypeHandle fromBits(uint32_t bits) {
        return {static_cast<uint16_t>(bits), static_cast<uint16_t>(bits >> 16)};
    }
    constexpr uint32_t bits() const { return word | uint32_t{number} << 16; }

    constexpr TypeCode code() const { return static_cast<TypeCode>(word & kCodeMask); }
    /// Whether this is the given type, whatever its flags.
    constexpr bool is(TypeCode other) const { return code() == other; }
    /// Whether any of these flags is set.
    constexpr bool has(uint16_t flags) const { return (word & flags) != 0; }
    constexpr TypeHandle with(uint16_t flags) const { return {static_cast<uint16_t>(word | flags), number}; }
    constexpr TypeHandle without(uint16_t flags) const { return {static_cast<uint16_t>(word & ~flags), number}; }
    constexpr TypeHandle withNumber(uint16_t other) const { return {word, other}; }
    /// The code and the number, without any flag.
    constexpr TypeHandle base() const { return {code(), number}; }
    /// The type of this array's elements.
    constexpr TypeHandle element() const { return without(kArray | kDynamicArray); }

    constexpr bool isByValue() const { return has(kByValue); }
    constexpr bool isOptional() const { return has(kOptional); }
    constexpr bool isArray() const { return has(kArray | kDynamicArray); }
    constexpr bool isDynamicArray() const { return has(kDynamicArray); }
    constexpr bool isNumeric() const { return has(kNumeric); }
    constexpr bool isUserType() const { return has(kUserType); }
    constexpr bool isFailure() const { return is(TypeCode::Failure); }
    /// A String of variable or of fixed length.
    constexpr bool isString() const { return is(TypeCode::String) || is(TypeCode::FixedString); }
    /// A record or either kind of dialog record.
    constexpr bool isRecord() const {
        return is(TypeCode::Record) || is(TypeCode::UserDialog) || is(TypeCode::AppDialog);
    }
    constexpr bool isObject() const {
        return is(TypeCode::NewObject) || is(TypeCode::GenericObject) || is(TypeCode::ClassObject);
    }
    constexpr bool isClassObject() const { return is(TypeCode::ClassObject); }
    /// A parameter for which a script gives no argument.
    constexpr bool isHiddenParameter() const {
        return has(kPutValue | kResultParameter) || is(TypeCode::HiddenConstant) || is(TypeCode::Context) ||
               is(TypeCode::AdtValue) || is(TypeCode::Any);
    }

    constexpr bool operator==(const TypeHandle&) const = default;
};
static_assert(sizeof(TypeHandle) == 4);

/// Whether a variable or member can be of this type, whatever its flags and number: the codes that only parameters,
/// results or the compiler's own slots have are not.
constexpr bool IsValueType(TypeHandle type) {
    switch (type.code()) {
        case TypeCode::String:
        case TypeCode::FixedString:
        case TypeCode::Variant:
        case TypeCode::Integer:
        case TypeCode::Long:
        case TypeCode::Single:
        case TypeCode::Double:
        case TypeCode::Currency:
        case TypeCode::Date:
        case TypeCode::Record:
        case TypeCode::UserDialog:
        case TypeCode::AppDialog:
        case TypeCode::NewObject:
        case TypeCode::Adt:
        case TypeCode::GenericObject:
        case TypeCode::ClassObject: return true;
        default: return false;
    }
}

/// What a Variant holds. The order matters: operators pick the larger of two types.
enum class VarType : uint16_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Missing = 10,  ///< An omitted optional argument.
    Variant = 12,  ///< Never stored: "any type" as an operand or a conversion target.
    Invalid = 0xFFFF,
};

/// Set in a variant's type word when its value is a pointer to the value.
inline constexpr uint16_t kByReference = 0x4000;

constexpr VarType ByReference(VarType type) {
    return static_cast<VarType>(static_cast<uint16_t>(type) | kByReference);
}

/// Integer to Date.
constexpr bool IsNumeric(VarType type) {
    return type >= VarType::Integer && type <= VarType::Date;
}

/// The variant type that holds values of a declared type, or Invalid. Strings have none here, and flags are not
/// looked past, except on the codes below Integer.
constexpr VarType TypeCodeToVarType(TypeHandle type) {
    switch (static_cast<TypeCode>(type.isNumeric() || type.isUserType() ? type.word : type.word & 0xFF)) {
        case TypeCode::None: return VarType::Empty;
        case TypeCode::Variant: return VarType::Variant;
        case TypeCode::Null: return VarType::Null;
        case TypeCode::Truth:
        case TypeCode::Integer: return VarType::Integer;
        case TypeCode::Long: return VarType::Long;
        case TypeCode::Single: return VarType::Single;
        case TypeCode::Double: return VarType::Double;
        case TypeCode::Currency: return VarType::Currency;
        case TypeCode::Date: return VarType::Date;
        case TypeCode::NewObject:
        case TypeCode::ClassObject: return VarType::Object;
        default: return VarType::Invalid;
    }
}

/// The same for a parameter's type: its flags do not count, and String is String.
constexpr VarType ParamTypeToVarType(TypeHandle type) {
    return type.is(TypeCode::String) ? VarType::String : TypeCodeToVarType(type.base());
}

}  // namespace kx
