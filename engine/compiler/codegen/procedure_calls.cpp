// The code of one call, and the description of its arguments that the marshaller reads.
#include "engine/compiler/codegen/procedure_calls.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/compiler/codegen/arguments.h"
#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/call_checks.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/conversions.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/overloads.h"
#include "engine/compiler/codegen/references.h"
#include "engine/compiler/codegen/type_info.h"
#include "engine/compiler/codegen/variable_access.h"
#include "engine/compiler/output/procedure_entries.h"
#include "engine/compiler/output/type_descriptors.h"
#include "engine/core/symbols/builtin_catalogue.h"
#include "engine/core/symbols/class_registry.h"

namespace kx::compiler {
namespace {

constexpr int kMaxArgumentBytes = UINT8_MAX;

bool GoesThroughMarshaller(ProcedureKind kind) {
    return kind == ProcedureKind::Native || kind == ProcedureKind::DataTypeMember || kind == ProcedureKind::Method;
}

/// The variadic conventions that are told the number and the types of their extra arguments.
bool TakesTypeList(const ProcRecord& record) {
    return TakesExtraArguments(record) && record.convention % 2 != 0;
}

void NoteResultRelease(moxParser& parser, TypeHandle result) {
    if (result.isObject() || result.is(TypeCode::Variant)) NoteReleaseEntry(parser);
}

int ArgumentBytes(std::span<const uint8_t> codes) {
    int bytes = 0;
    for (const uint8_t code : codes) bytes += argument_code::StackBytes(code);
    return bytes;
}

uint16_t StoreCallDescription(moxParser& parser, uint16_t target, std::span<const uint8_t> codes) {
    std::vector<uint8_t> description{static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8),
                                     static_cast<uint8_t>(ArgumentBytes(codes))};
    description.insert(description.end(), codes.begin(), codes.end());
    return parser.image.AllocConstantSpace(description);
}

/// Stores the types of the first `count` entries of `arguments` in source order, and gives their offset.
uint16_t EmitArgumentTypeList(moxParser& parser, const ListNode* arguments, int count) {
    std::vector<TypeHandle> types(static_cast<size_t>(count));
    for (auto type = types.rbegin(); type != types.rend(); ++type, arguments = arguments->next) {
        *type = StoredType(parser, DeclaredTypeOf(arguments->value->value));
    }
    return parser.image.AllocConstantSpace(types.data(), types.size() * sizeof(TypeHandle));
}

/// Pushes the arguments of one call and collects their codes.
class ArgumentWriter {
public:
    ArgumentWriter(moxParser& parser, Link& link, CallPass pass)
        : parser_(parser),
          link_(link),
          call_(*link.node),
          record_(*call_.record),
          pass_(pass),
          next_(call_.arguments),
          number_(ListLength(next_)),
          codes_(parser.nodes.makeArray<uint8_t>(record_.argumentCount() + static_cast<size_t>(number_) + 2)),
          firstCode_(codes_.size()) {}

    bool write() {
        if (record_.has(proc_flag::kCheckedAtCompileTime)) checked_ = CallCompileTimeCheckers(parser_, link_);
        if (!writeExtraArguments()) return false;
        for (size_t position = record_.argumentCount(); position-- > 0;) {
            if (!writeParameter(position)) return false;
        }
        return !GoesThroughMarshaller(ProcedureKindCode(record_)) || describe();
    }

private:
    bool writeExtraArguments() {
        if (!TakesExtraArguments(record_)) return true;
        const int count = number_ - VisibleParameterCount(record_);
        if (TakesTypeList(record_) && pass_ == CallPass::First && count > 0) {
            link_.extraTypeList = EmitArgumentTypeList(parser_, next_, count);
        }
        for (int i = 0; i < count; ++i) {
            if (!writeArgument(TypeCode::Unconverted, PassExtraArgument)) return false;
        }
        if (!TakesTypeList(record_)) return true;

        if (count > 0) {
            parser_.code.emit(Op::PUSHA_CON_W, link_.extraTypeList);
        } else {
            parser_.code.emit(Op::PUSHZ4);
        }
        addCode(argument_code::kAddress);
        EmitPushInteger(parser_, count);
        addCode(argument_code::kInteger);
        return true;
    }

    bool writeParameter(size_t position) {
        const TypeHandle parameter = record_.argumentTypes[position];
        if (!parameter.isHiddenParameter()) return writeArgument(parameter, PassArgument);
        if (parameter.has(TypeHandle::kPutValue)) return writeAssignedValue(parameter.without(TypeHandle::kPutValue));

        if (parameter.has(TypeHandle::kResultParameter)) {
            parser_.code.emit(Op::PUSHZ4);
            addCode(argument_code::kResultSlot);
        } else if (parameter.is(TypeCode::HiddenConstant) && parameter.isByValue()) {
            parser_.code.emit(Op::PUSHI2,
                              checked_.empty() ? parameter.number : Load<uint16_t>(&checked_[position].value));
            addCode(argument_code::kInteger);
        } else if (parameter.is(TypeCode::Context)) {
            parser_.code.emit(Op::PUSH_CONTEXT);
            addCode(argument_code::kLong);
        } else if (parameter.is(TypeCode::AdtValue)) {
            addCode(argument_code::kAddress);  // pushed by the chain, like the object below
        } else if (parameter.is(TypeCode::Any)) {
            addCode(argument_code::kObjectByValue);
        }
        return true;
    }

