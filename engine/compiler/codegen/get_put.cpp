// Get and Put. The channel stays on the stack throughout; each piece of the data is moved by one instruction that takes
// a copy of it, and a last one ends the record.
#include "engine/compiler/codegen/assignment.h"
#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/calls.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/io_statements.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/overloads.h"
#include "engine/compiler/codegen/procedure_calls.h"
#include "engine/compiler/codegen/reference_links.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/compiler/output/type_descriptors.h"

namespace kx::compiler {
namespace {

struct TransferOps {
    Op bytes;
    Op string;
    Op variant;
    Op end;
};
constexpr TransferOps kGetOps{Op::OP_GET_BYTES, Op::OP_GET_STRING, Op::OP_GET_VARIANT, Op::OP_GET_TERM};
constexpr TransferOps kPutOps{Op::OP_PUT_BYTES, Op::OP_PUT_STRING, Op::OP_PUT_VARIANT, Op::OP_PUT_TERM};

/// A String in a record always goes with its length; one by itself does so only in a random-access file.
enum class StringPlace { Alone = 0, InRecord = 1 };

Error FaultOf(TypeHandle type) {
    if (type.isArray()) return Error::ArrayInExpression;
    if (type.isObject()) return Error::InvalidUseOfObject;
    if (type.is(TypeCode::Adt)) return Error::InvalidUseOfDataType;
    return Error::None;
}

/// Moves the value whose address is on the stack.
void EmitPiece(moxParser& parser, const TransferOps& ops, TypeHandle type, StringPlace place) {
    if (type == TypeCode::String) {
        EmitPushInteger(parser, static_cast<int>(place));
        parser.code.emit(ops.string);
    } else if (type == TypeCode::Variant) {
        parser.code.emit(ops.variant);
    } else {
        EmitPushInteger(parser, ValueSize(parser, type));
        parser.code.emit(ops.bytes);
    }
}

/// Moves a record member by member, but neighbours without strings or variants in one piece.
class RecordTransfer {
public:
    /// Takes the record's address off the stack.
    RecordTransfer(moxParser& parser, const TransferOps& ops)
        : parser_(parser), ops_(ops), address_(AllocTemporary(parser, TypeCode::Long)) {
        EmitPushTempAddress(parser, TypeCode::Long, address_);
        EmitStoreByType(parser, TypeCode::Long);
    }

    void move(TypeHandle record) {
        const Error fault = moveMembers(*NamedType(parser_, record), 0);
        if (Failed(fault)) parser_.diagnostics.report(fault);
        endRun();
    }

private:
    Error moveMembers(const moxProcSymbol& record, int base) {
        for (const moxSymbol& member : record.members()) {
            const Error fault = moveMember(member.type, base + static_cast<const moxTypeSymbol&>(member).offset);
            if (Failed(fault)) return fault;
        }
        return Error::None;
    }

    Error moveMember(TypeHandle type, int offset) {
        if (const Error fault = FaultOf(type); Failed(fault)) return fault;
        type = type.base();
        if (type.isRecord()) {
            moxProcSymbol& nested = *NamedType(parser_, type);
            EmitTypeDescriptor(parser_, nested);
            if (nested.storageFlags != 0) return moveMembers(nested, offset);
        } else if (type == TypeCode::String || type == TypeCode::Variant) {
            endRun();
            pushOperands(offset);
            EmitPiece(parser_, ops_, type, StringPlace::InRecord);
            return Error::None;
        } else if (!type.isNumeric() && !type.is(TypeCode::FixedString)) {
            return Error::Internal;
        }

        // The fields of a host's record may leave gaps.
        if (offset != runStart_ + runSize_) endRun();
        if (runSize_ == 0) runStart_ = offset;
        runSize_ += ValueSize(parser_, type);
        return Error::None;
    }

    void endRun() {
        if (runSize_ == 0) return;
        pushOperands(runStart_);
        EmitPushInteger(parser_, runSize_);
        parser_.code.emit(ops_.bytes);
        runSize_ = 0;
    }

    void pushOperands(int offset) {
        parser_.code.emit(Op::DUP2);
        EmitPushTempValue(parser_, TypeCode::Long, address_);
        if (offset != 0) EmitAddLongConstant(parser_, offset);
    }

