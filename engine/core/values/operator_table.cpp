// The operator table: the rules that choose an operation's type from those of its operands, and the rows.
#include "engine/core/values/operator_table.h"

#include <algorithm>
#include <functional>

#include "engine/core/values/typed_routines.h"

namespace kx {

namespace {

using enum VarType;
using enum Op;

// VarType's enumerators would otherwise compete with the types of the same names.
constexpr VarType kCurrency = VarType::Currency;
constexpr VarType kVariant = VarType::Variant;

constexpr bool Either(VarType left, VarType right, VarType type) {
    return left == type || right == type;
}

// Matches the two types in either order. They must differ: with one type given twice, a single
// matching operand would pass, so SumType spells out its test for two Strings.
constexpr bool IsPair(VarType left, VarType right, VarType first, VarType second) {
    return Either(left, right, first) && Either(left, right, second);
}

/// What most rules begin with: a Variant operand leaves the choice to run time, and a Null one makes the result Null.
template <VarType (*Rule)(VarType, VarType)>
constexpr VarType UnlessVariantOrNull(VarType left, VarType right) {
    // Variant is tested before Null, so the two together give Variant and run time decides. The
    // wrapped Rule sees neither type.
    if (Either(left, right, kVariant)) return kVariant;
    return Either(left, right, Null) ? Null : Rule(left, right);
}

// Compares types by their VarType order, in which the numbers run Integer, Long, Single, Double,
// Currency, Date, with String after them. Integer with Long gives Long, and Double with Currency
// gives Currency. The result is the type that both operands are converted to.
constexpr VarType LargerNumber(VarType left, VarType right) {
    const VarType larger = std::max(left, right);
    if (larger == Empty) return Integer;
    // String lies beyond Date and is computed as Double. Single with Long widens too, because a
    // Single has 24 significant bits and cannot hold every Long: 16777217 would become 16777216.
    return larger > Date || IsPair(left, right, Single, Long) ? Double : larger;
}

// Two Strings are joined, and so is a String with Empty. A String with a number falls to
// LargerNumber, so "5" + 1 adds Doubles.
constexpr VarType SumType(VarType left, VarType right) {
    const bool areTexts = (left == String && right == String) || IsPair(left, right, String, Empty);
    return areTexts ? String : LargerNumber(left, right);
}

// String counts as Double before the comparison, so the other operand can still win: String with
// Currency gives Currency here, but Double in SumType.
constexpr VarType DifferenceType(VarType left, VarType right) {
    return LargerNumber(left == String ? Double : left, right == String ? Double : right);
}

// Currency times Single or Double is computed as Double, though DifferenceType would pick
// Currency. Currency times Integer stays Currency, and so does Currency times Currency, since
// equal types fail the left != right test.
constexpr VarType ProductType(VarType left, VarType right) {
    const bool mixesNumbers = IsNumeric(left) && IsNumeric(right) && left != right;
    const bool leavesItsUnit =
        Either(left, right, Date) || IsPair(left, right, kCurrency, Single) || IsPair(left, right, kCurrency, Double);
    return mixesNumbers && leavesItsUnit ? Double : DifferenceType(left, right);
}

// The division row has cells for Single, Double and Variant alone. Two Integers divide as Single,
// so 7 / 2 gives 3.5; a Long or Currency on either side makes it Double.
constexpr VarType QuotientType(VarType left, VarType right) {
    const auto fitsSingle = [](VarType type) { return type == Empty || type == Integer || type == Single; };
    return fitsSingle(left) && fitsSingle(right) ? Single : Double;
}

constexpr VarType WholeType(VarType left, VarType right) {
    return std::max(left, right) <= Integer ? Integer : Long;
}

constexpr VarType PowerType(VarType, VarType) {
    return Double;
}

// Single with Double narrows here instead of widening, so a Single .1 equals a Double .1. The
// Integer in the list gives two Empty operands a type that has a cell. Integer with String
// compares as String.
constexpr VarType ComparisonType(VarType left, VarType right) {
    return IsPair(left, right, Single, Double) ? Single : std::max({left, right, Integer});
}

// A lone Null must be caught before UnlessVariantOrNull turns the result into Null, because the
// other operand can settle it: 0 does for AND, -1 for OR. In XOR and EQV no operand can, so their
// rows do without this step.
constexpr VarType LogicRule(VarType left, VarType right) {
    return (left == Null) != (right == Null) ? Long : UnlessVariantOrNull<WholeType>(left, right);
}

// One Null operand still leads to the String cell, unlike in addition; it takes two to make the
// result Null.
constexpr VarType ConcatenationRule(VarType left, VarType right) {
    if (Either(left, right, kVariant)) return kVariant;
    return left == Null && right == Null ? Null : String;
}

constexpr VarType ConversionRule(VarType operand, VarType) {
    return operand == Empty ? Integer : operand;
}

constexpr VarType NegationRule(VarType operand, VarType) {
    return operand > Date && operand != kVariant ? Double : ConversionRule(operand, operand);
}

/// Null, like a String or an object, gets a type that Not does not take.
constexpr VarType NotRule(VarType operand, VarType) {
    if (operand == kVariant) return kVariant;
    // WholeType gives Integer for Empty and Integer, and Long for the wider numbers. The NOT row
    // has no Double cell, so Double leads the lookup to an invalid one.
    return operand == Empty || IsNumeric(operand) ? WholeType(operand, operand) : Double;
}

// Builds one row at compile time through chained calls. Cells start out invalid and later calls
// overwrite earlier ones, so the order within a chain counts.
class RowBuilder {
public:
    using Rule = VarType (*)(VarType, VarType);

