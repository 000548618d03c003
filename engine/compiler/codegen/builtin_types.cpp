// The names of the built-in types, as messages show them.
#include "engine/compiler/codegen/builtin_types.h"

#include "engine/compiler/codegen/compile_context.h"
#include "engine/core/instance/instance.h"

namespace kx::compiler {

// Finds the words for types in messages: some come from the instance's texts, the others from the
// names in kBuiltinTypes.
const std::string& MessageWord(moxParser& parser, TextId word) {
    return parser.instance.texts.get(word);
}

std::string_view TypeDisplayName(moxParser& parser, TypeHandle type) {
    const VarType varType = VarTypeOf(type);
    // Tested before the table, whose own name for strings would otherwise be used. Fixed-length
    // strings get this word too.
    if (varType == VarType::String) return MessageWord(parser, TextId::StringType);
    if (varType != VarType::Invalid) return BuiltinTypeOf(varType).name;
    // Arrays are given code None, so an array of records is shown as unknown, not as a record.
    switch (type.isArray() ? TypeCode::None : type.code()) {
        case TypeCode::Record: return MessageWord(parser, TextId::RecordType);
        case TypeCode::UserDialog: return MessageWord(parser, TextId::UserDialogType);
        case TypeCode::AppDialog: return MessageWord(parser, TextId::ApplicationDialogType);
        default: return MessageWord(parser, TextId::UnknownType);
    }
}

}  // namespace kx::compiler