    moxParser& parser_;
    const TransferOps& ops_;
    int address_;
    int runStart_ = 0;
    int runSize_ = 0;
};

void EmitSeek(moxParser& parser, ExpressionNode* recordNumber) {
    const int channel = AllocTemporary(parser, TypeCode::Integer);
    parser.code.emit(Op::DUP2);
    EmitPushTempAddress(parser, TypeCode::Integer, channel);
    EmitStoreByType(parser, TypeCode::Integer);
    const ParserValue kept = MakeCodeValue(TypeCode::Integer, EmitPushTempValue(parser, TypeCode::Integer, channel));
    CompileBuiltinCall(parser, BuiltinId::Seek, {MakeExpressionNode(parser, kept), recordNumber});
}

void TransferInPlace(moxParser& parser, const TransferOps& ops, ParserValue& reference) {
    const TypeHandle type = reference.type;
    if (type.isRecord()) {
        CompileReferenceAddress(parser, reference);
        RecordTransfer{parser, ops}.move(type);
        return;
    }
    parser.code.emit(Op::DUP2);
    CompileReferenceAddress(parser, reference);
    const bool locked = EmitLockValue(parser, reference, kLockForUse);
    EmitPiece(parser, ops, type, StringPlace::Alone);
    EmitUnlock(parser, locked);
}

void PutValue(moxParser& parser, ExpressionNode& data) {
    ParserValue& value = data.value;
    parser.code.emit(Op::DUP2);
    ReattachCode(parser, data);
    EmitConstant(parser, value);
    if (value.type == TypeCode::Null || value.type == TypeCode::None) CoerceValue(parser, value, TypeCode::Variant);
    if (value.type != TypeCode::String) EmitValueReference(parser, value);
    EmitPiece(parser, kPutOps, value.type, StringPlace::Alone);
}

/// Reads into a temporary, which is then assigned to a property or another member without storage of its own.
void GetThroughTemporary(moxParser& parser, const ParserValue& target) {
    const TypeHandle type = target.type;
    const int temporary = AllocTemporary(parser, type);
    parser.code.emit(Op::DUP2);
    EmitResultTemporary(parser, type, temporary);
    EmitPiece(parser, kGetOps, type, StringPlace::Alone);

    ParserValue value = MakeCodeValue(type, EmitPushTempValue(parser, type, temporary));
    if (type.is(TypeCode::FixedString)) CopyFixedStringToTemp(parser, value);
    CompileAssignment(parser, target, *MakeExpressionNode(parser, value));
}

/// Resolves the target of Get, which must be something that can be written.
bool ResolveGetTarget(moxParser& parser, ParserValue& target) {
    if (target.flags.reference && !ResolveNameValue(parser, target)) {
        if (Failed(CompileMemberAccess(parser, target, kStoreAccess, TypeCode::Variant))) return false;
        const MemberNode& last = *LastMember(target.chain);
        if (last.record == nullptr || IsPropertyWrite(*last.record)) return true;
    }
    parser.diagnostics.report(Error::ExpectedVariable);
    return false;
}

}  // namespace

void CompileGetPut(moxParser& parser, Transfer transfer, ExpressionNode* channel, ExpressionNode* recordNumber,
                   ExpressionNode* data) {
    ParserValue& value = data->value;
    const bool reads = transfer == Transfer::Get;
    if (reads && !ResolveGetTarget(parser, value)) return;
    if (const Error fault = FaultOf(value.type); Failed(fault)) return parser.diagnostics.report(fault);

    Link spare;
    const bool inPlace =
        value.flags.reference && (!reads || BuildReferenceLinks(parser, value.chain, spare).back().isStorage());
    if (value.type.isRecord() && !inPlace) return parser.diagnostics.report(Error::ExpectedVariable);

    const TransferOps& ops = reads ? kGetOps : kPutOps;
    EmitNodeAs(parser, *channel, TypeCode::Integer);
    if (recordNumber != nullptr) EmitSeek(parser, recordNumber);
    if (inPlace) {
        TransferInPlace(parser, ops, value);
    } else if (reads) {
        GetThroughTemporary(parser, value);
    } else {
        PutValue(parser, *data);
    }
    parser.code.emit(ops.end);
}

}  // namespace kx::compiler
