// Writing a by-reference argument back after the call. Nothing is evaluated twice: subscripts, objects and the
// arguments of a property were kept in temporaries when the argument was pushed.
#include "engine/compiler/codegen/copy_back.h"

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/overloads.h"
#include "engine/compiler/codegen/procedure_calls.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/core/instance/services.h"

namespace kx::compiler {
namespace {

bool ReadsVariantsOnly(uint16_t builtin) {
    const std::span<const bool> readers = UpperLayers().builtinsTakingLentText();
    return builtin < readers.size() && readers[builtin];
}

/// The last link that is no field, and the fields behind it.
Links StoragePath(Links links) {
    size_t base = links.size() - 1;
    while (links[base].kind == LinkKind::Field) --base;
    return links.subspan(base);
}

bool NeedsTemporary(TypeHandle element, const ExpressionNode& argument) {
    const TypeHandle parameter = argument.parameterType;
    if (element.is(TypeCode::FixedString)) return true;
    if (element == TypeCode::Variant) return !parameter.is(TypeCode::Variant) && !parameter.is(TypeCode::Unconverted);
    return parameter.is(TypeCode::Variant) || (element == TypeCode::String && argument.lateBoundArgument);
}

ParserValue PushPassedValue(moxParser& parser, const PassedArgument& passed) {
    ParserValue value = MakeCodeValue(passed.type, EmitPushTempValue(parser, passed.type, passed.temporary));
    value.temporary = passed.temporary;
    return value;
}

void EmitCopyInstruction(moxParser& parser, int levels, CopyKind kind, int offset, int length) {
    parser.code.emit(Op::OP_COPYBK_W);
    parser.code.emitBytePair(static_cast<uint8_t>(levels), static_cast<uint8_t>(kind));
    parser.code.emitWord(offset);
    parser.code.emitWord(length);
}

/// Stores the passed value into the element that `path` leads to.
void CopyIntoStorage(moxParser& parser, Links path, const PassedArgument& passed) {
    const TypeHandle element = path.back().type;
    // Without a temporary, the element is a String that a late-bound member got in its automation form.
    CopyKind kind = CopyKind::RestoreString;
    if (passed.temporary != kNoTemporary) {
        ParserValue value = PushPassedValue(parser, passed);
        EmitValueAs(parser, value, element.isString() ? TypeCode::String : element);
        const ValueOps* ops = ValueOpsOf(element);
        kind = ops != nullptr ? ops->copyKind : element == TypeCode::String ? CopyKind::String : CopyKind::FixedString;
    }

    // The element is found by its index, since the callee may have given the array another block.
    int levels = 0;
    int offset = 0;
    for (auto link = path.rbegin(); link != path.rend(); ++link) {
        if (link->hasSubscripts()) {
            EmitPushInteger(parser, offset);
            EmitPushTempValue(parser, TypeCode::Integer, link->temporary);
            ++levels;
            offset = 0;
        }
        offset += link->offset;
    }

    const Link& base = path.front();
    if (base.kind == LinkKind::Variable) {
        EmitPushSymbolAddress(parser, static_cast<const moxVarSymbol&>(*base.node->symbol));
    } else {
        EmitPushTempAddress(parser, base.type, base.temporary);
    }
    EmitCopyInstruction(parser, levels, kind, offset, element.number);
}

void WriteDataTypeMember(moxParser& parser, const Link& member) {
    EmitPushTempAddress(parser, member.type, member.temporary);
    EmitPushInteger(parser, static_cast<const moxTypeSymbol&>(*member.node->symbol).offset);
    EmitPushTempValue(parser, TypeCode::Long, member.ownerTemporary);
    EmitDataTypeCall(parser, member.ownerType, moxAdtProcSymbol::kWriteMember);
}

void WriteProperty(moxParser& parser, const Link& property, PassedArgument passed) {
    if (passed.temporary == kNoTemporary) passed.temporary = property.temporary;

    MemberNode put = *property.node;
    put.record = FindExactSignature(parser, property.ownerType, put);
    put.assignedValue = MakeExpressionNode(parser, PushPassedValue(parser, passed));
    put.suffixType = TypeCode::NoValue;
    Link write = property;
    write.node = &put;

    const TypeHandle status = put.record->resultType;
    EmitResultSlot(parser, status);
    if (!EmitProcedureCall(parser, write, CallPass::Second)) return;
    EmitPushTempValue(parser, TypeCode::Long, property.ownerTemporary);
    EmitCallInstruction(parser, write);
    EmitPopResultSlot(parser, status);
}

void WriteLateBoundMember(moxParser& parser, const Link& member, const PassedArgument& passed) {
    ParserValue value = PushPassedValue(parser, passed);
    EmitValueAs(parser, value, TypeCode::Variant);
    parser.code.emit(Op::DYNBIND_COPYBACK, member.temporary);
    NoteReleaseEntry(parser);
}

}  // namespace

bool MarkCopyBack(moxParser& parser, Links links, const ExpressionNode& argument) {
    const Link& last = links.back();
    const TypeHandle parameter = argument.parameterType;
    if (parameter.isArray() || parameter.is(TypeCode::Adt) || parameter.isObject()) return false;
    if (last.type.isArray() || last.type.is(TypeCode::Adt) || last.type.isObject()) return false;

    const Links path = StoragePath(links);
    // A builtin only reads its argument. Writing it back must not leave a Variant converted, or set a property.
    const bool toBuiltin = argument.callee != nullptr && argument.callee->isBuiltin();
    if (toBuiltin && (last.type == TypeCode::Variant || path.front().kind != LinkKind::Variable)) return false;
    // One that reads a Variant argument only while it runs leaves it as it was: writing it back would copy the text
    // once more, at a cost that grows with its length.
    if (toBuiltin && parameter.is(TypeCode::Variant) && ReadsVariantsOnly(argument.callee->routineNumber)) return false;

    bool copies = true;
    switch (path.front().kind) {
        case LinkKind::Variable: copies = NeedsTemporary(last.type, argument); break;
        case LinkKind::Call:
            copies = last.ownerType.isObject() && FindExactSignature(parser, last.ownerType, *last.node) != nullptr;
            break;
        default: break;
    }
    for (Link& link : path) link.copiedBack = copies;
    return copies;
}

void EmitCopyBack(moxParser& parser, Links links, PassedArgument passed) {
    const Links path = StoragePath(links);
    const Link& base = path.front();
    if (base.kind == LinkKind::LateBound) return WriteLateBoundMember(parser, base, passed);

    const bool restoresString = passed.toLateBoundMember && path.back().type == TypeCode::String;
    if (restoresString || (base.kind != LinkKind::Call && passed.temporary != kNoTemporary)) {
        CopyIntoStorage(parser, path, passed);
    }
    if (base.kind == LinkKind::Call) WriteProperty(parser, base, passed);
    if (base.kind == LinkKind::DataTypeMember) WriteDataTypeMember(parser, base);
}

}  // namespace kx::compiler
