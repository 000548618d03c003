// The code of a resolved reference, link by link.
#include "engine/compiler/codegen/reference_links.h"

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/late_bound_calls.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/procedure_calls.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/compiler/output/procedure_entries.h"
#include "engine/compiler/output/type_descriptors.h"

namespace kx::compiler {
namespace {

moxVarSymbol& VariableOf(const Link& link) {
    return static_cast<moxVarSymbol&>(*link.node->symbol);
}

const moxTypeSymbol& MemberOf(const Link& link) {
    return static_cast<const moxTypeSymbol&>(*link.node->symbol);
}

LinkKind KindOf(const MemberNode& node, TypeHandle ownerType) {
    if (node.lateBound) return LinkKind::LateBound;
    if (node.record != nullptr) return LinkKind::Call;
    if (ownerType.is(TypeCode::Adt)) return LinkKind::DataTypeMember;
    return node.symbol->kind == SymbolKind::RecordField ? LinkKind::Field : LinkKind::Variable;
}

Link LinkOf(MemberNode& node, TypeHandle ownerType) {
    Link link{.kind = KindOf(node, ownerType), .node = &node, .type = ElementType(node), .ownerType = ownerType};
    if (link.kind == LinkKind::Field) link.offset = MemberOf(link).offset;
    return link;
}

/// Makes a field part of the record's own link, where both have a fixed place.
bool FoldRecordFieldOffsets(Link& record, const Link& field) {
    if (field.kind != LinkKind::Field || field.hasSubscripts()) return false;
    if (!record.isStorage() || record.hasSubscripts()) return false;
    record.offset += field.offset;
    record.type = field.type;
    return true;
}

/// Whether only the running code knows how many dimensions the array has.
bool HasDynamicShape(const Link& link) {
    const moxSymbol& array = *link.node->symbol;
    return array.type.isDynamicArray() || array.kind != SymbolKind::Variable;
}

/// Pushes the subscripts. The first use of a dynamic array fixes their number.
bool CheckSubscriptCount(moxParser& parser, Link& link) {
    MemberNode& node = *link.node;
    const int count = ListLength(node.arguments);
    bool isRight = static_cast<size_t>(count) <= kMaxDimensions;
    if (isRight && link.kind == LinkKind::Variable) {
        uint8_t& dimensions = VariableOf(link).dimensions.count;
        if (dimensions == 0 && HasDynamicShape(link)) dimensions = static_cast<uint8_t>(count);
        isRight = count == dimensions;
    }
    if (!isRight) {
        parser.diagnostics.report(Error::WrongSubscriptCount, node.name);
        return false;
    }

    node.arguments = ReverseList(node.arguments);
    for (ListNode* subscript = node.arguments; subscript != nullptr; subscript = subscript->next) {
        EmitNodeAs(parser, *subscript->value, TypeCode::Integer);
    }
    return true;
}

void EmitArrayIndex(moxParser& parser, Link& link) {
    if (HasDynamicShape(link)) {
        parser.code.emit(link.copiedBack ? Op::DYNARRAY_INDEX_SAVE_W : Op::DYNARRAY_INDEX,
                         ListLength(link.node->arguments));
    } else {
        parser.code.emit(link.copiedBack ? Op::ARRAY_INDEX_SAVE_W : Op::ARRAY_INDEX);
    }
    if (link.copiedBack) {
        link.temporary = AllocTemporary(parser, TypeCode::Integer);
        parser.code.emitWord(link.temporary);
    }
}

bool EmitChainArguments(moxParser& parser, Link& link) {
    switch (link.kind) {
        case LinkKind::Variable:
        case LinkKind::Field: return !link.hasSubscripts() || CheckSubscriptCount(parser, link);
        case LinkKind::Call:
            link.temporary = EmitResultSlot(parser, link.node->record->resultType);
            return EmitProcedureCall(parser, link);
        case LinkKind::DataTypeMember:
            // The address of an assigned value is on the stack already.
            if (link.node->assignedValue == nullptr) {
                link.temporary = AllocTemporary(parser, link.type);
                EmitResultTemporary(parser, link.type, link.temporary);
            }
            EmitPushInteger(parser, MemberOf(link).offset);
            return true;
        case LinkKind::LateBound: return true;
    }
    return false;
}

/// Turns what the previous link left into the object or instance whose member `link` is.
void EmitOwner(moxParser& parser, Link& link, OnStack owner) {
    if (link.ownerType.isObject() && owner == OnStack::Address) EmitDeref(parser, link.ownerType, NullCheck::Refuse);

    if (link.copiedBack && link.kind != LinkKind::LateBound) {
        const TypeHandle kept = link.ownerType.isObject() ? link.ownerType : TypeCode::Long;
        link.ownerTemporary = AllocTemporary(parser, kept);
        parser.code.emit(ValueOpsOf(kept)->keep, link.ownerTemporary);
    }
    if (link.kind == LinkKind::Call && link.ownerType.is(TypeCode::Adt)) {
        const auto& parameters = link.node->record->argumentTypes;
        const bool takesInstance = !parameters.empty() && parameters.front().is(TypeCode::AdtValue);
        if (!takesInstance) EmitPop(parser, link.ownerType);
    }
}

/// A data type's value travels as the address of its handle. A result that is declared by value is the handle, and its
/// slot is that address; any other result is such an address itself.
void EmitDataTypeResult(moxParser& parser, const ProcRecord& record) {
    if (!record.resultType.isByValue()) EmitDeref(parser, TypeCode::Long);
    if (!record.has(proc_flag::kReturnsNewValue)) return;

    auto& dataType = static_cast<moxAdtProcSymbol&>(*NamedType(parser, record.resultType));
    EmitTypeDescriptor(parser, dataType);
    parser.code.emit(Op::OP_TRASH_ADT_W, AdtImportIndex(parser, dataType, moxAdtProcSymbol::kLifetime));
    NoteReleaseEntry(parser);
}

OnStack FinishCall(moxParser& parser, Link& link, NullCheck nullCheck) {
    const ProcRecord& record = *link.node->record;
    const TypeHandle result = record.resultType;
    EmitCallInstruction(parser, link);
    if (result.isObject()) {
        EmitDeref(parser, result, nullCheck);
        // A script hands its reference over; the marshaller looks after those of native routines.
        if (convention::IsInternal(record.convention) && !record.isBuiltin()) {
            parser.code.emit(Op::DECME_W, result.number);
            NoteReleaseEntry(parser);
        }
    } else if (result.is(TypeCode::Adt)) {
        EmitDataTypeResult(parser, record);
    }
    EndCall(parser, link);
    return result.isObject() || result.isNumeric() ? OnStack::Value : OnStack::Address;
}

OnStack ReadDataTypeMember(moxParser& parser, const Link& link) {
    EmitDataTypeCall(parser, link.ownerType, moxAdtProcSymbol::kReadMember);
    if (link.type.is(TypeCode::Adt) && !MemberOf(link).type.isByValue()) {
        EmitPushTempValue(parser, TypeCode::Long, link.temporary);
    } else {
        EmitPushTempAddress(parser, link.type, link.temporary);
    }
    return OnStack::Address;
}

OnStack AccessLink(moxParser& parser, Link& link, NullCheck nullCheck) {
    if (link.kind == LinkKind::Call) return FinishCall(parser, link, nullCheck);
    return link.kind == LinkKind::DataTypeMember ? ReadDataTypeMember(parser, link) : OnStack::Address;
}

void EmitVariableValue(moxParser& parser, const Link& link, NullCheck nullCheck, ParserValue& value) {
    const bool locked = EmitLockValue(parser, value, kLockForLoad);
    EmitPushSymbolValue(parser, VariableOf(link), link.type, link.offset, nullCheck);
    EmitUnlock(parser, locked);
}

/// Makes `value` one whose code is about to be emitted.
void BeginCode(moxParser& parser, ParserValue& value) {
    value.position = parser.code.position();
    value.temporary = kNoTemporary;
    FreeReference(value);
}

bool LoadReferenceValue(moxParser& parser, Links links, ParserValue& value) {
    Link& last = links.back();
    const bool isFixedString = last.type.is(TypeCode::FixedString) && !last.type.isArray();
    // The copy of a fixed-length string is made under the lock, so its address need not be.
    if (isFixedString && value.lockClass != 0) value.lockClass = kLockForUse;

    if (last.kind == LinkKind::Variable && !last.hasSubscripts()) {
        BeginCode(parser, value);
        EmitVariableValue(parser, last, NullCheck::Allow, value);
    } else {
        if (!EmitReferenceChain(parser, links, value)) return false;
        const LateBoundRead read = value.flags.wantsObject ? LateBoundRead::Object : LateBoundRead::Value;
        if (FinishLinkCall(parser, last, value, read) == OnStack::Address) LoadFromAddress(parser, value);
    }
    if (isFixedString) CopyFixedStringToTemp(parser, value);
    return true;
}

bool FoldConstantReference(moxParser& parser, ParserValue& reference) {
    moxSymbol& first = *reference.chain->symbol;
    if (first.kind != SymbolKind::Constant) return false;
    reference = ValueFromSymbol(parser, static_cast<moxVarSymbol&>(first));
    return true;
}

}  // namespace

Links BuildReferenceLinks(moxParser& parser, MemberNode* chain, Link& spare) {
    if (chain->next == nullptr) {
        spare = LinkOf(*chain, {});
        return {&spare, 1};
    }

    size_t count = 0;
    for (const MemberNode* node = chain; node != nullptr; node = node->next) ++count;
    const Links links = parser.nodes.makeArray<Link>(count);

    count = 0;
    TypeHandle ownerType;
    for (MemberNode* node = chain; node != nullptr; node = node->lateBound ? nullptr : node->next) {
        Link& link = links[count];
        link = LinkOf(*node, ownerType);
        if (count == 0 || !FoldRecordFieldOffsets(links[count - 1], link)) ++count;
        ownerType = link.type;
    }
    return links.first(count);
}

bool EmitReferenceChain(moxParser& parser, Links links, ParserValue& value) {
    BeginCode(parser, value);
    for (auto link = links.rbegin(); link != links.rend(); ++link) {
        if (!EmitChainArguments(parser, *link)) return false;
    }

    OnStack previous = OnStack::Address;
    for (Link& link : links) {
        const bool isLast = &link == &links.back();
        if (link.kind == LinkKind::Variable && !isLast && link.type.isObject() && !link.hasSubscripts()) {
            EmitVariableValue(parser, link, NullCheck::Refuse, value);
            previous = OnStack::Value;
            continue;
        }

        if (link.kind == LinkKind::Variable) {
            EmitPushSymbolAddress(parser, VariableOf(link), link.offset);
        } else if (link.kind == LinkKind::Field) {
            if (link.offset != 0) EmitAddLongConstant(parser, link.offset);
        } else {
            EmitOwner(parser, link, previous);
        }
        if (link.hasSubscripts()) EmitArrayIndex(parser, link);
        if (!isLast) previous = AccessLink(parser, link, NullCheck::Refuse);
    }
    return links.back().kind != LinkKind::LateBound || EmitMemberChainDescriptor(parser, links.back());
}

OnStack FinishLinkCall(moxParser& parser, Link& link, ParserValue& value, LateBoundRead read) {
    value.type = link.type;
    if (link.kind == LinkKind::LateBound) {
        EmitLateBoundGet(parser, link, read);
        return OnStack::Value;
    }
    if (!link.isStorage() && link.type == TypeCode::String) value.temporary = link.temporary;
    return AccessLink(parser, link, NullCheck::Allow);
}

void DiscardResult(moxParser& parser, Link& call, ParserValue& value) {
    const TypeHandle result = call.node->record->resultType.base();
    if (FinishLinkCall(parser, call, value) == OnStack::Address) EmitDeref(parser, result);
    EmitPop(parser, result);
}

void LoadFromAddress(moxParser& parser, ParserValue& value) {
    if (ValueOpsOf(value.type) == nullptr) return;
    const bool locked = EmitLockValue(parser, value, kLockForLoad);
    EmitDeref(parser, value.type);
    EmitUnlock(parser, locked);
}

void CompileReferenceValue(moxParser& parser, ParserValue& reference) {
    if (FoldConstantReference(parser, reference)) return EmitConstant(parser, reference);
    Link spare;
    if (!LoadReferenceValue(parser, BuildReferenceLinks(parser, reference.chain, spare), reference)) {
        reference = MakeCodeValue(TypeCode::Integer, reference.position);
    }
}

TypeHandle CompileReferenceAddress(moxParser& parser, ParserValue& reference) {
    if (FoldConstantReference(parser, reference)) {
        EmitValueReference(parser, reference);
        return reference.type;
    }
    Link spare;
    const Links links = BuildReferenceLinks(parser, reference.chain, spare);
    if (!EmitReferenceChain(parser, links, reference)) return {};
    if (FinishLinkCall(parser, links.back(), reference) == OnStack::Value) EmitValueReference(parser, reference);
    return reference.type;
}

void LoadOperands(moxParser& parser, ParserValue& left, ParserValue& right) {
    if (left.flags.reference) {
        const DetachedCode rightCode = DetachCode(parser, right);
        CompileReferenceValue(parser, left);
        ReattachCode(parser, right, rightCode);
    }
    MarkOperandUsed(parser, right);
}

}  // namespace kx::compiler
