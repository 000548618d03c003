// The routines in the cells of the operator table: the typed operators and conversions, taking and giving variants.
// Only operator_table.cpp uses them.
#pragma once

#include <optional>
#include <string>

#include "engine/core/values/arithmetic.h"
#include "engine/core/values/context.h"
#include "engine/core/values/operator_table.h"
#include "engine/core/values/text_conversion.h"
#include "engine/core/values/variant.h"

namespace kx::typed {

// Reads the operands' payloads as a fixed C++ type, runs one operation on them and writes the
// payload of the result. ValueOf does not look at a variant's type, so the caller has to pick the
// routine that matches the operands. The result's type is the caller's to set as well: the one
// type written here is Null, by Bitwise. Each row is a struct whose routine member gives the
// function for an operand type, and comparisons and conversions add members for strings and dates.
template <class T>
T ValueOf(const Variant& variant) {
    return Load<T>(&variant.value);
}

// Both operands are loaded before the result is stored, so the result may be the same variant as
// an operand. The value is stored even when the operation fails, and is zero if the operation
// wrote nothing.
template <class T, Error (*Operation)(T&, T, T)>
Error Binary(MOXCONTEXT&, Variant& result, const Variant& left, const Variant& right) {
    T value{};
    const Error status = Operation(value, ValueOf<T>(left), ValueOf<T>(right));
    Store<T>(&result.value, value);
    return status;
}

// The last operand is ignored; it is there so that unary and binary routines share one signature.
// From and To differ for conversions and are the same for Negate.
template <class To, class From, Error (*Operation)(To&, From)>
Error Unary(MOXCONTEXT&, Variant& result, const Variant& operand, const Variant&) {
    To value{};
    const Error status = Operation(value, ValueOf<From>(operand));
    Store<To>(&result.value, value);
    return status;
}

// The arithmetic rows, each as a family of routines by operand type.

struct Sum {
    template <class T>
    static constexpr TypedRoutine routine = Binary<T, Add<T>>;
};

struct Difference {
    template <class T>
    static constexpr TypedRoutine routine = Binary<T, Subtract<T>>;
};

struct Opposite {
    template <class T>
    static constexpr TypedRoutine routine = Unary<T, T, Negate<T>>;
};

struct Product {
    // Long takes MultiplyMagnitudes instead of Multiply. Both arms of the conditional are
    // instantiated, so Multiply<T> has to be valid for int32_t too.
    template <class T>
    static constexpr TypedRoutine routine =
        std::is_same_v<T, int32_t> ? Binary<int32_t, MultiplyMagnitudes> : Binary<T, Multiply<T>>;
};

struct WholeQuotient {
    template <class T>
    static constexpr TypedRoutine routine = Binary<T, Divide<T>>;
};

struct Remainder {
    template <class T>
    static constexpr TypedRoutine routine = Binary<T, Modulo<T>>;
};

/// A Single divisor that is not finite is the result; a Double one is refused.
template <std::floating_point T>
Error Quotient(T& result, T left, T right) {
    // Divide sees only finite divisors, but zero is finite and still reaches it. For a Single, 1
    // divided by infinity therefore gives infinity here, not 0.
    if (std::isfinite(right)) return Divide(result, left, right);
    result = right;
    return std::is_same_v<T, float> ? Error::None : Error::NotANumber;
}

// The logical rows. And, Or and Imp let one Null through: their result is Null unless the other operand decides it.

template <class Logic>
struct Bitwise {
    template <class T>
    static Error compute(MOXCONTEXT&, Variant& result, const Variant& left, const Variant& right) {
        // An empty optional stands for Null. Both operands are read before Logic runs, so the
        // right one must be a readable variant even for Complement, which ignores it.
        const auto bitsOf = [](const Variant& operand) {
            return operand.is(VarType::Null) ? std::nullopt : std::optional<int32_t>{ValueOf<T>(operand)};
        };
        if (const std::optional<int32_t> bits = Logic{}(bitsOf(left), bitsOf(right))) {
            // Narrowing loses nothing: a 16-bit operand was sign-extended, and bitwise operators
            // keep the upper bits equal to the sign. Not 5 is -6 in either width.
            Store<T>(&result.value, static_cast<T>(*bits));
        } else {
            result.setType(VarType::Null);
        }
        return Error::None;
    }

