// Calls as statements and declarations use them: of a builtin, of a routine with a fixed signature, of a reference.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/symbols/builtin_ids.h"

namespace kx::compiler {

/// What a procedure is, which decides its call instruction and what messages call it.
enum class ProcedureKind {
    Script = 1,
    Builtin = 2,
    Native = 3,
    OtherScript = 4,
    DataTypeMember = 7,
    Method = 8,
    ObjectModuleMethod = 9,
};
ProcedureKind ProcedureKindCode(const ProcRecord& record);

/// The index of a script procedure in the module's procedure or external-declaration table, entered on first use.
int BindProcedureSlot(moxParser& parser, const moxSymbol& procedure, ProcRecord& record);

/// Calls a builtin with `arguments` in their declared order, and gives its result, which is left on the stack.
ParserValue CompileBuiltinCall(moxParser& parser, BuiltinId builtin, std::initializer_list<ExpressionNode*> arguments);
/// Emits the call instruction alone: the arguments and the context have been pushed.
void EmitBuiltinCall(moxParser& parser, BuiltinId builtin);

/// Calls a native routine whose arguments have been pushed; `argumentCodes` describe them in parameter order.
void EmitCallSignature(moxParser& parser, std::string_view entryName, ProcRecord& record,
                       std::span<const uint8_t> argumentCodes);

/// Makes the arguments of a call written without Call those of the reference's last member. False after an error.
bool MergeCallArguments(moxParser& parser, ParserValue& reference, ListNode* arguments);
/// Compiles an unresolved reference as a call statement.
void CompileCallStatement(moxParser& parser, ParserValue reference);

}  // namespace kx::compiler
