// The instructions that push, dereference, pop and store a value, chosen by its type and where it lives.
#include "engine/compiler/codegen/variable_access.h"

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/procedure_calls.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/output/type_descriptors.h"
#include "engine/compiler/output/variable_entries.h"

namespace kx::compiler {
namespace {

constexpr StorageOps kPlainAddress{Op::PUSHA_LOC_W, Op::PUSHA_MD_W, Op::PUSHA_GLOBAL_W};
constexpr StorageOps kDescriptorAddress{Op::PUSHA_LOC_DESCR_W, Op::PUSHA_MD_DESCR_W, Op::PUSHA_GLOBAL_DESCR_W};
constexpr StorageOps kNonNullObject{Op::PUSH4_NONULL_LOC_W, Op::PUSH4_NONULL_MD_W, Op::PUSH4_NONULL_GLOBAL_W};

Op ForScope(const StorageOps& ops, SymbolScope scope) {
    if (scope == SymbolScope::Global) return ops.global;
    return scope == SymbolScope::Module ? ops.module : ops.local;
}

bool LivesInDescriptorArea(TypeHandle type) {
    return type.isArray() || type.is(TypeCode::String) || type.is(TypeCode::DialogHandle);
}

/// Whether the symbol's slot holds the address of its value: the caller owns the storage.
bool IsIndirect(const moxVarSymbol& symbol) {
    if (symbol.kind == SymbolKind::Parameter) return true;
    return symbol.kind == SymbolKind::FunctionResult && !symbol.type.isNumeric();
}

bool IsGlobalMember(const moxVarSymbol& symbol, int offset) {
    return symbol.scope == SymbolScope::Global && offset != 0;
}

/// EmitPushVariable, for a caller that has the type's instructions at hand.
CodePosition PushVariable(moxParser& parser, SymbolScope scope, TypeHandle type, const ValueOps* ops, int slot,
                          NullCheck nullCheck) {
    if (type.is(TypeCode::AppDialog)) return parser.code.emit(Op::PUSHI2, slot);
    if (ops == nullptr) return EmitPushAddress(parser, scope, type, slot);

    if (type.is(TypeCode::Variant)) NoteReleaseEntry(parser);
    return parser.code.emit(ForScope(nullCheck == NullCheck::Refuse ? kNonNullObject : ops->push, scope), slot);
}

void EmitPushVariableSymbol(moxParser& parser, const moxVarSymbol& symbol, const ValueOps& ops, TypeHandle type,
                            int offset, NullCheck nullCheck) {
    if (symbol.has(var_flag::kMe)) {
        parser.code.emit(Op::ME);
    } else if (!IsGlobalMember(symbol, offset)) {
        PushVariable(parser, symbol.scope, type, &ops, symbol.storageSlot + offset, nullCheck);
    } else if (nullCheck == NullCheck::Allow && !type.is(TypeCode::NewObject)) {
        parser.code.emit(ops.pushGlobalMember, symbol.storageSlot, offset);
    } else {
        // The member push neither tests for null nor creates an object.
        EmitPushSymbolAddress(parser, symbol, offset);
        EmitDeref(parser, type, nullCheck);
    }
}

void EmitPushParameter(moxParser& parser, const moxVarSymbol& symbol, const ValueOps& ops, TypeHandle type, int offset,
                       NullCheck nullCheck) {
    if (offset != 0) {
        EmitPushSymbolAddress(parser, symbol, offset);
        EmitDeref(parser, type, nullCheck);
        return;
    }
    parser.code.emit(nullCheck == NullCheck::Refuse ? Op::PUSH_NONULL_PARAM_W : ops.pushParameter, symbol.storageSlot);
}

void EmitRecordCopy(moxParser& parser, moxProcSymbol& record) {
    const uint16_t descriptor = EmitTypeDescriptor(parser, record);
    if (record.storageFlags != 0) {
        parser.code.emit(Op::COPY_RECSTR_W, descriptor);
    } else {
        parser.code.emit(Op::COPY_REC_W, record.size);
    }
}

bool NeedsLock(const ParserValue& value, int minimum) {
    return value.flags.mayNeedLock && value.lockClass >= minimum;
}

}  // namespace

CodePosition EmitPushAddress(moxParser& parser, SymbolScope scope, TypeHandle type, int slot) {
    return parser.code.emit(ForScope(LivesInDescriptorArea(type) ? kDescriptorAddress : kPlainAddress, scope), slot);
}

CodePosition EmitPushVariable(moxParser& parser, SymbolScope scope, TypeHandle type, int slot, NullCheck nullCheck) {
    return PushVariable(parser, scope, type, ValueOpsOf(type), slot, nullCheck);
}

CodePosition EmitPushTempAddress(moxParser& parser, TypeHandle type, int slot) {
    if (type.isObject()) return parser.code.emit(Op::PUSHA_TEMP_O_W, slot);
    return EmitPushAddress(parser, SymbolScope::Local, type, slot);
}

CodePosition EmitPushTempValue(moxParser& parser, TypeHandle type, int slot) {
    return EmitPushVariable(parser, SymbolScope::Local, type, slot);
}

CodePosition EmitPushSymbolAddress(moxParser& parser, const moxVarSymbol& symbol, int offset) {
    CodeBuffer& code = parser.code;
    if (IsIndirect(symbol)) {
        if (offset == 0) return code.emit(Op::PUSH_ADDR_W, symbol.storageSlot);
        return code.emit(Op::PUSH_ADDR_MEM_W, symbol.storageSlot, offset);
    }
    if (symbol.has(var_flag::kMe)) {
        const CodePosition start = code.emit(Op::ME);
        code.emit(Op::OP_GENREF_TEMP_O_W, AllocTemporary(parser, symbol.type));
        return start;
    }
    if (IsGlobalMember(symbol, offset)) return code.emit(Op::PUSHA_GLOBAL_MEM_W, symbol.storageSlot, offset);
    return EmitPushAddress(parser, symbol.scope, symbol.type, symbol.storageSlot + offset);
}

void EmitPushSymbolValue(moxParser& parser, const moxVarSymbol& symbol, TypeHandle type, int offset,
                         NullCheck nullCheck) {
    const ValueOps* ops = ValueOpsOf(type);
    if (ops == nullptr) {
        EmitPushSymbolAddress(parser, symbol, offset);
    } else if (IsIndirect(symbol)) {
        EmitPushParameter(parser, symbol, *ops, type, offset, nullCheck);
    } else {
        EmitPushVariableSymbol(parser, symbol, *ops, type, offset, nullCheck);
    }
}

ParserValue ValueFromSymbol(moxParser& parser, moxVarSymbol& symbol) {
    MarkSymbolUsed(parser, symbol);
    if (symbol.kind == SymbolKind::Constant) {
        auto& constant = static_cast<moxConstSymbol&>(symbol);
        DeclareNamedConstant(parser, constant);
        return MakeConstantVariant(parser, Variant{constant.value});
    }

    ParserValue value = MakeCodeValue(symbol.type, parser.code.position());
    if (symbol.kind == SymbolKind::Parameter) {
        EmitPushSymbolAddress(parser, symbol);
        EmitDeref(parser, symbol.type);
    } else {
        EmitPushSymbolValue(parser, symbol, symbol.type, 0, NullCheck::Allow);
    }
    if (value.type.word == TypeHandle{TypeCode::FixedString}.word) CopyFixedStringToTemp(parser, value);
    return value;
}

void EmitDeref(moxParser& parser, TypeHandle type, NullCheck nullCheck) {
    if (nullCheck == NullCheck::Refuse) {
        parser.code.emit(Op::DEREF_NONULL);
    } else if (const ValueOps* ops = ValueOpsOf(type)) {
        parser.code.emit(ops->dereference);
        NoteReleaseEntry(parser);
    }
}

void EmitPop(moxParser& parser, TypeHandle type) {
    if (const ValueOps* ops = ValueOpsOf(type)) {
        parser.code.emit(ops->pop);
    } else if (type.isString() || type.isUserType()) {
        parser.code.emit(Op::POP4);
    }
}

void EmitStoreByType(moxParser& parser, TypeHandle type) {
    if (type.isObject()) {
        parser.code.emit(Op::STORE_OBJ_W, type.number);
    } else if (const ValueOps* ops = ValueOpsOf(type)) {
        parser.code.emit(ops->store);
    } else if (type.is(TypeCode::String)) {
        parser.code.emit(Op::STORE_DESCR);
    } else if (type.is(TypeCode::FixedString)) {
        parser.code.emit(Op::STORE_FIXED_W, type.number);
    } else if (type.is(TypeCode::Adt)) {
        EmitDataTypeCall(parser, type, moxAdtProcSymbol::kAssign);
    } else if (moxProcSymbol* record = NamedType(parser, type)) {
        EmitRecordCopy(parser, *record);
    } else {
        // A store that emitted nothing would leave the value and its address on the stack.
        parser.diagnostics.report(Error::InvalidType);
    }
}

int CopyFixedStringToTemp(moxParser& parser, ParserValue& value) {
    const bool locked = EmitLockValue(parser, value, kLockForUse);
    value.temporary = AllocStringTemporary(parser);
    parser.code.emit(Op::GET_FIXED_W, value.type.number, value.temporary);
    value.type = TypeCode::String;
    EmitUnlock(parser, locked);
    return value.temporary;
}

int EmitValueReference(moxParser& parser, ParserValue& value) {
    EmitConstant(parser, value);
    if (const ValueOps* ops = ValueOpsOf(value.type)) {
        const int temporary = AllocTemporary(parser, value.type);
        parser.code.emit(ops->reference, temporary);
        if (value.type == TypeCode::Variant) NoteReleaseEntry(parser);
        return temporary;
    }
    if (value.type == TypeCode::String && value.temporary == kNoTemporary) {
        value.temporary = AllocStringTemporary(parser);
        parser.code.emit(Op::GENREF_DESCR_W, value.temporary);
    }
    return value.temporary;
}

bool EmitLock(moxParser& parser, ParserValue& value) {
    switch (value.storageClass) {
        case kGlobalStorageClass: parser.code.emit(Op::LOCK_GLOBALVAR); break;
        case kModuleStorageClass: parser.code.emit(Op::LOCK_MODULEVAR); break;
        default: parser.code.emit(Op::LOCK_PARAM, value.storageClass); break;
    }
    value.lockClass = 0;
    return true;
}

bool EmitLockTwoValues(moxParser& parser, ParserValue& first, ParserValue& second, int minimum) {
    if (!NeedsLock(first, minimum) || !NeedsLock(second, minimum)) {
        return EmitLockValue(parser, second, minimum) || EmitLockValue(parser, first, minimum);
    }
    parser.code.emit(Op::LOCK_TWO_B);
    parser.code.emitBytePair(first.storageClass, second.storageClass);
    first.lockClass = 0;
    second.lockClass = 0;
    return true;
}

void EmitUnlock(moxParser& parser, bool locked) {
    if (locked) parser.code.emit(Op::UNLOCK);
}

}  // namespace kx::compiler
