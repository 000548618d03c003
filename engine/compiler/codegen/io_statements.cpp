// Print, Write, Input and Erase, and the mode word of Open. Each item is a call of the builtin for its type.
#include "engine/compiler/codegen/io_statements.h"

#include <algorithm>
#include <array>

#include "engine/compiler/codegen/assignment.h"
#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/calls.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/reference_links.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/variable_access.h"

namespace kx::compiler {
namespace {

constexpr int16_t kEmitChannel = -1;

struct ItemBuiltins {
    VarType type;
    BuiltinId print;
    BuiltinId write;
    BuiltinId input;
};

constexpr std::array<ItemBuiltins, 7> kItemBuiltins{{
    {VarType::String, BuiltinId::PrintString, BuiltinId::WriteString, BuiltinId::InputString},
    {VarType::Variant, BuiltinId::PrintVariant, BuiltinId::WriteVariant, BuiltinId::InputVariant},
    {VarType::Integer, BuiltinId::PrintInteger, BuiltinId::WriteInteger, BuiltinId::InputInteger},
    {VarType::Long, BuiltinId::PrintLong, BuiltinId::WriteLong, BuiltinId::InputLong},
    {VarType::Single, BuiltinId::PrintSingle, BuiltinId::WriteSingle, BuiltinId::InputSingle},
    {VarType::Double, BuiltinId::PrintDouble, BuiltinId::WriteDouble, BuiltinId::InputDouble},
    {VarType::Currency, BuiltinId::PrintCurrency, BuiltinId::WriteCurrency, BuiltinId::InputCurrency},
}};

const ItemBuiltins* BuiltinsFor(TypeHandle type) {
    const auto found = std::find_if(kItemBuiltins.begin(), kItemBuiltins.end(),
                                    [wanted = VarTypeOf(type)](const ItemBuiltins& row) { return row.type == wanted; });
    return found != kItemBuiltins.end() ? &*found : nullptr;
}

/// Reads one item into the variable whose address is on the stack.
void CompileInputItem(moxParser& parser, TypeHandle type, InputForm form) {
    const ItemBuiltins* builtins = BuiltinsFor(type);
    if (builtins == nullptr || (form == InputForm::Line && type != TypeCode::String)) {
        return parser.diagnostics.report(Error::InputTypeMismatch);
    }
    parser.code.emit(Op::PUSH_CONTEXT);
    EmitBuiltinCall(parser, form == InputForm::Line ? BuiltinId::LineInput : builtins->input);
}

}  // namespace

void BeginOutput(moxParser& parser, ExpressionNode* channel) {
    if (channel != nullptr) {
        CompileBuiltinCall(parser, BuiltinId::OutputInit, {channel});
    } else {
        CompileBuiltinCall(parser, BuiltinId::ScreenOutputInit, {});
    }
}

void BeginEmitOutput(moxParser& parser) {
    BeginOutput(parser, MakeIntegerNode(parser, kEmitChannel));
}

void CompilePrintItem(moxParser& parser, ExpressionNode* item, PrintSeparator separator) {
    ExpressionNode* separatorCode = MakeIntegerNode(parser, static_cast<int16_t>(separator));
    if (item == nullptr) {
        CompileBuiltinCall(parser, BuiltinId::PrintDelimiter, {separatorCode});
        return;
    }
    const TypeHandle type = DeclaredTypeOf(item->value);
    const ItemBuiltins* builtins = BuiltinsFor(type == TypeCode::Date ? TypeCode::Variant : type);
    if (builtins == nullptr) return parser.diagnostics.report(Error::PrintTypeMismatch);
    CompileBuiltinCall(parser, builtins->print, {item, separatorCode});
}

void CompileWriteItem(moxParser& parser, ExpressionNode* item) {
    const ItemBuiltins* builtins = BuiltinsFor(DeclaredTypeOf(item->value));
    if (builtins == nullptr) return parser.diagnostics.report(Error::WriteTypeMismatch);
    CompileBuiltinCall(parser, builtins->write, {item});
}

void EndOutput(moxParser& parser, int16_t endFlags) {
    if (endFlags != 0) {
        CompileBuiltinCall(parser, BuiltinId::OutputTermFlags, {MakeIntegerNode(parser, endFlags)});
    } else {
        CompileBuiltinCall(parser, BuiltinId::OutputTerm, {});
    }
}

void CompileInputStatement(moxParser& parser, ParserValue target, InputForm form) {
    const TypeHandle untyped = form == InputForm::Line ? TypeCode::String : TypeCode::Variant;
    if (Failed(CompileMemberAccess(parser, target, kStoreAccess, untyped))) return;
    const SymbolKind first = target.chain->symbol->kind;
    if ((first != SymbolKind::Variable && first != SymbolKind::Parameter) || target.type.isArray()) {
        return parser.diagnostics.report(Error::InputSyntax);
    }

    Link spare;
    const Links links = BuildReferenceLinks(parser, target.chain, spare);
    if (links.back().isStorage() && !target.type.is(TypeCode::FixedString)) {
        if (EmitReferenceChain(parser, links, target)) CompileInputItem(parser, target.type, form);
        return;
    }

    // Anything else is read into a temporary and then assigned.
    const TypeHandle type = target.flags.lateBound ? untyped : target.type.isString() ? TypeCode::String : target.type;
    const int temporary = AllocTemporary(parser, type);
    EmitPushTempAddress(parser, type, temporary);
    CompileInputItem(parser, type, form);
    const ParserValue item = MakeCodeValue(type, EmitPushTempValue(parser, type, temporary));
    CompileAssignment(parser, target, *MakeExpressionNode(parser, item));
}

void CompileErase(moxParser& parser, ParserValue array) {
    if (!array.flags.reference) return parser.diagnostics.reportFirst(Error::Syntax);
    if (!array.type.isArray()) return parser.diagnostics.report(Error::NotAnArray, array.chain->name);
    CompileReferenceAddress(parser, array);
    parser.code.emit(Op::ERASE);
}

int16_t NormalizeOpenAccess(moxParser& parser, int mode) {
    using namespace open_mode;
    const int fileMode = mode & kFileModeMask;
    const int access = mode & kAccessMask;
    const bool contradicts = (fileMode == kInput && (access & kWrite) != 0) ||
                             (fileMode == kOutput && (access & kRead) != 0) || (fileMode == kAppend && access == kRead);
    if (contradicts) parser.diagnostics.report(Error::Syntax);

    if (access == 0 && fileMode == kInput) mode |= kRead;
    if (access == 0 && (fileMode == kOutput || fileMode == kAppend)) mode |= kWrite;
    return static_cast<int16_t>(mode);
}

}  // namespace kx::compiler
