// The types that a Variant can hold, with their names and the instructions that move a value of each.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/modules/opcodes.h"
#include "engine/core/values/errors.h"
#include "engine/core/values/type_handle.h"

namespace kx::compiler {

class moxParser;

/// One operation on the three kinds of storage.
struct StorageOps {
    Op local;
    Op module;
    Op global;
};

/// What OP_COPYBK stores into an element.
enum class CopyKind : uint8_t { Variant, FixedString, String, TwoBytes, FourBytes, EightBytes, RestoreString };

/// The instructions for a type whose values travel on the stack themselves, not as addresses.
struct ValueOps {
    Op reference;  ///< Into a temporary, whose address it pushes.
    Op keep;       ///< Into a temporary, without popping.
    StorageOps push;
    Op pushGlobalMember;
    Op pushParameter;
    Op store;
    Op pop;
    Op pushZero;
    Op dereference;
    CopyKind copyKind;
};

// clang-format off
inline constexpr ValueOps kTwoBytes{
    Op::GENREF2_W, Op::OP_NOPOP_2_W, {Op::PUSH_LOC2_W, Op::PUSH_MD2_W, Op::PUSH_GLOBAL2_W},
    Op::PUSH_GLOBAL2_MEM_W, Op::PUSH_PARAM2_W, Op::STORE2, Op::POP, Op::PUSHI_0, Op::DEREF2, CopyKind::TwoBytes};
inline constexpr ValueOps kFourBytes{
    Op::GENREF4_W, Op::OP_NOPOP_4_W, {Op::PUSH_LOC4_W, Op::PUSH_MD4_W, Op::PUSH_GLOBAL4_W},
    Op::PUSH_GLOBAL4_MEM_W, Op::PUSH_PARAM4_W, Op::STORE4, Op::POP4, Op::PUSHZ4, Op::DEREF4, CopyKind::FourBytes};
inline constexpr ValueOps kEightBytes{
    Op::GENREF8_W, Op::OP_NOPOP_8_W, {Op::PUSH_LOC8_W, Op::PUSH_MD8_W, Op::PUSH_GLOBAL8_W},
    Op::PUSH_GLOBAL8_MEM_W, Op::PUSH_PARAM8_W, Op::STORE8, Op::POP8, Op::PUSHZ8, Op::DEREF8, CopyKind::EightBytes};
// An object's store names its class, and objects are never copied back.
inline constexpr ValueOps kObject{
    Op::OP_GENREF_TEMP_O_W, Op::OP_NOPOP_O_W, {Op::PUSH4_NEW_LOC_W, Op::PUSH4_NEW_MD_W, Op::PUSH4_NEW_GLOBAL_W},
    Op::PUSH_GLOBAL4_MEM_W, Op::PUSH4_NEW_PARAM_W, Op::STORE_OBJ_W, Op::POP4, Op::PUSHZ4, Op::PUSH4_NEW_DEREF, {}};
// No instruction keeps a Variant without popping it.
inline constexpr ValueOps kVariant{
    Op::GENREF_V_W, Op::NOP, {Op::PUSH_LOC_V_W, Op::PUSH_MD_V_W, Op::PUSH_GLOBAL_V_W},
    Op::PUSH_GLOBALV_MEM_W, Op::PUSH_PARAMV_W, Op::STORE_V, Op::POP_V, Op::PUSHZ_V, Op::DEREF_V, CopyKind::Variant};
// clang-format on

struct BuiltinType {
    std::string_view name;
    TypeHandle declared;
    const ValueOps* ops = nullptr;
};

/// By variant type. The compiler asks it for nearly every value, so it is here to be inlined.
inline constexpr std::array<BuiltinType, static_cast<size_t>(VarType::Variant) + 1> kBuiltinTypes{{
    {"empty", TypeCode::None},
    {"null", TypeCode::Null},
    {"integer", TypeCode::Integer, &kTwoBytes},
    {"long", TypeCode::Long, &kFourBytes},
    {"single", TypeCode::Single, &kFourBytes},
    {"double", TypeCode::Double, &kEightBytes},
    {"currency", TypeCode::Currency, &kEightBytes},
    {"date", TypeCode::Date, &kEightBytes},
    {"string", TypeCode::String},
    {"object", TypeCode::ClassObject, &kObject},
    {"missing", kMissingArgumentType},
    {},
    {"variant", TypeCode::Variant, &kVariant},
}};

constexpr const BuiltinType& BuiltinTypeOf(VarType type) {
    return kBuiltinTypes[type <= VarType::Variant ? static_cast<size_t>(type) : 0];
}

/// The variant type that can hold a value of a declared type; `Invalid` for arrays, records and data types.
constexpr VarType VarTypeOf(TypeHandle type) {
    if (type.isArray()) return VarType::Invalid;
    switch (type.code()) {
        case TypeCode::NewObject:
        case TypeCode::GenericObject:
        case TypeCode::ClassObject: return VarType::Object;
        case TypeCode::String:
        case TypeCode::FixedString: return VarType::String;
        case TypeCode::None: return type == kMissingArgumentType ? VarType::Missing : VarType::Empty;
        default: return TypeCodeToVarType(type.base());
    }
}

/// Null for strings, arrays, records and data types.
constexpr const ValueOps* ValueOpsOf(TypeHandle type) {
    return BuiltinTypeOf(VarTypeOf(type)).ops;
}

constexpr TypeHandle DeclaredTypeOf(VarType type) {
    return BuiltinTypeOf(type).declared;
}

/// One of the words that go into messages, as the host wants it.
const std::string& MessageWord(moxParser& parser, TextId word);
std::string_view TypeDisplayName(moxParser& parser, TypeHandle type);

}  // namespace kx::compiler
