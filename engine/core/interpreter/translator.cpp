// The translator's walk over the code: statements, labels and jumps. Its noted values are in translator_values.cpp.
#include "engine/core/interpreter/translator.h"

#include <algorithm>
#include <string_view>

#include "engine/core/interpreter/frames.h"
#include "engine/core/symbols/builtin_ids.h"

namespace kx::interpreter {
namespace {

/// For each opcode, the form with word operands if it is a byte form, else itself.
constexpr std::array<Op, kOpcodeCount> kWordForms = [] {
    constexpr std::array<std::string_view, kOpcodeCount> names = {
#define OPCODE(name, number, ...) #name,
#include "engine/core/modules/opcodes.def"
    };
    // The two forms of an instruction are never far apart.
    constexpr size_t kReach = 9;
    std::array<Op, kOpcodeCount> forms{};
    for (size_t op = 0; op < kOpcodeCount; ++op) {
        forms[op] = static_cast<Op>(op);
        if (!names[op].ends_with("_B")) continue;
        const std::string_view stem = names[op].substr(0, names[op].size() - 1);
        for (size_t other = op + 1; other < std::min(op + kReach, kOpcodeCount); ++other) {
            if (names[other].size() == names[op].size() && names[other].starts_with(stem)) {
                forms[op] = static_cast<Op>(other);
            }
        }
    }
    return forms;
}();

/// Only one script thread runs at a time, so there is nothing to lock.
bool HasNoEffect(Op op) {
    using enum Op;
    return op == NOP || op == LOCK_GLOBALVAR || op == LOCK_MODULEVAR || op == LOCK_PARAM || op == LOCK_TWO_B ||
           op == UNLOCK || op == MAKE_LOCKLIST;
}

bool MayRunScripts(const Instruction& instruction) {
    switch (instruction.op) {
        using enum Op;
        case CALL_W:
        case CALLX_W:
        case CALLXM_W:
        case RUN_IMPLICIT:
        case OP_CALL:
        case OP_CALL_NOARGS:
        case CALL_FS:
        case CALL_NOARGS_FS:
        case NEW:
        case DYNBIND_GET:
        case DYNBIND_GETREF:
        case DYNBIND_GETNODEFMEM:
        case DYNBIND_LET:
        case DYNBIND_SET:
        case DYNBIND_CALL: return true;
        case BUILTIN_W: return WaitsForMessages(static_cast<BuiltinId>(instruction.operands[0]));
        default: return false;
    }
}

void DoNothing(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    return Continue(step + 1, frame, top, thread);
}

void ReleaseTemporaries(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    if (!CallFrame::Of(frame).has(CallFrame::kHasTemporaries)) return Continue(step + 1, frame, top, thread);
    Publish(step, top, thread);
    ReleasePendingTemporaries(thread);
    if (thread.hasPendingError()) [[unlikely]] {
        // It belongs to no statement that has begun, so this one is run again afterwards.
        thread.machine.inPrologue = true;
        thread.raisePendingError();
        thread.machine.inPrologue = false;
    }
    return YieldAfterCall(thread);
}

void JumpForward(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    return Continue(step->c.target, frame, top, thread);
}

void JumpBack(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    return Loop(step->c.target, frame, top, thread);
}

void ReleaseBeforeLoop(moxThread& thread, const Operands&) {
    ReleasePendingTemporaries(thread);
}

void RunPastEnd(moxThread& thread, const Operands&) {
    LeaveProcedure(thread);
}

}  // namespace

bool WaitsForMessages(BuiltinId builtin) {
    using enum BuiltinId;
    return builtin == DialogFunction || builtin == DoEvents || builtin == InputBoxString ||
           builtin == InputBoxVariant || builtin == MsgBox || builtin == MsgBoxPromptOnly ||
           builtin == PasswordBoxString || builtin == PasswordBoxVariant;
}

void Translator::run() {
    decode();
    procedure.steps.clear();
    procedure.origins.clear();
    procedure.steps.reserve(code_.size() / 2);
    procedure.statements.assign(1, {});

    for (position_ = 0; position_ < code_.size(); ++position_) {
        const Entry& entry = code_[position_];
        const bool isStatement = IsStatement(entry.instruction.op);
        if (entry.isLabel || isStatement) {
            flush();
            endEmptyStatement();
            // What follows is reached in other ways too, so it may neither alter the step before it nor take what
            // that step left for known.
            last_ = {.since = procedure.steps.size()};
        }
        offset_ = static_cast<uint16_t>(entry.instruction.offset);
        if (entry.isLabel) beginLabel(entry);
        fallsThrough_ = true;
        isStatement ? beginStatement() : translateInstruction();
    }

    values_.clear();
    endEmptyStatement();
    offset_ = static_cast<uint16_t>(procedure.entry().code.size());
    operation(RunPastEnd, {});
    for (const auto& [step, target] : jumps_) procedure.steps[step].c.target = procedure.stepAt(target);
}

void Translator::decode() {
    // No instruction pushes more than this, and a statement leaves the stack as it found it.
    constexpr uint32_t kLargestPush = 12;
    std::vector<uint16_t> targets;
    uint32_t statementLength = 0;
    uint32_t longestStatement = 0;

    code_.reserve(procedure.entry().code.size() / 3);
    for (const Instruction& each : Instructions(procedure.entry().code)) {
        if (HasNoEffect(each.op)) continue;
        if (const auto target = each.target()) targets.push_back(*target);
        if (each.op == Op::ON_GOTO) {
            for (size_t index = 0; index < each.caseCount(); ++index) targets.push_back(each.caseTarget(index));
        }
        code_.push_back({each});
        code_.back().instruction.op = kWordForms[static_cast<size_t>(each.op)];
        statementLength = IsStatement(each.op) ? 0 : statementLength + 1;
        longestStatement = std::max(longestStatement, statementLength);
    }
    for (const uint16_t target : targets) {
        if (Entry* entry = entryAt(target)) entry->isLabel = true;
    }

    bool callFollows = false;
    for (auto entry = code_.rbegin(); entry != code_.rend(); ++entry) {
        callFollows = !IsStatement(entry->instruction.op) && (callFollows || MayRunScripts(entry->instruction));
        entry->callFollows = callFollows;
    }

    const uint32_t stackNeed = longestStatement * kLargestPush;
    scratchOffset_ = static_cast<int32_t>(procedure.frameSize + stackNeed);
    procedure.expressionSize = stackNeed + uint32_t{kScratchSlots * Value::kVariantSize};
}

Translator::Entry* Translator::entryAt(uint16_t offset) {
    const auto found = std::partition_point(code_.begin(), code_.end(),
                                            [&](const Entry& entry) { return entry.instruction.offset < offset; });
    return found != code_.end() ? &*found : nullptr;
}

void Translator::beginLabel(const Entry& entry) {
    releasePending_ = entry.releasePending || (releasePending_ && fallsThrough_);
    // Code that only a jump reaches, such as the next test of a Select Case, goes on with the jumper's statement.
    if (!fallsThrough_ && entry.statement) statement_ = *entry.statement;
}

void Translator::beginStatement() {
    statement_ = static_cast<uint16_t>(procedure.statements.size());
    procedure.statements.push_back({.offset = offset_,
                                    .line = static_cast<uint16_t>(operand(0)),
                                    .firstStep = static_cast<uint32_t>(procedure.steps.size())});
    if (releasePending_) emit(ReleaseTemporaries);
    releasePending_ = false;
}

/// A trap needs a step that nothing but its statement begins at.
void Translator::endEmptyStatement() {
    const bool isEmpty = procedure.statements.back().firstStep == procedure.steps.size();
    if (isEmpty && procedure.statements.size() > 1) emit(DoNothing);
}

void Translator::translateInstruction() {
    constexpr size_t kScratchForOneInstruction = 12;
    if (scratchUsed_ > kScratchSlots - kScratchForOneInstruction) flush();
    if (values_.empty()) scratchUsed_ = 0;

    static constexpr bool (*kSubjects[])(Translator&, Op) = {
        TranslateStorage, TranslateNumbers,     TranslateConversions,   TranslateStrings, TranslateVariants,
        TranslateJumps,   TranslateCalls,       TranslateNativeCalls,   TranslateArrays,  TranslateRecords,
        TranslateObjects, TranslateLateBinding, TranslateErrorHandling,
    };
    for (const auto translate : kSubjects) {
        if (translate(*this, instruction().op)) return;
    }
    throw RaisedError{Error::BadModule};
}

Place Translator::placeOf(size_t index) const {
    const auto& kinds = instruction().info().operands;
    const auto offset = static_cast<uint32_t>(operand(index));
    Place place = InFrame(operand(index));
    switch (kinds[index].kind) {
        using enum OperandKind;
        case Temp: place.offset += procedure.descriptorOffset; break;
        case Data: place = {kModuleDataSlot, offset}; break;
        case DataDescr: place = {kModuleDataSlot, static_cast<uint32_t>(module.descriptorAreaOffset()) + offset}; break;
        case Global: place = AtAddress(module.boundGlobals[offset].address); break;
        case Constant:
        case String: place = AtAddress(module.constantData + offset); break;
        default: break;
    }
    if (kinds[index + 1].kind == OperandKind::Member) place.offset += static_cast<uint32_t>(operand(index + 1));
    return place;
}

Operands Translator::resolve() const {
    Operands resolved{};
    for (size_t index = 0; index < resolved.size(); ++index) {
        resolved[index] = operand(index);
        const OperandKind kind = instruction().info().operands[index].kind;
        if (kind == OperandKind::Class) resolved[index] = module.mapClass(static_cast<uint16_t>(operand(index)));
        if (kind == OperandKind::Temp) resolved[index] += static_cast<int32_t>(procedure.descriptorOffset);
    }
    return resolved;
}

bool Translator::nextIs(Op op, size_t distance) const {
    if (position_ + distance >= code_.size()) return false;
    const Entry& entry = code_[position_ + distance];
    return entry.instruction.op == op && !entry.isLabel;
}

void Translator::emit(Handler handler, Field a, Field b, Field c) {
    procedure.steps.push_back({handler, a, b, c});
    procedure.origins.push_back({offset_, statement_});
}

void Translator::operation(Operation function, const Operands& operands) {
    flush();
    emit(RunOperation, FieldOf(operands[0], operands[1]), FieldOf(operands[2], operands[3]), {.operation = function});
}

void Translator::emitJump(Handler handler, Field a, Field b, uint16_t target) {
    flush();
    if (Entry* const entry = entryAt(target); entry != nullptr && !isBackward(target)) {
        entry->releasePending |= releasePending_;
        if (!entry->statement) entry->statement = statement_;
    }
    jumps_.emplace_back(procedure.steps.size(), target);
    emit(handler, a, b);
}

void Translator::jump(uint16_t target) {
    flush();
    // The statement that it goes back to was translated without knowing of this one's temporaries.
    if (isBackward(target) && releasePending_ && instruction().op != Op::ON_GOTO) operation(ReleaseBeforeLoop, {});
    emitJump(isBackward(target) ? JumpBack : JumpForward, {}, {}, target);
    fallsThrough_ = instruction().op != Op::JUMP_W;
}

// A conditional jump backwards becomes the opposite jump around a plain one, which alone spends the budget.

Branch Translator::branch() const {
    const uint16_t target = *instruction().target();
    return {(instruction().op == Op::JUMPIF_TRUE_W) != isBackward(target), target};
}

std::optional<Branch> Translator::takeBranch() {
    if (!nextIs(Op::JUMPIF_TRUE_W) && !nextIs(Op::JUMPIF_FALSE_W)) return std::nullopt;
    advance();
    return branch();
}

void Translator::emitBranch(Handler handler, Field a, Field b, Branch branch) {
    if (!isBackward(branch.target)) return emitJump(handler, a, b, branch.target);
    emitJump(handler, a, b, static_cast<uint16_t>(instruction().next()));
    jump(branch.target);
}

void* Translator::constant(size_t size) {
    HeapBlock<void> block{ProcessHeap().allocate(size)};
    if (!block) throw std::bad_alloc{};
    return procedure.constants.emplace_back(std::move(block)).get();
}

}  // namespace kx::interpreter
