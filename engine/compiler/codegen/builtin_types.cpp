// The table of the built-in types.
#include "engine/compiler/codegen/builtin_types.h"

#include <array>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/core/instance/instance.h"

namespace kx::compiler {
namespace {

// clang-format off
constexpr ValueOps kTwoBytes{
    Op::GENREF2_W, Op::OP_NOPOP_2_W, {Op::PUSH_LOC2_W, Op::PUSH_MD2_W, Op::PUSH_GLOBAL2_W},
    Op::PUSH_GLOBAL2_MEM_W, Op::PUSH_PARAM2_W, Op::STORE2, Op::POP, Op::PUSHI_0, Op::DEREF2, CopyKind::TwoBytes};
constexpr ValueOps kFourBytes{
    Op::GENREF4_W, Op::OP_NOPOP_4_W, {Op::PUSH_LOC4_W, Op::PUSH_MD4_W, Op::PUSH_GLOBAL4_W},
    Op::PUSH_GLOBAL4_MEM_W, Op::PUSH_PARAM4_W, Op::STORE4, Op::POP4, Op::PUSHZ4, Op::DEREF4, CopyKind::FourBytes};
constexpr ValueOps kEightBytes{
    Op::GENREF8_W, Op::OP_NOPOP_8_W, {Op::PUSH_LOC8_W, Op::PUSH_MD8_W, Op::PUSH_GLOBAL8_W},
    Op::PUSH_GLOBAL8_MEM_W, Op::PUSH_PARAM8_W, Op::STORE8, Op::POP8, Op::PUSHZ8, Op::DEREF8, CopyKind::EightBytes};
// An object's store names its class, and objects are never copied back.
constexpr ValueOps kObject{
    Op::OP_GENREF_TEMP_O_W, Op::OP_NOPOP_O_W, {Op::PUSH4_NEW_LOC_W, Op::PUSH4_NEW_MD_W, Op::PUSH4_NEW_GLOBAL_W},
    Op::PUSH_GLOBAL4_MEM_W, Op::PUSH4_NEW_PARAM_W, Op::STORE_OBJ_W, Op::POP4, Op::PUSHZ4, Op::PUSH4_NEW_DEREF, {}};
// No instruction keeps a Variant without popping it.
constexpr ValueOps kVariant{
    Op::GENREF_V_W, Op::NOP, {Op::PUSH_LOC_V_W, Op::PUSH_MD_V_W, Op::PUSH_GLOBAL_V_W},
    Op::PUSH_GLOBALV_MEM_W, Op::PUSH_PARAMV_W, Op::STORE_V, Op::POP_V, Op::PUSHZ_V, Op::DEREF_V, CopyKind::Variant};
// clang-format on

struct BuiltinType {
    std::string_view name;
    TypeHandle declared;
    const ValueOps* ops = nullptr;
};

/// By variant type.
constexpr std::array<BuiltinType, static_cast<size_t>(VarType::Variant) + 1> kBuiltinTypes{{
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

const BuiltinType& BuiltinTypeOf(VarType type) {
    return kBuiltinTypes[type <= VarType::Variant ? static_cast<size_t>(type) : 0];
}

}  // namespace

const ValueOps* ValueOpsOf(TypeHandle type) {
    return BuiltinTypeOf(VarTypeOf(type)).ops;
}

TypeHandle DeclaredTypeOf(VarType type) {
    return BuiltinTypeOf(type).declared;
}

const std::string& MessageWord(moxParser& parser, TextId word) {
    return parser.instance.texts.get(word);
}

std::string_view TypeDisplayName(moxParser& parser, TypeHandle type) {
    const VarType varType = VarTypeOf(type);
    if (varType == VarType::String) return MessageWord(parser, TextId::StringType);
    if (varType != VarType::Invalid) return BuiltinTypeOf(varType).name;
    switch (type.isArray() ? TypeCode::None : type.code()) {
        case TypeCode::Record: return MessageWord(parser, TextId::RecordType);
        case TypeCode::UserDialog: return MessageWord(parser, TextId::UserDialogType);
        case TypeCode::AppDialog: return MessageWord(parser, TextId::ApplicationDialogType);
        default: return MessageWord(parser, TextId::UnknownType);
    }
}

}  // namespace kx::compiler