    bool writeArgument(TypeHandle parameter, Error (*pass)(moxParser&, ExpressionNode&, CopyBack)) {
        ExpressionNode& argument = *std::exchange(next_, next_->next)->value;
        const int number = number_--;
        if (pass_ == CallPass::Second) {
            parser_.code.emitBytes(argument.replay);
        } else {
            argument.callee = &record_;
            argument.parameterType = parameter;
            argument.keptForSecondCall = link_.copiedBack;
            const Error status = pass(parser_, argument, CopyBack::Wanted);
            if (Failed(status)) return refuse(status, number);
        }
        noteArgument(argument);
        return true;
    }

    bool writeAssignedValue(TypeHandle parameter) {
        ExpressionNode& source = *call_.assignedValue;
        const TypeHandle sourceType = DeclaredTypeOf(source.value);
        source.callee = &record_;
        source.parameterType = parameter;
        // A variable that is assigned is converted like any value, and never changed.
        if (source.value.flags.reference && !parameter.is(TypeCode::GenericObject)) {
            CompileReferenceValue(parser_, source.value);
            source.code = DetachCode(parser_, source.value);
        }

        const Error status = PassArgument(parser_, source, CopyBack::Never);
        if (status == Error::ParameterTypeMismatch) {
            parser_.diagnostics.reportFirst(Error::CannotConvert, TypeDisplayName(parser_, sourceType),
                                            TypeDisplayName(parser_, parameter));
            return false;
        }
        if (Failed(status)) return refuse(status, number_ + 1);
        noteArgument(source);
        return true;
    }

    void noteArgument(const ExpressionNode& argument) {
        if (argument.parameterType.isString() || argument.parameterType.is(TypeCode::Variant))
            NoteReleaseEntry(parser_);
        addCode(argument.argumentCode);
    }

    bool refuse(Error status, int number) {
        if (status != Error::AlreadyReported && call_.name.starts_with('.')) status = Error::UnsupportedOperandTypes;
        ReportParameterError(parser_, status, CalleeOf(call_), number);
        return false;
    }

    void addCode(uint8_t code) { codes_[--firstCode_] = code; }

    bool describe() {
        const std::span<const uint8_t> codes = codes_.subspan(firstCode_);
        link_.argumentBytes = ArgumentBytes(codes);
        if (link_.argumentBytes > kMaxArgumentBytes) {
            parser_.diagnostics.report(Error::TooManyParameters);
            return false;
        }
        const uint16_t target = AddDllFunctionReference(parser_, call_.symbol->name(), record_);
        link_.callDescription = StoreCallDescription(parser_, target, codes);
        return true;
    }

    moxParser& parser_;
    Link& link_;
    MemberNode& call_;
    ProcRecord& record_;
    CallPass pass_;
    ListNode* next_;  ///< The argument to push next,
    int number_;      ///< and its number.
    std::span<const Variant> checked_;
    std::span<uint8_t> codes_;  ///< Filled from the end, which gives parameter order.
    size_t firstCode_;
};

/// Lists the shared storage that the arguments lend to the callee.
void EmitLockList(moxParser& parser, const ListNode* arguments) {
    const auto needsLock = [](const ListNode& entry) {
        return entry.value->value.flags.mayNeedLock && entry.value->value.lockClass != 0;
    };
    while (arguments != nullptr && !needsLock(*arguments)) arguments = arguments->next;
    if (arguments == nullptr) return;

    constexpr size_t kHeadSize = 4;
    auto count = static_cast<size_t>(ListLength(arguments));
    const std::span<uint8_t> locks = parser.nodes.makeArray<uint8_t>(count + count % 2, kNoLock);
    for (; count-- > 0; arguments = arguments->next) {
        if (needsLock(*arguments)) locks[count] = arguments->value->value.storageClass;
    }
    parser.code.emit(Op::MAKE_LOCKLIST, kHeadSize + locks.size());
    parser.code.emitBytes(locks);
}

void EmitNativeCall(moxParser& parser, const Link& link) {
    const ProcRecord& record = *link.node->record;
    const bool discardsResult = link.node->suffixType == TypeCode::NoValue && !record.resultType.is(TypeCode::NoValue);
    if (link.argumentBytes != 0) {
        parser.code.emit(discardsResult ? Op::CALL_FS : Op::OP_CALL, link.callDescription);
    } else {
        parser.code.emit(discardsResult ? Op::CALL_NOARGS_FS : Op::OP_CALL_NOARGS, record.runtimeSlot);
    }
    NoteResultRelease(parser, record.resultType);
}

}  // namespace

