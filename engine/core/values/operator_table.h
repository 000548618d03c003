// The language's operators and conversions, described once: a row for each, and in it a cell for each operand type.
// The compiler picks opcodes from it; constant folding and the Variant opcodes evaluate through it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/modules/opcodes.h"
#include "engine/core/values/errors.h"
#include "engine/core/values/string_compare.h"
#include "engine/core/values/type_handle.h"

namespace kx {

class MOXCONTEXT;
struct Variant;

/// The rows, in order.
enum class Operator : uint8_t {
    Addition,
    Plus,  ///< Addition under the name "+", as ADD_V uses it.
    Subtraction,
    Negation,
    Multiplication,
    Division,
    IntegerDivision,
    Exponentiation,
    Modulo,
    Concatenation,
    NotEqual,
    Equal,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Not,
    And,
    Or,
    Xor,
    Imp,
    Eqv,
    ToNull,
    ToInteger,
    ToLong,
    ToSingle,
    ToDouble,
    ToCurrency,
    ToDate,
    ToString,
    ToVariant,
};

/// Computes one cell into the variant `result`, which already has the cell's result type. The operands have the cell's
/// operand type, or are Null where the row lets Null through; a unary routine ignores `right`.
using TypedRoutine = Error (*)(MOXCONTEXT& context, Variant& result, const Variant& left, const Variant& right);

struct OperatorCell {
    VarType resultType = VarType::Invalid;
    bool hasOpcode = false;  ///< False where a conversion needs no code.
    Op opcode{};
    /// The opcode's operand names the temporary that receives the result: a String or a Variant one, as the result is.
    bool takesTemporary = false;
    TypedRoutine routine = nullptr;  ///< Null where the operand or the result is a Variant, or nothing is to be done.

    constexpr bool isValid() const { return resultType != VarType::Invalid; }
};

struct OperatorRow {
    static constexpr size_t kCellCount = static_cast<size_t>(VarType::Variant) + 1;

    std::string_view name;            ///< For messages.
    std::string_view method;          ///< The class method that does this for an object; empty in conversions.
    std::string_view reversedMethod;  ///< The one called when only the right operand is an object; may be empty.
    VarType (*rule)(VarType left, VarType right);
    std::array<OperatorCell, kCellCount> cells;
    OperatorCell binaryStringCell;  ///< A comparison's String cell under Option Compare Binary.

    /// The type that the operands are converted to: Null when the result is simply Null, Invalid for an Invalid
    /// operand.
    constexpr VarType selectType(VarType left, VarType right = VarType::Empty) const {
        return left == VarType::Invalid || right == VarType::Invalid ? VarType::Invalid : rule(left, right);
    }

    /// The cell of an operand type; an invalid one for any type that the operator does not take.
    constexpr const OperatorCell& cell(VarType type, CompareMode mode = CompareMode::Binary) const {
        if (type == VarType::String && mode == CompareMode::Binary && binaryStringCell.isValid())
            return binaryStringCell;
        return cells[type <= VarType::Variant ? static_cast<size_t>(type) : 0];
    }
};

extern const std::array<OperatorRow, static_cast<size_t>(Operator::ToVariant) + 1> OperatorTable;

inline const OperatorRow& RowOf(Operator which) {
    return OperatorTable[static_cast<size_t>(which)];
}

/// The row of the conversions to `target`, whose cells go by source type; null when there is none.
const OperatorRow* ConversionRow(VarType target);

/// Applies a binary operator to two variants, retrying in a wider type after an overflow. `result` is a stored variant
/// whose old value is released last, so it may be an operand; it is Empty after a failure. Fails with 5, 6, 7, 11, 14
/// or Error::InvalidArguments; see RunTimeErrorOf. `mode` is the Option Compare of the script that asks.
[[nodiscard]] Error VariantBinaryOp(MOXCONTEXT& context, const OperatorRow& row, Variant& result, const Variant& left,
                                    const Variant& right, CompareMode mode = CompareMode::Binary);

/// The same for negation, Not and the conversion rows.
[[nodiscard]] Error VariantUnaryOp(MOXCONTEXT& context, const OperatorRow& row, Variant& result,
                                   const Variant& operand);

}  // namespace kx
