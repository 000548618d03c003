// Variants: their operators and stores. Integers, Longs and Doubles are dealt with in the handler itself; anything
// else, and any result that does not fit, goes to the operator table.
#include "engine/core/interpreter/opcodes/variants.h"

#include <cmath>

#include "engine/core/interpreter/stack_variant.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/values/arithmetic.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::interpreter {
namespace {

constexpr size_t kVariant = Value::kVariantSize;

// Control does not come back, so callers may use their result right after the check. The pending
// error goes first because it is more specific than the status, which is raised only if there was
// none.
[[noreturn]] void RaiseFailure(moxThread& thread, Error status) {
    // An object that could not give its value may have said why.
    thread.raisePendingError();
    thread.raise(RunTimeErrorOf(status));
}

// This relies on the six comparisons being consecutive in Operator, from NotEqual to
// GreaterOrEqual. An operator placed among them would be compiled as a comparison.
constexpr bool IsComparison(Operator which) {
    return which >= Operator::NotEqual && which <= Operator::GreaterOrEqual;
}

KX_INLINE bool IsWhole(const Variant& variant) {
    return variant.is(VarType::Integer) || variant.is(VarType::Long);
}

// The Variant must have passed IsWhole. For any other type this would read the Long member of a
// value that is none.
KX_INLINE int32_t WholeOf(const Variant& variant) {
    return variant.is(VarType::Integer) ? variant.value.integer : variant.value.longInteger;
}

KX_INLINE bool IsWholeOrDouble(const Variant& variant) {
    return variant.is(VarType::Double) || IsWhole(variant);
}

// The Variant must have passed IsWholeOrDouble. The conversion is exact, since a double holds
// every 32-bit integer.
KX_INLINE double DoubleOf(const Variant& variant) {
    return variant.is(VarType::Double) ? variant.value.real : WholeOf(variant);
}

template <Operator which, class T>
KX_INLINE bool Holds(T left, T right) {
    using enum Operator;
    if constexpr (which == Equal) return left == right;
    if constexpr (which == NotEqual) return left != right;
    if constexpr (which == Less) return left < right;
    if constexpr (which == LessOrEqual) return left <= right;
    if constexpr (which == Greater) return left > right;
    if constexpr (which == GreaterOrEqual) return left >= right;
}

// The quick ways. Each gives false where it does not apply.

template <Operator which>
KX_INLINE bool CompareQuickly(bool& holds, const Variant& left, const Variant& right) {
    // Two whole numbers are compared as 32-bit integers, an Integer being widened to a Long, with
    // no detour through Double.
    if (IsWhole(left) && IsWhole(right)) {
        holds = Holds<which>(WholeOf(left), WholeOf(right));
        return true;
    }
    if (!IsWholeOrDouble(left) || !IsWholeOrDouble(right)) return false;
    // The answer is written before it is known to count. When this returns false, `holds` means
    // nothing and the caller must ask the operator table.
    holds = Holds<which>(DoubleOf(left), DoubleOf(right));
    return AreComparable(DoubleOf(left), DoubleOf(right));
}

template <Operator which>
KX_INLINE bool CalculateWholes(int64_t& result, int32_t left, int32_t right) {
    using enum Operator;
    if constexpr (which == IntegerDivision || which == Modulo) {
        // Division by zero is left to the table, which can report it. Leaving out negative
        // divisors also avoids INT32_MIN / -1, whose quotient does not fit in 32 bits.
        if (right <= 0) return false;
    }
    switch (which) {
        // The sums, differences and products are formed in 64 bits, where two 32-bit operands
        // cannot overflow. 2147483647 + 1 gives 2147483648, which the range check at the end turns
        // away.
        case Plus: result = int64_t{left} + right; break;
        case Subtraction: result = int64_t{left} - right; break;
        case Multiplication: result = int64_t{left} * right; break;
        // C++ truncates towards zero and the remainder follows the left operand: -7 and 2 give -3
        // and -1.
        case IntegerDivision: result = left / right; break;
        case Modulo: result = left % right; break;
        case And: result = left & right; break;
        case Or: result = left | right; break;
        case Xor: result = left ^ right; break;
        // Operators without a quick way, such as Imp, Eqv and exponentiation, end here and go to
        // the table.
        default: return false;
    }
    // The lowest Long is left out because a product that reaches it widens.
    return result > INT32_MIN && result <= INT32_MAX;
}

template <Operator which>
KX_INLINE bool CalculateDoubles(double& result, double left, double right) {
    switch (which) {
        case Operator::Plus: result = left + right; break;
        case Operator::Subtraction: result = left - right; break;
        case Operator::Multiplication: result = left * right; break;
        case Operator::Division:
            // An infinite divisor must be caught here, because 1 / infinity is 0, which the check
            // of the result would accept.
            if (right == 0 || !std::isfinite(right)) return false;
            result = left / right;
            break;
        default: return false;
    }
    // An overflow ends as infinity, as 1e308 * 10 does, and is left to the table to deal with.
    return std::isfinite(result);
}

/// `result` may be an operand.
template <Operator which>
KX_INLINE bool CalculateQuickly(Variant& result, const Variant& left, const Variant& right) {
    if constexpr (IsComparison(which)) {
        bool holds;
        // The answer goes to a local first. The result must stay untouched when this fails,
        // because the slow way then reads the operands again and one of them may be the result.
        if (!CompareQuickly<which>(holds, left, right)) return false;
        result = Variant::ofInteger(TruthOf(holds));
        return true;
    } else {
        // This is read before the result's type is set, which could overwrite the type of an
        // operand.
        const bool bothIntegers = left.is(VarType::Integer) && right.is(VarType::Integer);
        if (which != Operator::Division && IsWhole(left) && IsWhole(right)) {
            int64_t whole;
            if (!CalculateWholes<which>(whole, WholeOf(left), WholeOf(right))) return false;
            // Only two Integers can give an Integer, and only if the value survives the cut to 16
            // bits. 30000 + 10000 = 40000 becomes -25536 when cut, so it is kept as a Long. A Long
            // plus an Integer stays a Long even when the sum is 3.
            const bool staysInteger = bothIntegers && whole == static_cast<int16_t>(whole);
            result.setType(staysInteger ? VarType::Integer : VarType::Long);
            // All eight bytes of the value are written at once. On a little-endian machine the low
            // bytes are then the Integer or the Long that the type promises, negative numbers
            // included.
            result.value.currency = whole;
            return true;
        }
        // Integer / Integer is a Single.
        if (bothIntegers || !IsWholeOrDouble(left) || !IsWholeOrDouble(right)) return false;
        // What gets here has a Double among its operands, or is a division with at least one Long.
        // Long 7 / Integer 2 gives the Double 3.5.
        double real;
        if (!CalculateDoubles<which>(real, DoubleOf(left), DoubleOf(right))) return false;
        result.setType(VarType::Double);
        result.value.real = real;
        return true;
    }
}

// With `assigns` a handler's destination is a variable or a temporary, which may own something. Without, it is
// scratch space, which holds garbage and is never released; the operators that can give a String always assign.

[[gnu::noinline]] void CalculateSlowly(const Step* step, std::byte* frame, std::byte* top, moxThread& thread,
                                       Operator which, bool assigns) {
    // The operator may raise an error or ask an object for its value, so the state of the machine
    // must be recorded first.
    Publish(step, top, thread);
    // The result is kept apart until the operator is done, because the destination may be one of
    // its operands.
    const Variant result =
        Calculate(thread, which, At<Variant>(step->a.place, frame), At<Variant>(step->b.place, frame));
    auto& destination = At<Variant>(step->c.place, frame);
    // Scratch space holds garbage, which could look like a String or an object to release. Marking
    // it Empty prevents that, and must wait until the operands have been read.
    if (!assigns) destination.setType(VarType::Empty);
    ReplaceVariant(thread, destination, result);
    YieldAfterCall(thread);
}

template <Operator which, bool assigns>
void Binary(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    auto& result = At<Variant>(step->c.place, frame);
    // The quick way overwrites its destination without releasing anything, so a destination that
    // owns something takes the slow way even for 1 + 1. The test has to come first, as
    // CalculateQuickly already writes.
    if ((assigns && result.holdsResource()) ||
        !CalculateQuickly<which>(result, At<Variant>(step->a.place, frame), At<Variant>(step->b.place, frame))) {
        return CalculateSlowly(step, frame, top, thread, which, assigns);
    }
    return Continue(step + 1, frame, top, thread);
}

[[gnu::noinline]] void BranchSlowly(const Step* step, std::byte* frame, std::byte* top, moxThread& thread,
                                    Operator which, bool when) {
    Publish(step, top, thread);
    const Variant truth =
        Calculate(thread, which, At<Variant>(step->a.place, frame), At<Variant>(step->b.place, frame));
    // A comparison with Null gives Null and not an Integer, so it counts as false: it jumps when
    // the branch waits for false, and falls through otherwise.
    const bool holds = truth.is(VarType::Integer) && truth.value.integer != kFalse;
    // Execution resumes from the published registers, not from a returned step, so a taken jump is
    // made by changing the next step there. This comes after Calculate, so an operator that raises
    // takes no jump.
    if (holds == when) thread.machine.registers.next = step->c.target;
    YieldAfterCall(thread);
}

/// A comparison, its conversion to a condition, and the jump. Null is false.
template <Operator which, bool when>
void CompareAndBranch(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    bool holds;
    // No Variant is written for the truth on this path; the local goes straight into the jump.
    if (!CompareQuickly<which>(holds, At<Variant>(step->a.place, frame), At<Variant>(step->b.place, frame))) {
        return BranchSlowly(step, frame, top, thread, which, when);
    }
    if (holds == when) return Continue(step->c.target, frame, top, thread);
    return Continue(step + 1, frame, top, thread);
}

template <Operator which>
void Unary(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    // The result is built in a local and copied only after success, so a failure leaves the
    // destination as it was.
    Variant result{};
    const Error status = VariantUnaryOp(thread, RowOf(which), result, At<Variant>(step->a.place, frame));
    if (Failed(status)) RaiseFailure(thread, status);
    // A plain copy is enough, since the destination is scratch space with nothing to release. The
    // result must therefore not be redirected to a variable.
    At<Variant>(step->c.place, frame) = result;
    YieldAfterCall(thread);
}

// The matcher is a template argument, so the choice between Text and Binary is made at
// translation.
template <auto match>
void Like(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    const auto& text = At<Variant>(step->a.place, frame);
    const auto& pattern = At<Variant>(step->b.place, frame);
    // If either side is Null the answer is Null, and the matcher is not called.
    Variant result = Variant::ofType(VarType::Null);
    if (!text.is(VarType::Null) && !pattern.is(VarType::Null)) {
        int16_t truth = kFalse;
        if (const Error status = match(thread, truth, text, pattern); Failed(status)) RaiseFailure(thread, status);
        result = Variant::ofInteger(truth);
    }
    At<Variant>(step->c.place, frame) = result;
    YieldAfterCall(thread);
}

// This handles the assignments in which something must be copied or released, which may run code
// or fail; hence the recorded state and the yield.
[[gnu::noinline]] void AssignSlowly(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Publish(step, top, thread);
    AssignVariant(thread, At<Variant>(step->c.place, frame), At<Variant>(step->a.place, frame));
    YieldAfterCall(thread);
}

void Assign(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    const auto& source = At<Variant>(step->a.place, frame);
    auto& destination = At<Variant>(step->c.place, frame);
    // A source that owns something cannot be shared by copying its bytes, and a destination that
    // owns something would lose it. Only when neither does is a plain copy right.
    if (source.holdsResource() || destination.holdsResource()) return AssignSlowly(step, frame, top, thread);
    destination = source;
    return Continue(step + 1, frame, top, thread);
}

[[gnu::noinline]] void ClearLater(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    // Nothing is cleared here. The Variant's address goes on the release list under the current
    // frame, so the Variant has to stay in place until that list is worked off.
    Publish(step, top, thread);
    thread.machine.releases.add(thread, CallFrame::Of(frame), ReleaseList::Kind::Variant,
                                &At<Variant>(step->a.place, frame));
}

/// A temporary's string can wait until the temporary is used again, but its object is released with the statement.
void ClearAtNextStatement(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    // The type is known only at run time, so the step is emitted for each such temporary and costs
    // one test when it holds no object.
    if (At<Variant>(step->a.place, frame).is(VarType::Object)) return ClearLater(step, frame, top, thread);
    return Continue(step + 1, frame, top, thread);
}

// This and MakeReference run as operations: they work on the machine's own stack and not on the
// places named by a step.
void PushAsRecord(moxThread& thread, const Operands&) {
    thread.machine.push(PopVariant(thread));
}

void MakeReference(moxThread& thread, const Operands& operands) {
    Machine& machine = thread.machine;
    const auto type = static_cast<VarType>(operands[0]);
    // A String variable is passed through a cell that holds a script string made from its text.
    // For other types the address already on the stack is used as it is.
    if (type == VarType::String) {
        auto* const cell = static_cast<StringCell*>(thread.heap().allocate(sizeof(StringCell)));
        if (cell == nullptr) thread.raise(Error::OutOfMemory);
        *cell = {};
        // The cell is emptied and registered before anything else can fail. If making the string
        // runs out of memory, the release list already has the cell and finds no stale pointers in
        // it.
        machine.releases.add(thread, machine.frame(), ReleaseList::Kind::StringCell, cell);
        // The cell remembers the variable's descriptor, and its own address takes the place of the
        // descriptor's on the stack.
        cell->variable = machine.popAddress<StringDescr>();
        cell->string = MakeScriptString(TextOf(*cell->variable));
        if (cell->string == nullptr) thread.raise(Error::OutOfMemory);
        machine.pushAddress(cell);
    }
    // The type goes above the address. The cast through uint16_t leaves the upper half of the slot
    // zero.
    machine.push<uint32_t>(static_cast<uint16_t>(ByReference(type)));
}

// The Variant is built once, at translation, in storage got from the translator. The pushed value
// only names it, so Empty and Null cost no step until something reads them.
Value Constant(Translator& translator, VarType type) {
    void* const constant = translator.constant(sizeof(Variant));
    Store<Variant>(constant, Variant::ofType(type));
    Value value = Value::Private(AtAddress(constant), kVariant);
    value.holdsNoObject = true;
    return value;
}

void TranslateAssignment(Translator& translator, const Value& value, Place destination) {
    // If the step that made the value can write to the destination directly, there is nothing to
    // copy. TranslateBinary supplies an assigning handler for that case.
    if (translator.redirect(value.field.place, kVariant, destination)) return;
    translator.emit(Assign, value.field, {}, FieldOf(destination));
}

/// For a handler that can only write scratch space. An operator gives no object, and asks none for its value if its
/// operands hold none.
void ProduceInScratch(Translator& translator, Handler handler, const Value& a, const Value& b) {
    const Place result = translator.scratch();
    translator.emit(handler, a.field, b.field, FieldOf(result));
    // Without objects among the operands no script code can run, so texts that pending entries
    // refer to stay as they are.
    if (a.holdsNoObject && b.holdsNoObject) translator.keepsText();
    translator.push(Value::Private(result, kVariant));
    translator.notesNoObject();
}

/// The same for one operand.
void ProduceInScratch(Translator& translator, Handler handler, const Value& operand) {
    Value none{};
    // The missing operand must not count as a possible object, or no unary operator could be noted
    // as keeping text.
    none.holdsNoObject = true;
    ProduceInScratch(translator, handler, operand, none);
}

template <Operator which>
void TranslateBinary(Translator& translator) {
    // The right operand lies on top and is taken first.
    const Value rightValue = translator.takeVariant();
    const Value leftValue = translator.takeVariant();
    const Field right = rightValue.field;
    const Field left = leftValue.field;
    // It asks no object for its value, frees no text but its result's, and gives no object.
    const bool asksNoObject = leftValue.holdsNoObject && rightValue.holdsNoObject;
    if constexpr (IsComparison(which)) {
        // The jump is looked for two opcodes ahead, past the conversion to a condition. Both are
        // checked before either is consumed, so a comparison whose value is used otherwise leaves
        // the stream untouched.
        const bool jumpFollows = translator.nextIs(Op::JUMPIF_TRUE_W, 2) || translator.nextIs(Op::JUMPIF_FALSE_W, 2);
        if (translator.nextIs(Op::OP_CVT_V_I_FORIF) && jumpFollows) {
            translator.advance();
            // The branch is used without a test because the jump was seen just above, and the
            // conversion in between has been skipped.
            const Branch branch = *translator.takeBranch();
            // Unlike strings, this cannot jump on the opposite relation: with a Null operand
            // neither "less" nor "greater or equal" is true. The handler keeps the operator and is
            // told which answer to wait for.
            const Handler handler = branch.when ? CompareAndBranch<which, true> : CompareAndBranch<which, false>;
            return translator.emitBranch(handler, left, right, branch);
        }
    }
    // These two can give a String, which needs an owner. They write to the temporary named by the
    // operand, and use the handler that releases what was there before.
    if constexpr (which == Operator::Plus || which == Operator::Concatenation) {
        translator.assignTemporary(translator.placeOf(0), kVariant, Binary<which, true>, left, right);
        if (asksNoObject) translator.keepsText();
        translator.push(Value::Private(translator.placeOf(0), kVariant));
    } else {
        // Two handlers are given: the first writes to scratch space, and the other, which respects
        // what the destination owns, is for a result that goes to a variable instead.
        translator.produce(kVariant, Binary<which, false>, left, right, Binary<which, true>);
        if (asksNoObject) translator.keepsText();
    }
    translator.notesNoObject();
}

template <auto match>
void TranslateLike(Translator& translator) {
    // This is called while both operands are still on the stack, and the size covers the two of
    // them.
    translator.lendText(2 * kVariant);
    // The pattern is on top, so it is taken in a statement of its own, before the text.
    const Value pattern = translator.takeVariant();
    ProduceInScratch(translator, Like<match>, translator.takeVariant(), pattern);
}

}  // namespace