    constexpr RowBuilder(std::string_view name, std::string_view method, std::string_view reversedMethod, Rule rule)
        : row_{name, method, reversedMethod, rule, {}, {}} {
        // GCC 12 drops the initial values of a constant array's elements once some of the others are assigned.
        row_.cells.fill({});
    }

    constexpr operator OperatorRow() const { return row_; }

    /// A cell whose result has the operands' type.
    constexpr RowBuilder& cell(VarType type, Op opcode, TypedRoutine routine = nullptr) {
        // Replaces the whole cell, which also clears takesTemporary; cellWithTemporary therefore
        // sets that flag afterwards.
        at(type) = {.resultType = type, .hasOpcode = true, .opcode = opcode, .routine = routine};
        return *this;
    }

    constexpr RowBuilder& cellWithTemporary(VarType type, Op opcode, TypedRoutine routine = nullptr) {
        cell(type, opcode, routine).at(type).takesTemporary = true;
        return *this;
    }

    template <class Family>
    constexpr RowBuilder& wholeNumbers(Op integer, Op longInteger) {
        return cell(Integer, integer, Family::template routine<int16_t>)
            .cell(Long, longInteger, Family::template routine<int32_t>);
    }

    /// Dates are computed as Doubles.
    template <class Family>
    constexpr RowBuilder& numbers(Op integer, Op longInteger, Op single, Op real, Op currency) {
        return wholeNumbers<Family>(integer, longInteger)
            .cell(Single, single, Family::template routine<float>)
            .cell(Double, real, Family::template routine<double>)
            .cell(kCurrency, currency, Family::template routine<kx::Currency>)
            .cell(Date, real, Family::template routine<double>);
    }

    /// Gives the cells from Integer to String one result type.
    constexpr RowBuilder& giving(VarType result) {
        // Changes the result type alone, so it must follow the calls that fill these cells: a
        // later cell() would put the operands' type back.
        for (VarType type : {Integer, Long, Single, Double, kCurrency, Date, String}) at(type).resultType = result;
        return *this;
    }

