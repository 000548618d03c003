// The operator table: how types are chosen, what each cell holds and computes, and the edges of each operator.
#include <array>
#include <sstream>

#include "engine/core/values/operator_table.h"
#include "tests/core/values/value_fixture.h"

namespace kx::test {
namespace {

using enum Operator;

/// The abbreviations of the mnemonics, by variant type.
constexpr std::array<const char*, 13> kTypeNames = {"E", "N", "I", "L", "F", "D", "C", "DT", "STR", "O", "M", "", "V"};

// Splits at blanks of whatever length, so the column spacing in the tables below and the leading
// blank of the lists built in the loops do not count. A text of blanks gives an empty list.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream stream{text};
    return {std::istream_iterator<std::string>{stream}, {}};
}

class Operators : public ValueFixture {
protected:
    // An empty right operand selects the unary routine. "S " is not empty, so an operation on a
    // string without characters still goes to the binary one. The answer is the text from Shown,
    // either a value with its type or "error" and a number.
    std::string apply(std::string_view left, Operator which, std::string_view right = {},
                      CompareMode mode = CompareMode::Binary) {
        ScopedVariant result{context};
        // The result starts out holding a string, so each operation is also checked for replacing
        // a value that is already there.
        EXPECT_EQ(SetVariantText(context, result, "old"), Error::None);
        const Error status = right.empty()
                                 ? VariantUnaryOp(context, RowOf(which), result, value(left))
                                 : VariantBinaryOp(context, RowOf(which), result, value(left), value(right), mode);
        // A failed operation has to leave Empty behind, neither the "old" text nor a half-made
        // value.
        EXPECT_TRUE(!Failed(status) || result.is(VarType::Empty));
        return Shown(status, result);
    }
};

// Checks only which type is selected and computes nothing. In a triangle the entry for row r and
// column c is word r * (r + 1) / 2 + c. For Addition, F with L is row 4, column 3, so word 13,
// which is D: that pair widens past both of its operands.
TEST_F(Operators, ChooseTheirTypeFromBothOperands) {
    // The lower triangle of each symmetric table. Rows and columns: Empty Null I L F D C DT STR.
    const struct {
        std::vector<Operator> operators;
        const char* triangle;
    } rules[] = {
        {{Addition, Plus},
         "I  N N  I N I  L N L L  F N F D F  D N D D D D  C N C C C C C  DT N DT DT DT DT DT DT  STR N D D D D D D "
         "STR"},
        {{Subtraction},
         "I  N N  I N I  L N L L  F N F D F  D N D D D D  C N C C C C C  DT N DT DT DT DT DT DT  D N D D D D C DT D"},
        {{Multiplication},
         "I  N N  I N I  L N L L  F N F D F  D N D D D D  C N C C D D C  DT N D D D D D DT  D N D D D D C DT D"},
        {{Division},
         "F  N N  F N F  D N D D  F N F D F  D N D D D D  D N D D D D D  D N D D D D D D  D N D D D D D D D"},
        {{IntegerDivision, Modulo, Xor, Eqv},
         "I  N N  I N I  L N L L  L N L L L  L N L L L L  L N L L L L L  L N L L L L L L  L N L L L L L L L"},
        {{And, Or, Imp},
         "I  L N  I L I  L L L L  L L L L L  L L L L L L  L L L L L L L  L L L L L L L L  L L L L L L L L L"},
        {{NotEqual, Equal, Less, LessOrEqual, Greater, GreaterOrEqual},
         "I  N N  I N I  L N L L  F N F F F  D N D D F D  C N C C C C C  DT N DT DT DT DT DT DT "
         "STR N STR STR STR STR STR STR STR"},
    };
    for (const auto& rule : rules) {
        const std::vector<std::string> expected = Words(rule.triangle);
        for (Operator which : rule.operators) {
            const OperatorRow& row = RowOf(which);
            // Runs through the triangle in step with the two loops below, which take 9 * 10 / 2 =
            // 45 words. A triangle with fewer makes at() throw instead of reading past the end.
            size_t next = 0;
            for (uint16_t left = 0; left <= 8; ++left) {
                for (uint16_t right = 0; right <= left; ++right) {
                    const VarType type = row.selectType(VarType{left}, VarType{right});
                    EXPECT_EQ(kTypeNames.at(static_cast<size_t>(type)), expected.at(next++))
                        << row.name << left << right;
                    // Only the lower half is written down, so the mirrored pair is asked for as
                    // well and must give the same type.
                    EXPECT_EQ(row.selectType(VarType{right}, VarType{left}), type);
                }
            }
            // One operand typed Variant is enough to make the selected type Variant, whatever the
            // other is.
            EXPECT_EQ(row.selectType(VarType::Double, VarType::Variant), VarType::Variant);
        }
    }
}

// Walks the cells in the numeric order of the types and gathers two lists, opcodes and results.
// The order of the words in a row therefore matters, and a cell that becomes valid or invalid
// shifts the lists. D and DT share an opcode, which is why ADD_D stands twice, but the results
// keep their own types.
TEST_F(Operators, EveryCellHasItsOpcodeAndComputes) {
    // Each cell is given 7 and 2 in its own type. A "*" marks an opcode that takes a temporary.
    const struct {
        Operator which;
        const char* opcodes;
        const char* results;
    } rows[] = {
        {Addition, "ADD_I ADD_L ADD_F ADD_D ADD_C ADD_D STRCAT_W* ADD_V*", "I 9 L 9 F 9 D 9 C 9 DT 9 S 72"},
        {Plus, "ADD_I ADD_L ADD_F ADD_D ADD_C ADD_D STRCAT_W* ADD_V*", "I 9 L 9 F 9 D 9 C 9 DT 9 S 72"},
        {Subtraction, "SUB_I SUB_L SUB_F SUB_D SUB_C SUB_D SUB_V", "I 5 L 5 F 5 D 5 C 5 DT 5"},
        {Negation, "MINUS_I MINUS_L MINUS_F MINUS_D MINUS_C MINUS_D NEG_V", "I -7 L -7 F -7 D -7 C -7 DT -7"},
        {Multiplication, "MUL_I MUL_L MUL_F MUL_D MUL_C MUL_D MUL_V", "I 14 L 14 F 14 D 14 C 14 DT 14"},
        {Division, "DIV_F DIV_D DIV_V", "F 3.5 D 3.5"},
        {IntegerDivision, "DIV_I DIV_L IDIV_V", "I 3 L 3"},
        {Exponentiation, "POW_D POW_V", "D 49"},
        {Modulo, "MOD_I MOD_L MOD_V", "I 1 L 1"},
        {Concatenation, "STRCAT_W* CAT_V*", "S 72"},
        {Not, "NOT_I NOT_L NOT_V", "I -8 L -8"},
        {And, "AND_I AND_L AND_V", "I 2 L 2"},
        {Or, "OR_I OR_L OR_V", "I 7 L 7"},
        {Xor, "XOR_I XOR_L XOR_V", "I 5 L 5"},
        {Imp, "IMP_I IMP_L IMP_V", "I -6 L -6"},
        {Eqv, "EQV_I EQV_L EQV_V", "I -6 L -6"},
    };
    // The logical operators work on bits: 7 Imp 2 is (Not 7) Or 2, so -8 Or 2 = -6, and 7 Eqv 2 is
    // Not (7 Xor 2), so Not 5 = -6.
    for (const auto& each : rows) {
        const OperatorRow& row = RowOf(each.which);
        std::string opcodes;
        std::string results;
        for (uint16_t type = 0; type < kTypeNames.size(); ++type) {
            const OperatorCell& cell = row.cell(VarType{type});
            // An invalid cell adds to neither list, so a type that an operator does not support
            // shows up as a missing word.
            if (!cell.isValid()) continue;
            EXPECT_EQ(cell.resultType, VarType{type});
            opcodes += " " + std::string{OpcodeName(cell.opcode)} + (cell.takesTemporary ? "*" : "");
            // A cell may have an opcode and no routine. That is why the opcode lists end in a
            // Variant entry, such as SUB_V, with no result to go with it.
            if (cell.routine == nullptr) continue;
            // Operands are written with "S" for a string, while the type table above calls it
            // "STR" as the opcodes do.
            const std::string prefix = VarType{type} == VarType::String ? "S" : kTypeNames[type];
            const bool isUnary = each.which == Negation || each.which == Not;
            results += " " + apply(prefix + " 7", each.which, isUnary ? "" : prefix + " 2");
        }
        EXPECT_EQ(Words(opcodes), Words(each.opcodes));
        EXPECT_EQ(Words(results), Words(each.results)) << row.name;
    }
}

TEST_F(Operators, EveryComparisonCellHasItsOpcodeAndComputes) {
    const struct {
        Operator which;
        std::string stem;
        bool holds[3];  // for 1, 2 and 3 against 2
    } rows[] = {{NotEqual, "NE_", {1, 0, 1}},    {Equal, "EQ_", {0, 1, 0}},   {Less, "LT_", {1, 0, 0}},
                {LessOrEqual, "LE_", {1, 1, 0}}, {Greater, "GT_", {0, 0, 1}}, {GreaterOrEqual, "GE_", {0, 1, 1}}};
    for (const auto& each : rows) {
        const OperatorRow& row = RowOf(each.which);
        EXPECT_EQ(OpcodeName(row.cell(VarType::Variant).opcode), each.stem + "V");
        // Strings are the type whose opcode depends on the mode: binary comparison has the suffix
        // STR_BIN, text comparison plain STR, as the loop below expects.
        EXPECT_EQ(OpcodeName(row.cell(VarType::String, CompareMode::Binary).opcode), each.stem + "STR_BIN");
        for (uint16_t type = 2; type <= 8; ++type) {
            const std::string name = kTypeNames[type];
            // DT has no comparison opcode of its own and uses that of D, so Equal on two DT
            // operands is EQ_D.
            EXPECT_EQ(OpcodeName(row.cell(VarType{type}, CompareMode::Text).opcode),
                      each.stem + (name == "DT" ? "D" : name));
            const std::string prefix = name == "STR" ? "S " : name + " ";
            for (CompareMode mode : {CompareMode::Binary, CompareMode::Text}) {
                for (int left = 1; left <= 3; ++left) {
                    // Truth is an Integer, -1 for true and 0 for false, whatever type was
                    // compared.
                    EXPECT_EQ(apply(prefix + std::to_string(left), each.which, prefix + "2", mode),
                              each.holds[left - 1] ? "I -1" : "I 0")
                        << each.stem << name << left;
                }
            }
        }
    }
    // Letters that differ only in case show that the mode reaches the routine; the digits above
    // could not.
    EXPECT_EQ(apply("S a", Equal, "S A", CompareMode::Text), "I -1");
    EXPECT_EQ(apply("S a", Equal, "S A", CompareMode::Binary), "I 0");
}

// The opcode name is put together from source and target, so source 3 with target 2 must be
// CVT_L_I. Converting a type to itself is valid but has no opcode. A temporary is taken by the
// conversions to a string that have an opcode, and by the one from a string to Variant.
TEST_F(Operators, EveryConversionCellHasItsOpcode) {
    for (uint16_t target : {2, 3, 4, 5, 6, 7, 8, 12}) {
        for (uint16_t source = 0; source < kTypeNames.size(); ++source) {
            const std::string name = std::string{"CVT_"} + kTypeNames[source] + "_" + kTypeNames[target];
            SCOPED_TRACE(name);
            const OperatorCell& cell = ConversionRow(VarType{target})->cell(VarType{source});
            // Empty, Null, Object and Missing are no sources for these targets, nor is the number
            // without a name. The assertion ends the test, because what follows relies on the
            // validity being as expected.
            ASSERT_EQ(cell.isValid(), (source >= 2 && source <= 8) || source == 12);
            if (!cell.isValid()) continue;
            EXPECT_EQ(cell.resultType, VarType{target});
            EXPECT_EQ(cell.hasOpcode ? OpcodeName(cell.opcode) : "none", source != target ? name : "none");
            EXPECT_EQ(cell.takesTemporary, cell.hasOpcode && (target == 8 || name == "CVT_STR_V"));
        }
    }
    // Null has a row that accepts Null itself. Object has no row at all, so a caller must check
    // the pointer before asking it for a cell.
    EXPECT_TRUE(ConversionRow(VarType::Null)->cell(VarType::Null).isValid());
    EXPECT_EQ(ConversionRow(VarType::Object), nullptr);
}

TEST_F(Operators, Edges) {
    // The answer for operands that an operator cannot use: text that is no number, Object,
    // Missing, or 3e9 in Modulo, which works in L at most. The conversion row ToInteger reports
    // error 13 for the same text "x".
    const char* const invalid = "error 63106";
    // Integer division cuts towards zero and Modulo keeps the sign of the dividend: -7 gives -3
    // and -1, and -3 * 2 - 1 = -7. Currency counts ten-thousandths, so 900719925474.0992 is 2^53
    // of them and one more would be lost in a double. A product that falls halfway goes to the
    // even neighbour: .00005 becomes 0 and .00015 becomes .0002.
    const struct {
        const char* left;
        Operator which;
        const char* right;
        const char* result;
    } cases[] = {
        // Overflow widens, as far as there is a wider type.
        {"I 32767", Plus, "I 1", "L 32768"},
        {"L 2147483647", Plus, "I 1", "D 2147483648"},
        {"I -32768", Subtraction, "I 1", "L -32769"},
        {"I 200", Multiplication, "I 200", "L 40000"},
        {"L -2147483648", Multiplication, "I 1", "D -2147483648"},
        {"F 3e38", Plus, "F 3e38", "D 6.0000000109955115e+38"},
        {"D 1e308", Multiplication, "I 10", "error 6"},
        {"I -32768", Negation, "", "L 32768"},
        {"L -2147483648", Negation, "", "D 2147483648"},
        {"I -32768", IntegerDivision, "I -1", "L 32768"},
        {"L -2147483648", IntegerDivision, "I -1", "error 6"},
        {"L -2147483648", Modulo, "I -1", "L 0"},
        {"D 3e9", Modulo, "I 2", invalid},
        // Division and powers.
        {"I 7", Division, "I 2", "F 3.5"},
        {"I 1", Division, "I 0", "error 11"},
        {"I 0", Division, "I 0", "error 6"},
        {"I 7", IntegerDivision, "I 0", "error 11"},
        {"I 7", Modulo, "Empty", "error 11"},
        {"I -7", IntegerDivision, "I 2", "I -3"},
        {"I -7", Modulo, "I 2", "I -1"},
        {"F 1", Division, "F inf", "F inf"},
        {"D 1", Division, "D inf", "error 6"},
        {"I -8", Exponentiation, "D 0.5", "error 5"},
        {"I 0", Exponentiation, "I -1", "error 5"},
        {"I 0", Exponentiation, "I 0", "D 1"},
        {"I -10", Exponentiation, "I 401", "error 6"},
        {"D nan", Equal, "D 1", "error 6"},
        {"D inf", And, "I 1", "error 6"},
        // Currency is exact beyond 2^53 and rounds half to even.
        {"C 900719925474.0992", Plus, "C .0001", "C 900719925474.0993"},
        {"C 900719925474.0993", Greater, "C 900719925474.0992", "I -1"},
        {"C 900719925474.0993", Multiplication, "I 3", "C 2702159776422.2979"},
        {"C .0001", Multiplication, "C .5", "C 0"},
        {"C .0003", Multiplication, "C .5", "C .0002"},
        {"C 922337203685477.5807", Plus, "C .0001", "error 6"},
        {"C -922337203685477.5808", Subtraction, "C .0001", "error 6"},
        {"C -922337203685477.5808", Negation, "", "error 6"},
        {"C 100000000", Multiplication, "C 100000000", "error 6"},
        // Null.
        {"Null", And, "I 0", "L 0"},
        {"I -1", And, "Null", "Null"},
        {"Null", Or, "I 6", "L 6"},
        {"I 0", Or, "Null", "Null"},
        {"Null", Imp, "I 0", "Null"},
        {"Null", Imp, "I 6", "L 6"},
        {"I -1", Imp, "Null", "Null"},
        {"I 0", Imp, "Null", "L -1"},
        {"Null", Xor, "I -1", "Null"},
        {"Null", Not, "", invalid},
        {"Null", Negation, "", "Null"},
        {"Null", Exponentiation, "I 1", "Null"},
        {"S a", Plus, "Null", "Null"},
        {"Null", Concatenation, "S a", "S a"},
        {"Null", Concatenation, "Null", "Null"},
        // Strings, Empty, and what is no operand.
        {"S 1", Plus, "I 2", "D 3"},
        {"S 1", Concatenation, "I 2", "S 12"},
        {"S x", Plus, "I 2", invalid},
        {"S 2", Negation, "", "D -2"},
        {"S 2", Not, "", invalid},
        {"D 2.5", Not, "", "L -3"},
        {"Empty", Not, "", "I -1"},
        {"S 9", Greater, "I 10", "I -1"},
        {"F 0.1", Equal, "D 0.1", "I -1"},
        {"Empty", Equal, "I 0", "I -1"},
        {"Empty", Equal, "S ", "I -1"},
        {"Object", Plus, "I 1", invalid},
        {"I 1", Equal, "Missing", invalid},
        // Conversion rows, as constant folding uses them.
        {"L 40000", ToInteger, "", "error 6"},
        {"S x", ToInteger, "", "error 13"},
        {"S x", ToString, "", "S x"},
        {"I 1", ToVariant, "", invalid},
    };
    // Null means unknown, but a known operand can settle the answer: Null And 0 is 0, and 0 Imp
    // Null is -1. These come out as L because the selection table gives L for Null with I. The
    // table also explains the mixed cases: "9" is greater than 10 because a string makes the
    // comparison textual, and F 0.1 equals D 0.1 because the pair is compared as F.
    for (const auto& each : cases) {
        EXPECT_EQ(apply(each.left, each.which, each.right), each.result)
            << each.left << ' ' << RowOf(each.which).name << ' ' << each.right;
    }
}

TEST_F(Operators, ConcatenationMayReplaceAnOperandAndReportsItsFailures) {
    const OperatorRow& row = RowOf(Concatenation);
    ScopedVariant text{context};
    // The NUL in the middle and the byte above 127 show that the length governs the text, not a
    // terminator.
    ASSERT_EQ(SetVariantText(context, text, std::string{"a\0\xE9", 3}), Error::None);
    // The same variant is both operands and the result, so its old text must stay readable until
    // the joined one is complete.
    ASSERT_EQ(VariantBinaryOp(context, row, text, text, text), Error::None);
    // The literal is split because "a" is a hexadecimal digit and would otherwise be read as part
    // of the escape before it.
    EXPECT_EQ(text.text(), (std::string{"a\0\xE9"
                                        "a\0\xE9",
                                        6}));

    // Makes the next allocation fail. The failure must come back as a status from the call.
    FailNthAllocation(1);
    EXPECT_EQ(VariantBinaryOp(context, row, text, text, text), Error::OutOfMemory);
    // Twice 32768 is 65536, one more than a 16-bit length can hold. That is reported as error 14,
    // apart from the lack of memory above.
    const std::string half = "S " + std::string(32'768, 'x');
    EXPECT_EQ(apply(half, Concatenation, half), "error 14");
}

}  // namespace
}  // namespace kx::test