    template <class T>
    static constexpr TypedRoutine routine = compute<T>;
};

using Bits = std::optional<int32_t>;

struct Conjunction {
    Bits operator()(Bits left, Bits right) const {
        if (left && right) return *left & *right;
        // An empty optional never equals 0, so this finds a known zero operand. Null And 0 is 0,
        // while Null And 5 stays Null.
        return left == 0 || right == 0 ? Bits{0} : std::nullopt;
    }
};

struct Disjunction {
    Bits operator()(Bits left, Bits right) const {
        // Null counts as no bits here, so Null Or 5 is 5. A total of 0 is a real answer only if
        // both operands are known: 0 Or 0 is 0, but Null Or 0 is Null.
        const int32_t bits = left.value_or(0) | right.value_or(0);
        return (left && right) || bits != 0 ? Bits{bits} : std::nullopt;
    }
};

struct Complement {
    Bits operator()(Bits operand, Bits) const { return operand ? Bits{~*operand} : std::nullopt; }
};

struct Implication {
    // Computed as (Not left) Or right, and so takes over the Null rule of Or: 0 Imp Null is -1,
    // because Not 0 already has all bits set, but -1 Imp Null is Null.
    Bits operator()(Bits left, Bits right) const { return Disjunction{}(Complement{}(left, left), right); }
};

struct ExclusiveOr {
    Bits operator()(Bits left, Bits right) const { return left && right ? Bits{*left ^ *right} : std::nullopt; }
};

struct Equivalence {
    // Inverting one side of an exclusive or sets the bits in which the operands agree: 5 Eqv 5 is
    // -6 Xor 5, which is -1. A Null on either side gives Null.
    Bits operator()(Bits left, Bits right) const { return ExclusiveOr{}(Complement{}(left, left), right); }
};

template <class Relation>
struct Comparison {
    template <class T>
    static Error numbers(MOXCONTEXT&, Variant& result, const Variant& left, const Variant& right) {
        // Tested before the relation, so that operands without an order give an error instead of a
        // plain False. The result is left unwritten then.
        if (!AreComparable(ValueOf<T>(left), ValueOf<T>(right))) return Error::NotANumber;
        result.value.integer = TruthOf(Relation{}(ValueOf<T>(left), ValueOf<T>(right)));
        return Error::None;
    }

    template <CompareMode Mode>
    static Error strings(MOXCONTEXT& context, Variant& result, const Variant& left, const Variant& right) {
        // Only a text comparison depends on the context's encoding; other modes give the same
        // answer in every context.
        const platform::ScriptEncoding encoding =
            Mode == CompareMode::Text ? context.textEncoding() : platform::ScriptEncoding::Utf8;
        // The comparison yields a signed ordering, so the same Relation serves strings by being
        // applied to that ordering and 0: for a less-than relation, an ordering of -1 is true.
        result.value.integer = TruthOf(Relation{}(CompareStringPieces(left.text(), right.text(), Mode, encoding), 0));
        return Error::None;
    }

    template <class T>
    static constexpr TypedRoutine routine = numbers<T>;
};

/// A Null operand contributes nothing.
inline Error Concatenate(MOXCONTEXT&, Variant& result, const Variant& left, const Variant& right) {
    char* string = nullptr;
    Error status = Error::None;
    if (left.is(VarType::Null) || right.is(VarType::Null)) {
        // The remaining operand is copied, not shared, so Null & "ab" gives a string of its own.
        status = CopyScriptString(string, (left.is(VarType::Null) ? right : left).value.string);
    } else {
        status = ConcatScriptStrings(string, left.text(), right.text());
    }
    result.value.string = string;
    return status;
}

// The conversion rows, each as a family by source type with two routines of its own.

template <class To>
struct ToNumber {
    template <class From>
    static constexpr TypedRoutine routine = Unary<To, From, ConvertNumber<To, From>>;
    // A Date's payload is read as a double, so the Double conversion serves for it.
    static constexpr TypedRoutine fromDate = routine<double>;

    static Error fromString(MOXCONTEXT&, Variant& result, const Variant& operand, const Variant&) {
        To value{};
        const Error status = TextToNumber(value, operand.text());
        Store<To>(&result.value, value);
        return status;
    }
};

// Numbers and dates convert as they do to Double, since a date is a serial number held in a
// double. Only text needs its own parser, and this fromString hides the inherited one.
struct ToDate : ToNumber<double> {
    static Error fromString(MOXCONTEXT& context, Variant& result, const Variant& operand, const Variant&) {
        double serial = 0;
        const Error status = TextToDate(context, serial, operand.text());
        result.value.date = serial;
        return status;
    }
};

struct ToString {
    static Error store(Variant& result, std::string_view text) {
        // The pointer is overwritten without releasing what was there, so the result must not own
        // a string on entry.
        result.value.string = MakeScriptString(text);
        return result.value.string != nullptr ? Error::None : Error::OutOfMemory;
    }

    template <class From>
    static Error fromNumber(MOXCONTEXT&, Variant& result, const Variant& operand, const Variant&) {
        return store(result, NumberToText(ValueOf<From>(operand)));
    }

    static Error fromDate(MOXCONTEXT& context, Variant& result, const Variant& operand, const Variant&) {
        std::string text;
        const Error status = DateToText(context, text, operand.value.date);
        return Failed(status) ? status : store(result, text);
    }

    template <class From>
    static constexpr TypedRoutine routine = fromNumber<From>;
    // String to String has no routine, so whoever takes this entry must test for null before
    // calling.
    static constexpr TypedRoutine fromString = nullptr;
};

/// Only compiled code does this: a variant cannot hold a Variant.
struct ToVariant {
    // The null members keep the names that the other conversion families have, so this one can be
    // used in the same way.
    template <class From>
    static constexpr TypedRoutine routine = nullptr;
    static constexpr TypedRoutine fromDate = nullptr;
    static constexpr TypedRoutine fromString = nullptr;
};

}  // namespace kx::typed