    constexpr OperatorCell& at(VarType type) { return row_.cells[static_cast<size_t>(type)]; }
    constexpr OperatorCell& binaryStringCell() { return row_.binaryStringCell; }

private:
    OperatorRow row_;
};

// A sum of Variants can turn out to be a String, so ADD_V names a temporary as STRCAT_W does.
// SUB_V needs none, since a difference is never a String.
constexpr OperatorRow AdditionRow(std::string_view name) {
    return RowBuilder{name, ".+", ".REV+", UnlessVariantOrNull<SumType>}
        .numbers<typed::Sum>(ADD_I, ADD_L, ADD_F, ADD_D, ADD_C)
        .cellWithTemporary(String, STRCAT_W, typed::Concatenate)
        .cellWithTemporary(kVariant, ADD_V);
}

struct ComparisonOpcodes {
    Op integer, longInteger, single, real, currency, text, binary, variant;
};

template <class Relation>
constexpr OperatorRow ComparisonRow(std::string_view name, std::string_view method, std::string_view reversedMethod,
                                    ComparisonOpcodes opcodes) {
    using Family = typed::Comparison<Relation>;
    RowBuilder row{name, method, reversedMethod, UnlessVariantOrNull<ComparisonType>};
    // The Variant cell keeps a Variant result instead of Integer, because a comparison with Null
    // gives Null.
    row.numbers<Family>(opcodes.integer, opcodes.longInteger, opcodes.single, opcodes.real, opcodes.currency)
        .cell(String, opcodes.text, Family::template strings<CompareMode::Text>)
        .giving(Integer)
        .cell(kVariant, opcodes.variant);
    // OperatorRow::cell prefers this cell for Strings in Binary mode, and the String cell set
    // above serves Text. In rows that leave it invalid, the ordinary String cell is used in both
    // modes.
    row.binaryStringCell() = {.resultType = Integer,
                              .hasOpcode = true,
                              .opcode = opcodes.binary,
                              .routine = Family::template strings<CompareMode::Binary>};
    return row;
}

/// Fills the target's own place in a list of ConversionOpcodes.
constexpr Op kSameType{};

/// By source type.
struct ConversionOpcodes {
    Op integer, longInteger, single, real, currency, date, string, variant;
};

template <class Family>
constexpr OperatorRow ConversionsTo(VarType target, std::string_view name, ConversionOpcodes opcodes) {
    RowBuilder row{name, {}, {}, ConversionRule};
    // The Date cell is filled twice: numbers() gives it the Double opcode, then the next call
    // replaces that. For CLNG, CVT_D_L gives way to CVT_DT_L.
    row.numbers<Family>(opcodes.integer, opcodes.longInteger, opcodes.single, opcodes.real, opcodes.currency)
        .cell(Date, opcodes.date, Family::fromDate)
        .cell(String, opcodes.string, Family::fromString)
        .cell(kVariant, opcodes.variant)
        .giving(target);
    row.at(kVariant).resultType = target;
    for (VarType source : {Integer, Long, Single, Double, kCurrency, Date, String, kVariant}) {
        // A String result needs a temporary whatever the source, a Variant result only when it
        // comes from a String.
        row.at(source).takesTemporary = target == String || (target == kVariant && source == String);
    }
    // Comes last to wipe what the steps above put into the target's own cell: kSameType, a routine
    // and, for CSTR, the temporary. hasOpcode falls back to false, so the conversion needs no
    // code.
    row.at(target) = {.resultType = target};
    return row;
}

// Null converts to Null without code, and any other source finds an invalid cell. The row also
// holds the place from which ConversionRow counts.
constexpr OperatorRow ConversionToNull() {
    RowBuilder row{"CNUL", {}, {}, ConversionRule};
    row.at(Null) = {.resultType = Null};
    return row;
}

}  // namespace

// clang-format off
constexpr std::array<OperatorRow, static_cast<size_t>(Operator::ToVariant) + 1> OperatorTable = {
    AdditionRow("addition"),
    AdditionRow("+"),
    RowBuilder{"subtraction", ".-", ".REV-", UnlessVariantOrNull<DifferenceType>}
        .numbers<typed::Difference>(SUB_I, SUB_L, SUB_F, SUB_D, SUB_C).cell(kVariant, SUB_V),
    RowBuilder{"negation", ".-", {}, NegationRule}
        .numbers<typed::Opposite>(MINUS_I, MINUS_L, MINUS_F, MINUS_D, MINUS_C).cell(kVariant, NEG_V),
    RowBuilder{"multiplication", ".*", ".REV*", UnlessVariantOrNull<ProductType>}
        .numbers<typed::Product>(MUL_I, MUL_L, MUL_F, MUL_D, MUL_C).cell(kVariant, MUL_V),
    RowBuilder{"division", "./", ".REV/", UnlessVariantOrNull<QuotientType>}
        .cell(Single, DIV_F, typed::Binary<float, typed::Quotient<float>>)
        .cell(Double, DIV_D, typed::Binary<double, typed::Quotient<double>>).cell(kVariant, DIV_V),
    RowBuilder{"integer division", ".\\", ".REV\\", UnlessVariantOrNull<WholeType>}
        .wholeNumbers<typed::WholeQuotient>(DIV_I, DIV_L).cell(kVariant, IDIV_V),
    RowBuilder{"exponentiation", ".^", ".REV^", UnlessVariantOrNull<PowerType>}
        .cell(Double, POW_D, typed::Binary<double, Power>).cell(kVariant, POW_V),
    RowBuilder{"MOD", ".MOD", ".REVMOD", UnlessVariantOrNull<WholeType>}
        .wholeNumbers<typed::Remainder>(MOD_I, MOD_L).cell(kVariant, MOD_V),
    RowBuilder{"concatenation", ".&", ".REV&", ConcatenationRule}
        .cellWithTemporary(String, STRCAT_W, typed::Concatenate).cellWithTemporary(kVariant, CAT_V),

    ComparisonRow<std::not_equal_to<>>( "<>", ".<>", ".REV<>", {NE_I, NE_L, NE_F, NE_D, NE_C, NE_STR, NE_STR_BIN, NE_V}),
    ComparisonRow<std::equal_to<>>(     "=",  ".EQ", ".REVEQ", {EQ_I, EQ_L, EQ_F, EQ_D, EQ_C, EQ_STR, EQ_STR_BIN, EQ_V}),
    ComparisonRow<std::less<>>(         "<",  ".<",  ".REV<",  {LT_I, LT_L, LT_F, LT_D, LT_C, LT_STR, LT_STR_BIN, LT_V}),
    ComparisonRow<std::less_equal<>>(   "<=", ".<=", ".REV<=", {LE_I, LE_L, LE_F, LE_D, LE_C, LE_STR, LE_STR_BIN, LE_V}),
    ComparisonRow<std::greater<>>(      ">",  ".>",  ".REV>",  {GT_I, GT_L, GT_F, GT_D, GT_C, GT_STR, GT_STR_BIN, GT_V}),
    ComparisonRow<std::greater_equal<>>(">=", ".>=", ".REV>=", {GE_I, GE_L, GE_F, GE_D, GE_C, GE_STR, GE_STR_BIN, GE_V}),

    RowBuilder{"NOT", ".NOT", ".REVNOT", NotRule}
        .wholeNumbers<typed::Bitwise<typed::Complement>>(NOT_I, NOT_L).cell(kVariant, NOT_V),
    RowBuilder{"AND", ".AND", ".REVAND", LogicRule}
        .wholeNumbers<typed::Bitwise<typed::Conjunction>>(AND_I, AND_L).cell(kVariant, AND_V),
    RowBuilder{"OR", ".OR", ".REVOR", LogicRule}
        .wholeNumbers<typed::Bitwise<typed::Disjunction>>(OR_I, OR_L).cell(kVariant, OR_V),
    RowBuilder{"XOR", ".XOR", ".REVXOR", UnlessVariantOrNull<WholeType>}
        .wholeNumbers<typed::Bitwise<typed::ExclusiveOr>>(XOR_I, XOR_L).cell(kVariant, XOR_V),
    RowBuilder{"IMP", ".IMP", ".REVIMP", LogicRule}
        .wholeNumbers<typed::Bitwise<typed::Implication>>(IMP_I, IMP_L).cell(kVariant, IMP_V),
    RowBuilder{"EQV", ".EQV", ".REVEQV", UnlessVariantOrNull<WholeType>}
        .wholeNumbers<typed::Bitwise<typed::Equivalence>>(EQV_I, EQV_L).cell(kVariant, EQV_V),

    ConversionToNull(),
    ConversionsTo<typed::ToNumber<int16_t>>(Integer, "CINT",
        {kSameType, CVT_L_I, CVT_F_I, CVT_D_I, CVT_C_I, CVT_DT_I, CVT_STR_I, CVT_V_I}),
    ConversionsTo<typed::ToNumber<int32_t>>(Long, "CLNG",
        {CVT_I_L, kSameType, CVT_F_L, CVT_D_L, CVT_C_L, CVT_DT_L, CVT_STR_L, CVT_V_L}),
    ConversionsTo<typed::ToNumber<float>>(Single, "CSNG",
        {CVT_I_F, CVT_L_F, kSameType, CVT_D_F, CVT_C_F, CVT_DT_F, CVT_STR_F, CVT_V_F}),
    ConversionsTo<typed::ToNumber<double>>(Double, "CDBL",
        {CVT_I_D, CVT_L_D, CVT_F_D, kSameType, CVT_C_D, CVT_DT_D, CVT_STR_D, CVT_V_D}),
    ConversionsTo<typed::ToNumber<kx::Currency>>(kCurrency, "CCUR",
        {CVT_I_C, CVT_L_C, CVT_F_C, CVT_D_C, kSameType, CVT_DT_C, CVT_STR_C, CVT_V_C}),
    ConversionsTo<typed::ToDate>(Date, "CVDATE",
        {CVT_I_DT, CVT_L_DT, CVT_F_DT, CVT_D_DT, CVT_C_DT, kSameType, CVT_STR_DT, CVT_V_DT}),
    ConversionsTo<typed::ToString>(String, "CSTR",
        {CVT_I_STR, CVT_L_STR, CVT_F_STR, CVT_D_STR, CVT_C_STR, CVT_DT_STR, kSameType, CVT_V_STR}),
    ConversionsTo<typed::ToVariant>(kVariant, "CVAR",
        {CVT_I_V, CVT_L_V, CVT_F_V, CVT_D_V, CVT_C_V, CVT_DT_V, CVT_STR_V, kSameType}),
};
// clang-format on

const OperatorRow* ConversionRow(VarType target) {
    if (target == kVariant) return &RowOf(Operator::ToVariant);
    if (target < Null || target > String) return nullptr;
    // Relies on the rows from ToNull to ToString following the order of the VarTypes from Null to
    // String. Long is two after Null, so the row two after ToNull is taken, which is ToLong.
    return &RowOf(Operator::ToNull) + (static_cast<size_t>(target) - static_cast<size_t>(Null));
}

}  // namespace kx
