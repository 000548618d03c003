// Emits jumps and resolves them against labels. A displacement counts from the end of its own word.
#include "engine/compiler/codegen/labels.h"

#include <algorithm>
#include <memory>

#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/peephole.h"

namespace kx::compiler {
namespace {

using Label = LabelTable::Label;

/// Null for a number that the procedure never had, which error recovery can leave behind.
Label* LabelNumbered(LabelTable& table, GeneratedLabel number) {
    const auto index = static_cast<size_t>(number - 1);
    return index < table.labels.size() ? &table.labels[index] : nullptr;
}

Label& LabelNamed(moxParser& parser, std::string_view name) {
    moxSymbolTable& table = parser.names.labels;
    auto* symbol = static_cast<moxLabelSymbol*>(table.find(name));
    if (symbol == nullptr) {
        symbol = &table.insert(std::make_unique<moxLabelSymbol>(parser.instance, /*permanent=*/false, name));
        symbol->number = NewGeneratedLabel(parser);
    }
    return *LabelNumbered(parser.labels, symbol->number);
}

bool IsAwaited(const Label& label) {
    return label.firstFixup != LabelTable::kNoFixup;
}

void Resolve(moxParser& parser, CodePosition displacement, Label& label) {
    if (displacement == kNoPosition) return;
    if (label.position != kNoPosition) return PatchJump(parser, displacement, label.position);
    auto& fixups = parser.labels.fixups;
    fixups.push_back({displacement, label.firstFixup});
    label.firstFixup = static_cast<int32_t>(fixups.size() - 1);
}

void Define(moxParser& parser, Label& label, CodePosition position) {
    label.position = position;
    while (IsAwaited(label)) {
        const LabelTable::LabelFixup fixup = parser.labels.fixups[static_cast<size_t>(label.firstFixup)];
        PatchJump(parser, fixup.displacement, position);
        label.firstFixup = fixup.next;
    }
}

}  // namespace

CodePosition EmitJump(moxParser& parser, CodePosition target, Op opcode, ParserValue* condition) {
    if (condition != nullptr) CoerceValue(parser, *condition, TypeCode::Truth, Coercion::Condition);
    RunPeephole(parser);
    if (condition != nullptr && condition->flags.constant) {
        const bool isTrue = condition->constant.value.integer != 0;
        if (isTrue != (opcode == Op::JUMPIF_TRUE_W)) return kNoPosition;
        opcode = Op::JUMP_W;
    }
    parser.code.emit(opcode);
    const CodePosition displacement = parser.code.emitWord(0);
    if (target != kNoPosition) PatchJump(parser, displacement, target);
    return displacement;
}

void PatchJump(moxParser& parser, CodePosition displacement, CodePosition target) {
    parser.code.patchWord(displacement, target - (displacement + 2));
}

void EmitJumpToLabel(moxParser& parser, std::string_view name) {
    ResolveJumpToLabel(parser, EmitJump(parser, kNoPosition), name);
}

void ResolveJumpToLabel(moxParser& parser, CodePosition displacement, std::string_view name) {
    Resolve(parser, displacement, LabelNamed(parser, name));
}

void DefineLabel(moxParser& parser, std::string_view name, CodePosition position) {
    Label& label = LabelNamed(parser, name);
    if (label.position != kNoPosition) return parser.diagnostics.report(Error::LabelRedefined, name);
    Define(parser, label, position);
}

GeneratedLabel NewGeneratedLabel(moxParser& parser) {
    parser.labels.labels.emplace_back();
    return static_cast<GeneratedLabel>(parser.labels.labels.size());
}

void EmitJumpToGeneratedLabel(moxParser& parser, GeneratedLabel label, Op opcode, ParserValue* condition) {
    const CodePosition displacement = EmitJump(parser, kNoPosition, opcode, condition);
    if (Label* target = LabelNumbered(parser.labels, label)) Resolve(parser, displacement, *target);
}

void DefineGeneratedLabel(moxParser& parser, GeneratedLabel label, CodePosition position) {
    if (Label* target = LabelNumbered(parser.labels, label)) Define(parser, *target, position);
}

void CheckLabelsDefined(moxParser& parser) {
    for (moxSymbol& symbol : parser.names.labels) {
        const Label& label = *LabelNumbered(parser.labels, static_cast<moxLabelSymbol&>(symbol).number);
        if (IsAwaited(label)) parser.diagnostics.report(Error::MissingLabel, symbol.name());
    }
    // A generated label is missing when its block was left open, which has normally been reported in better words.
    const std::vector<Label>& labels = parser.labels.labels;
    if (parser.diagnostics.errorCount() == 0 && std::any_of(labels.begin(), labels.end(), IsAwaited)) {
        parser.diagnostics.report(Error::MissingLabel, "$");
    }
}

void ResetGeneratedLabels(moxParser& parser) {
    parser.labels.labels.clear();
    parser.labels.fixups.clear();
    parser.names.labels.clear();
}

}  // namespace kx::compiler
