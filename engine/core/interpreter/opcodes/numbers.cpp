// The operators of the numeric types. One template serves every operator, type and combination of operands; a
// comparison that a conditional jump follows is made one step with it.
#include <functional>
#include <utility>

#include "engine/core/interpreter/translator.h"
#include "engine/core/values/arithmetic.h"

namespace kx::interpreter {
namespace {

using Integer = int16_t;
using Long = int32_t;

// Gives the result through the reference and the outcome as the return value. The function is a
// template argument of `Binary`, so each operator has a handler of its own and no pointer is
// looked up when the step runs.
template <class T>
using BinaryFunction = Error (*)(T& result, T left, T right);

// Integer operands are promoted to int before `Function` sees them, and the cast takes the low 16
// bits back. No bit pattern is out of range for T, so the status is None whatever the operands
// are.
template <class T, class Function>
Error Bitwise(T& result, T left, T right) {
    result = static_cast<T>(Function{}(left, right));
    return Error::None;
}

// Sets each bit in which the operands agree. With truth values, -1 and -1 give ~0 = -1, and -1 and
// 0 give ~(-1) = 0; with numbers, 5 and 3 give ~6 = -7.
struct Equivalence {
    int operator()(int left, int right) const { return ~(left ^ right); }
};

// Clears a bit only where `left` has it and `right` lacks it: -1 with 0 gives 0 | 0 = 0, while a
// `left` of 0 gives -1 whatever `right` is.
struct Implication {
    int operator()(int left, int right) const { return ~left | right; }
};

/// `c` = `a` operator `b`. A failure leaves `c` as it was.
template <class T, BinaryFunction<T> function>
struct Binary {
    template <Mode left, Mode right>
    static void run(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
        Error status;
        {
            // The inner block ends the life of `result`, whose address has gone to `function`,
            // before the handler leaves through Fail or Continue. It starts without a value, so it
            // may be read only after a good status.
            T result;
            status = function(result, Read<T, left>(step->a, frame), Read<T, right>(step->b, frame));
            if (!Failed(status)) [[likely]]
                Write<T>(step->c, frame, result);
        }
        if (Failed(status)) [[unlikely]]
            return Fail(step, thread, status);
        return Continue(step + 1, frame, top, thread);
    }
};

// The modes of both operands are known at translation, so FormFor can choose the instantiation of
// `run` made for that pair. The step itself then carries only the two fields and the place of the
// result.
template <class T, BinaryFunction<T> function>
void EmitBinary(Translator& translator, const Value& left, const Value& right) {
    translator.produce(sizeof(T), FormFor<Binary<T, function>>(left.mode(), right.mode()), left.field, right.field);
    translator.keepsText();
}

template <class T, BinaryFunction<T> function>
void TranslateBinary(Translator& translator) {
    // The right operand was pushed last and so comes off first. For 7 - 2 the first take gives 2
    // and the second 7; exchanging the takes would compute 2 - 7.
    const Value right = translator.take(sizeof(T));
    EmitBinary<T, function>(translator, translator.take(sizeof(T)), right);
}

// Keeps the rule of `Binary` that `c` is written only after success. Negation needs a status too:
// the Integer -32768 has no counterpart, since the type ends at 32767.
template <class T>
struct Negation {
    template <Mode mode>
    static void run(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
        T result;
        if (const Error status = Negate(result, Read<T, mode>(step->a, frame)); Failed(status)) [[unlikely]] {
            return Fail(step, thread, status);
        }
        Write<T>(step->c, frame, result);
        return Continue(step + 1, frame, top, thread);
    }
};

template <class T>
void TranslateNegation(Translator& translator) {
    const Value operand = translator.take(sizeof(T));
    translator.produce(sizeof(T), FormFor<Negation<T>>(operand.mode()), operand.field);
    translator.keepsText();
}

// Not is made from the exclusive-or handler with -1, which has all bits set, as the right operand:
// 5 becomes -6, -1 becomes 0 and 0 becomes -1. The constant is an immediate, so nothing is pushed
// for it.
template <class T>
void TranslateNot(Translator& translator) {
    EmitBinary<T, Bitwise<T, std::bit_xor<>>>(translator, translator.take(sizeof(T)), Value::Immediate(-1));
}

/// With `jumps`, goes to `c` if the relation holds; else writes its truth there.
template <class T, class Relation, bool jumps>
struct Comparison {
    template <Mode leftMode, Mode rightMode>
    static void run(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
        const T left = Read<T, leftMode>(step->a, frame);
        const T right = Read<T, rightMode>(step->b, frame);
        // A pair that cannot be ordered is an error rather than a false relation, and it leaves
        // before any jump or write. OppositeOf depends on this: "not a < b" means "b <= a" only
        // for values that have an order.
        if (!AreComparable(left, right)) [[unlikely]]
            return Fail(step, thread, Error::Overflow);
        if constexpr (jumps) {
            if (Relation{}(left, right)) return Continue(step->c.target, frame, top, thread);
        } else {
            Write<Integer>(step->c, frame, TruthOf(Relation{}(left, right)));
        }
        return Continue(step + 1, frame, top, thread);
    }
};

/// The relations that have handlers. The others are these with their operands exchanged.
enum class Relation : uint8_t { Less, LessOrEqual, Equal, NotEqual };

// Turns the relation, known only when translating, into a handler with the relation compiled in.
// NotEqual is served by the default label, so a new enumerator needs a case of its own.
template <class T, bool jumps>
Handler ComparisonFor(Relation relation, Mode left, Mode right) {
    switch (relation) {
        case Relation::Less: return FormFor<Comparison<T, std::less<T>, jumps>>(left, right);
        case Relation::LessOrEqual: return FormFor<Comparison<T, std::less_equal<T>, jumps>>(left, right);
        case Relation::Equal: return FormFor<Comparison<T, std::equal_to<T>, jumps>>(left, right);
        default: return FormFor<Comparison<T, std::not_equal_to<T>, jumps>>(left, right);
    }
}

/// The relation that holds of the exchanged operands exactly when `relation` does not.
Relation OppositeOf(Relation relation) {
    using enum Relation;
    // Indexed by the enumerators' values, so both lists must keep the same order. Not 5 < 3
    // becomes 3 <= 5, and not 5 <= 3 becomes 3 < 5. For Equal and NotEqual the exchange of
    // operands changes nothing.
    constexpr Relation kOpposites[] = {LessOrEqual, Less, NotEqual, Equal};
    return kOpposites[static_cast<size_t>(relation)];
}

// Without a branch the truth becomes a value on the stack, and it has the size of an Integer
// whatever T is. With one, no truth value is made and the step jumps by itself.
template <class T>
void EmitComparison(Translator& translator, Relation relation, Value left, Value right, std::optional<Branch> branch) {
    if (!branch) {
        const Handler handler = ComparisonFor<T, false>(relation, left.mode(), right.mode());
        translator.produce(sizeof(Integer), handler, left.field, right.field);
        return translator.keepsText();
    }
    // A jumping handler jumps only when its relation holds, so a jump on false is turned into one
    // on the opposite relation. "Jump unless a < b" is emitted as "jump if b <= a"; the relation
    // and the operands have to change together.
    if (!branch->when) {
        relation = OppositeOf(relation);
        std::swap(left, right);
    }
    translator.emitBranch(ComparisonFor<T, true>(relation, left.mode(), right.mode()), left.field, right.field,
                          *branch);
}

enum class Order : bool { AsPushed, Exchanged };

template <class T>
void TranslateComparison(Translator& translator, Relation relation, Order order = Order::AsPushed) {
    Value right = translator.take(sizeof(T));
    Value left = translator.take(sizeof(T));
    // Greater and GreaterOrEqual have no handlers: a > b is asked as b < a. For 7 > 4 the operands
    // become 4 and 7, and Less holds. This comes before any exchange for a branch, which may swap
    // them once more.
    if (order == Order::Exchanged) std::swap(left, right);
    EmitComparison<T>(translator, relation, left, right, translator.takeBranch());
}

/// The opcodes that every numeric type has.
struct Family {
    Op add, subtract, multiply, negate, less, greater, lessOrEqual, greaterOrEqual, equal, notEqual;
};

/// Those of Integer and Long alone.
struct WholeFamily {
    Op divide, modulo, bitNot, bitAnd, bitOr, bitXor, equivalence, implication;
};

// Tries the opcode against one type's table and returns false, with nothing taken from the
// translator, if it is not there. That lets the caller go on to the next table. Division is left
// out because the types do not share it in this form.
template <class T>
bool TranslateFamily(Translator& translator, Op op, const Family& family) {
    using enum Relation;
    // clang-format off
    if (op == family.add)                 TranslateBinary<T, Add<T>>(translator);
    else if (op == family.subtract)       TranslateBinary<T, Subtract<T>>(translator);
    else if (op == family.multiply)       TranslateBinary<T, Multiply<T>>(translator);
    else if (op == family.negate)         TranslateNegation<T>(translator);
    else if (op == family.less)           TranslateComparison<T>(translator, Less);
    else if (op == family.greater)        TranslateComparison<T>(translator, Less, Order::Exchanged);
    else if (op == family.lessOrEqual)    TranslateComparison<T>(translator, LessOrEqual);
    else if (op == family.greaterOrEqual) TranslateComparison<T>(translator, LessOrEqual, Order::Exchanged);
    else if (op == family.equal)          TranslateComparison<T>(translator, Equal);
    else if (op == family.notEqual)       TranslateComparison<T>(translator, NotEqual);
    else return false;
    // clang-format on
    return true;
}

// Chosen over the other overload by the type of `family`. T has to be a whole type, since the
// bitwise functions are instantiated for it.
template <class T>
bool TranslateFamily(Translator& translator, Op op, const WholeFamily& family) {
    // clang-format off
    if (op == family.divide)           TranslateBinary<T, Divide<T>>(translator);
    else if (op == family.modulo)      TranslateBinary<T, Modulo<T>>(translator);
    else if (op == family.bitNot)      TranslateNot<T>(translator);
    else if (op == family.bitAnd)      TranslateBinary<T, Bitwise<T, std::bit_and<>>>(translator);
    else if (op == family.bitOr)       TranslateBinary<T, Bitwise<T, std::bit_or<>>>(translator);
    else if (op == family.bitXor)      TranslateBinary<T, Bitwise<T, std::bit_xor<>>>(translator);
    else if (op == family.equivalence) TranslateBinary<T, Bitwise<T, Equivalence>>(translator);
    else if (op == family.implication) TranslateBinary<T, Bitwise<T, Implication>>(translator);
    else return false;
    // clang-format on
    return true;
}

using enum Op;
// The tables are filled by position, in the order in which the fields of the two structs are
// declared. All entries are of type Op, so one in the wrong place still compiles and gives its
// opcode the handler of another operator.
constexpr Family kInteger{ADD_I, SUB_I, MUL_I, MINUS_I, LT_I, GT_I, LE_I, GE_I, EQ_I, NE_I};
constexpr Family kLong{ADD_L, SUB_L, MUL_L, MINUS_L, LT_L, GT_L, LE_L, GE_L, EQ_L, NE_L};
constexpr Family kSingle{ADD_F, SUB_F, MUL_F, MINUS_F, LT_F, GT_F, LE_F, GE_F, EQ_F, NE_F};
constexpr Family kDouble{ADD_D, SUB_D, MUL_D, MINUS_D, LT_D, GT_D, LE_D, GE_D, EQ_D, NE_D};
constexpr Family kCurrency{ADD_C, SUB_C, MUL_C, MINUS_C, LT_C, GT_C, LE_C, GE_C, EQ_C, NE_C};
constexpr WholeFamily kWholeInteger{DIV_I, MOD_I, NOT_I, AND_I, OR_I, XOR_I, EQV_I, IMP_I};
constexpr WholeFamily kWholeLong{DIV_L, MOD_L, NOT_L, AND_L, OR_L, XOR_L, EQV_L, IMP_L};

}  // namespace

// Returns false for an opcode that is none of the numeric ones, and then has changed nothing in
// the translator. The cases in the switch are those that no table holds.
bool TranslateNumbers(Translator& translator, Op op) {
    switch (op) {
        case DIV_F: TranslateBinary<float, Divide<float>>(translator); return true;
        case DIV_D: TranslateBinary<double, Divide<double>>(translator); return true;
        case POW_D: TranslateBinary<double, Power>(translator); return true;
        // An ordinary addition with an immediate 1 on the right, so it fails in the same way as
        // ADD_I does.
        case INC_I:
            EmitBinary<Integer, Add<Integer>>(translator, translator.take(sizeof(Integer)), Value::Immediate(1));
            return true;
        // The value is compared with 0, so any number but 0 counts as true, not just -1. The jump
        // is this very instruction, so its branch is asked for directly, not looked for after it.
        // A jump on false comes out of EmitComparison as Equal with the operands exchanged.
        case JUMPIF_TRUE_W:
        case JUMPIF_FALSE_W:
            EmitComparison<Integer>(translator, Relation::NotEqual, translator.take(sizeof(Integer)),
                                    Value::Immediate(0), translator.branch());
            return true;
        default:
            // The || stops at the first table that has the opcode. No opcode stands in two tables,
            // so their order decides only how many comparisons are made, not which handler is
            // chosen.
            return TranslateFamily<Integer>(translator, op, kInteger) || TranslateFamily<Long>(translator, op, kLong) ||
                   TranslateFamily<double>(translator, op, kDouble) ||
                   TranslateFamily<Integer>(translator, op, kWholeInteger) ||
                   TranslateFamily<Long>(translator, op, kWholeLong) ||
                   TranslateFamily<float>(translator, op, kSingle) ||
                   TranslateFamily<Currency>(translator, op, kCurrency);
    }
}

}  // namespace kx::interpreter