int EmitResultSlot(moxParser& parser, TypeHandle type) {
    type = type.base();
    if (type.isNumeric()) {
        if (const ValueOps* ops = ValueOpsOf(type)) parser.code.emit(ops->pushZero);
        return kNoTemporary;
    }
    const bool isNamed = type.isObject() || type.is(TypeCode::Adt);
    if (!isNamed && type != TypeCode::String && type != TypeCode::Variant) return kNoTemporary;

    const int temporary = AllocTemporary(parser, type);
    if (!isNamed) {
        EmitResultTemporary(parser, type, temporary);
        return temporary;
    }
    if (type.isObject() && TestClassFlag(parser.instance, type.number, MOX_CLASS_IMPLICIT_NEW)) {
        parser.code.emit(Op::PUSHA_NEW_TEMP_O_W, type.number, temporary);
    } else {
        EmitPushTempAddress(parser, type, temporary);
    }
    if (moxProcSymbol* named = NamedType(parser, type)) named->MarkReferenced();
    parser.code.emit(Op::CLEARA);
    return temporary;
}

void EmitPopResultSlot(moxParser& parser, TypeHandle type) {
    if (!type.is(TypeCode::NoValue)) EmitPop(parser, type.isNumeric() ? type : TypeCode::Long);
}

void EmitResultTemporary(moxParser& parser, TypeHandle type, int temporary) {
    EmitPushTempAddress(parser, type, temporary);
    if (type == TypeCode::String) parser.code.emit(Op::FREE_DESCR);
    if (type == TypeCode::Variant) parser.code.emit(Op::CLEARV);
    NoteResultRelease(parser, type);
}

bool EmitProcedureCall(moxParser& parser, Link& link, CallPass pass) {
    MemberNode& call = *link.node;
    if (pass == CallPass::First && !(CheckCallResult(parser, call) && CheckArgumentCount(parser, call))) return false;
    return ArgumentWriter{parser, link, pass}.write();
}

void EmitCallInstruction(moxParser& parser, const Link& link) {
    const MemberNode& call = *link.node;
    ProcRecord& record = *call.record;
    EmitLockList(parser, call.arguments);
    switch (ProcedureKindCode(record)) {
        case ProcedureKind::Script:
            parser.code.emit(Op::CALL_W, BindProcedureSlot(parser, *call.symbol, record));
            break;
        case ProcedureKind::Builtin: EmitBuiltinCall(parser, static_cast<BuiltinId>(record.routineNumber)); break;
        case ProcedureKind::OtherScript:
            parser.code.emit(Op::CALLX_W, BindProcedureSlot(parser, *call.symbol, record));
            break;
        case ProcedureKind::ObjectModuleMethod:
            parser.code.emit(Op::CALLXM_W, BindProcedureSlot(parser, *call.symbol, record), record.ownerType.number);
            break;
        default: EmitNativeCall(parser, link); break;
    }
}

void EndCall(moxParser& parser, const Link& link) {
    for (const ListNode* argument = link.node->arguments; argument != nullptr; argument = argument->next) {
        parser.code.emitBytes(std::exchange(argument->value->copyBack, {}));
    }
}

int BindProcedureSlot(moxParser& parser, const moxSymbol& procedure, ProcRecord& record) {
    if (record.convention == convention::kExternalScript) return AddExternalDeclaration(parser, record);
    if (record.runtimeSlot == kUnbound) {
        record.runtimeSlot = static_cast<int16_t>(parser.image.AddProcedureEntry(procedure.name()));
    }
    return record.runtimeSlot;
}

void EmitBuiltinCall(moxParser& parser, BuiltinId builtin) {
    parser.code.emit(Op::BUILTIN_W, builtin);
    NoteResultRelease(parser, TypeHandle::fromBits(FindBuiltin(builtin).resultType));
}

void EmitCallSignature(moxParser& parser, std::string_view entryName, ProcRecord& record,
                       std::span<const uint8_t> argumentCodes) {
    const uint16_t target = AddDllFunctionReference(parser, entryName, record);
    parser.code.emit(Op::OP_CALL, StoreCallDescription(parser, target, argumentCodes));
    NoteResultRelease(parser, record.resultType);
}

void EmitDataTypeCall(moxParser& parser, TypeHandle dataType, moxAdtProcSymbol::Routine routine) {
    using namespace argument_code;
    static constexpr uint8_t kMemberSignature[] = {kAddress, kInteger, kAddress};
    static constexpr uint8_t kAssignSignature[] = {kAddress, kAddress};
    using Codes = std::span<const uint8_t>;

    auto& type = static_cast<moxAdtProcSymbol&>(*NamedType(parser, dataType));
    const Codes codes = routine == moxAdtProcSymbol::kAssign ? Codes{kAssignSignature} : Codes{kMemberSignature};
    parser.code.emit(Op::OP_CALL, StoreCallDescription(parser, AdtEntryPoint(parser, type, routine), codes));
}

}  // namespace kx::compiler
