// The types that a Variant can hold, with their names and the instructions that move a value of each.
#pragma once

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

/// Null for strings, arrays, records and data types.
const ValueOps* ValueOpsOf(TypeHandle type);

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
TypeHandle DeclaredTypeOf(VarType type);

/// One of the words that go into messages, as the host wants it.
const std::string& MessageWord(moxParser& parser, TextId word);
std::string_view TypeDisplayName(moxParser& parser, TypeHandle type);

}  // namespace kx::compiler
