// The code of For ... Next. The frame keeps the counter's address, the limit and the step of each loop, so that all
// three are evaluated once.
#include "engine/compiler/codegen/for_loops.h"

#include <algorithm>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/peephole.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/compiler/output/variable_entries.h"
#include "engine/core/symbols/name_resolution.h"

namespace kx::compiler {
namespace {

struct LoopOpcodes {
    TypeHandle counterType;
    Op enter;
    Op next;
};

constexpr LoopOpcodes ForOpcodeTable[] = {
    {TypeCode::Integer, Op::FOR_ENTER_I, Op::FOR_NEXT_I}, {TypeCode::Long, Op::FOR_ENTER_L, Op::FOR_NEXT_L},
    {TypeCode::Single, Op::FOR_ENTER_F, Op::FOR_NEXT_F},  {TypeCode::Double, Op::FOR_ENTER_D, Op::FOR_NEXT_D},
    {TypeCode::Date, Op::FOR_ENTER_D, Op::FOR_NEXT_D},    {TypeCode::Currency, Op::FOR_ENTER_C, Op::FOR_NEXT_C},
    {TypeCode::Variant, Op::FOR_ENTER_V, Op::FOR_NEXT_V},
};

/// Null for a type that cannot count.
const LoopOpcodes* OpcodesFor(TypeHandle type) {
    for (const LoopOpcodes& row : ForOpcodeTable) {
        if (row.counterType == type) return &row;
    }
    return nullptr;
}

}  // namespace

bool CheckForVariable(moxParser& parser, std::string_view name, TypeHandle suffixType) {
    moxSymbol* symbol = FindProcSymbol(parser.instance, name);
    if (symbol == nullptr) symbol = DeclareImplicitVariable(parser, name, suffixType);
    auto* counter = symbol != nullptr ? symbol->as<moxVarSymbol>() : nullptr;
    if (counter == nullptr || counter->kind == SymbolKind::ExternalRoutine || OpcodesFor(counter->type) == nullptr) {
        parser.diagnostics.report(Error::InvalidForVariable, name);
        return false;
    }

    const auto hasThisCounter = [counter](const ForRecord& loop) { return loop.counter == counter; };
    if (std::any_of(parser.loops.begin(), parser.loops.end(), hasThisCounter)) {
        parser.diagnostics.report(Error::ForVariableReused);
    }
    ForRecord& loop = parser.loops.emplace_back(ForRecord{.counter = counter});
    if (counter->kind == SymbolKind::Constant) {
        // The loop stays open, so that its Next is no second error.
        parser.diagnostics.report(Error::InvalidForVariable, name);
        return true;
    }

    MarkSymbolUsed(parser, *counter);
    AssignSymbolStorage(parser, *counter);
    loop.addressSlot = DeclareHiddenSlot(parser, TypeCode::Long);
    EmitPushAddress(parser, SymbolScope::Local, TypeCode::Long, loop.addressSlot);
    parser.code.emit(Op::CLEARA);
    EmitPushSymbolAddress(parser, *counter);
    return true;
}

TypeHandle CurrentForType(const moxParser& parser) {
    return parser.loops.empty() ? TypeCode::Variant : parser.loops.back().counter->type;
}

void EmitForEnter(moxParser& parser) {
    if (parser.loops.empty()) return;
    ForRecord& loop = parser.loops.back();
    const TypeHandle type = loop.counter->type;
    loop.exitLabel = NewGeneratedLabel(parser);
    loop.stepSlot = DeclareHiddenSlot(parser, type);
    loop.limitSlot = DeclareHiddenSlot(parser, type);

    RunPeephole(parser);
    parser.code.emit(OpcodesFor(type)->enter, loop.stepSlot, loop.limitSlot, StorageClassByte(*loop.counter));
    loop.exitOperand = parser.code.emitWord(0);
    loop.bodyStart = parser.code.position();
}

void CompileNext(moxParser& parser, std::string_view name) {
    if (parser.loops.empty()) return parser.diagnostics.report(Error::NextWithoutFor);
    const ForRecord loop = parser.loops.back();
    parser.loops.pop_back();
    if (!name.empty() && FindProcSymbol(parser.instance, name) != loop.counter) {
        parser.diagnostics.report(Error::NextDoesNotMatchFor, name, loop.counter->name());
    }

    RunPeephole(parser);
    CodeBuffer& code = parser.code;
    code.emit(OpcodesFor(loop.counter->type)->next, loop.addressSlot, loop.stepSlot, loop.limitSlot,
              StorageClassByte(*loop.counter));
    PatchJump(parser, code.emitWord(0), loop.bodyStart);
    PatchJump(parser, loop.exitOperand, code.position());
    DefineGeneratedLabel(parser, loop.exitLabel, code.position());
}

GeneratedLabel CurrentForLabel(const moxParser& parser) {
    return parser.loops.empty() ? kNoLabel : parser.loops.back().exitLabel;
}

void CheckForBlock(moxParser& parser, GeneratedLabel noted) {
    if (CurrentForLabel(parser) != noted) parser.diagnostics.report(Error::NextInOtherBlock);
}

void CloseOpenLoops(moxParser& parser) {
    for (; !parser.loops.empty(); parser.loops.pop_back()) {
        parser.diagnostics.report(Error::ForWithoutNext, parser.loops.back().counter->name());
    }
}

}  // namespace kx::compiler