Variant Calculate(moxThread& thread, Operator which, const Variant& left, const Variant& right) {
    // The mode is that of the module running at the time, so it is looked up with each call and
    // not fixed at translation.
    const CompareMode mode = thread.machine.module().compareText ? CompareMode::Text : CompareMode::Binary;
    Variant result{};
    const Error status = VariantBinaryOp(thread, RowOf(which), result, left, right, mode);
    // Failures are raised here, so a caller that gets a result back has a valid one and needs no
    // check.
    if (Failed(status)) RaiseFailure(thread, status);
    return result;
}

Variant Converted(moxThread& thread, const Variant& source, VarType type) {
    Variant result{};
    if (const Error status = _MOXVARIANTCHANGETYPE(thread, result, source, type); Failed(status)) {
        RaiseFailure(thread, status);
    }
    return result;
}

void AssignVariant(moxThread& thread, Variant& variable, const Variant& value) {
    const Error status = _MOXVARIANTCOPY(thread, variable, value);
    // A pending error is raised whatever the status says, since an object may have reported one
    // during a copy that otherwise succeeded.
    thread.hasPendingError() ? thread.raisePendingError() : thread.check(status);
}

// False means that the opcode is not one of these, and that nothing has been taken or emitted.
bool TranslateVariants(Translator& translator, Op op) {
    switch (op) {
        using enum Op;
        case PUSHZ_V: translator.push(Constant(translator, VarType::Empty)); break;
        case NULL_V: translator.push(Constant(translator, VarType::Null)); break;
        case POP_V: translator.takeVariant(); break;
        case STORE_V: {
            // The address is above the value, so it is taken first, in its own statement.
            const Place destination = translator.takeAddress();
            TranslateAssignment(translator, translator.takeVariant(), destination);
            break;
        }
        case GENREF_V_W: {
            const Value value = translator.takeVariant();
            // The value may be built directly in the argument's temporary; otherwise it is copied
            // there. Either way its address is what the stack gets.
            if (!translator.redirectToArgument(value.field.place, kVariant, translator.placeOf(0))) {
                translator.emit(Assign, value.field, {}, FieldOf(translator.placeOf(0)));
                // A copy of a Variant that holds no object asks nothing of it, and the temporary holds no object.
                if (value.holdsNoObject) translator.keepsText();
            }
            // This holds for both ways of filling the temporary. PUSH_LOC_V_W asks for it later,
            // when it reads the temporary back.
            if (value.holdsNoObject) translator.wroteNoObject(translator.placeOf(0));
            // The step comes after the one that fills the temporary, because it looks at the type
            // found there at run time.
            translator.emit(ClearAtNextStatement, FieldOf(translator.placeOf(0)));
            translator.keepsText();
            translator.defersRelease();
            translator.push(Value::AddressOf(translator.placeOf(0)));
            // The note belongs to the address just pushed, and DEREF_V asks for it before it takes
            // that address.
            if (value.holdsNoObject) translator.notesNoObject();
            break;
        }
        case CLEARV: {
            // Only a call's result temporary is cleared so. It holds a String at most, since an object put in a
            // temporary is released with its statement; emptying it runs no code of a script.
            const Place variant = translator.takeAddress();
            const size_t steps = translator.procedure.steps.size();
            // Clearing is an assignment of Empty, so whatever the Variant owned is released in the
            // slow way of Assign. If the assignment was redirected no step was added, and there is
            // none to make a note about.
            TranslateAssignment(translator, Constant(translator, VarType::Empty), variant);
            if (translator.procedure.steps.size() > steps) translator.keepsText();
            translator.push(Value::AddressOf(variant));
            break;
        }
        case DEREF_BYVAL_V: translator.operation(PushAsRecord); break;
        case CVT_BYREF_V:
            translator.operation(MakeReference);
            // MakeReference may put a cell on the release list, so the translator must know that
            // something is left to release.
            translator.defersRelease();
            break;

        // Each operator is compiled into handlers of its own. Exponentiation, Imp and Eqv have no
        // quick way and always reach the operator table, as do integer division, Mod, And, Or and
        // Xor when an operand is a Double.
        case ADD_V: TranslateBinary<Operator::Plus>(translator); break;
        case SUB_V: TranslateBinary<Operator::Subtraction>(translator); break;
        case MUL_V: TranslateBinary<Operator::Multiplication>(translator); break;
        case DIV_V: TranslateBinary<Operator::Division>(translator); break;
        case IDIV_V: TranslateBinary<Operator::IntegerDivision>(translator); break;
        case MOD_V: TranslateBinary<Operator::Modulo>(translator); break;
        case POW_V: TranslateBinary<Operator::Exponentiation>(translator); break;
        case CAT_V: TranslateBinary<Operator::Concatenation>(translator); break;
        case AND_V: TranslateBinary<Operator::And>(translator); break;
        case OR_V: TranslateBinary<Operator::Or>(translator); break;
        case XOR_V: TranslateBinary<Operator::Xor>(translator); break;
        case IMP_V: TranslateBinary<Operator::Imp>(translator); break;
        case EQV_V: TranslateBinary<Operator::Eqv>(translator); break;
        case EQ_V: TranslateBinary<Operator::Equal>(translator); break;
        case NE_V: TranslateBinary<Operator::NotEqual>(translator); break;
        case LT_V: TranslateBinary<Operator::Less>(translator); break;
        case LE_V: TranslateBinary<Operator::LessOrEqual>(translator); break;
        case GT_V: TranslateBinary<Operator::Greater>(translator); break;
        case GE_V: TranslateBinary<Operator::GreaterOrEqual>(translator); break;
        // Negation and Not have no quick way either: each runs through VariantUnaryOp and writes
        // to scratch space.
        case NEG_V: ProduceInScratch(translator, Unary<Operator::Negation>, translator.takeVariant()); break;
        case NOT_V: ProduceInScratch(translator, Unary<Operator::Not>, translator.takeVariant()); break;
        case LIKE_V: TranslateLike<LikeMatchText>(translator); break;
        case LIKE_V_BIN: TranslateLike<LikeMatchBinary>(translator); break;
        default: return false;
    }
    return true;
}

}  // namespace kx::interpreter
