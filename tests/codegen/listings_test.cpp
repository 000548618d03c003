// Pins the p-code of the main patterns through module listings. Stored modules depend on these shapes.
#include <gmock/gmock.h>

#include <regex>
#include <sstream>

#include "tests/codegen/host_classes.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

class Listings : public HostClassesTest {
protected:
    std::string listingOf(const std::string& source) {
        EXPECT_EQ(compile(source).summary(), "");
        EXPECT_EQ(MOXDUMPMODULE(instance(), kModuleFile), 0);
        return folder.read("script.KXM");
    }

    /// The instructions of the source line that holds "'!", without their statement instruction.
    std::string codeOfMarkedLine(const std::string& source) {
        static const std::regex kInstruction{R"( +\| +\d+  (\S+) \(\d+\)(.*)\r)"};
        const std::string listing = listingOf(source);
        std::istringstream lines{listing.substr(listing.find('\n', listing.find("'!")) + 1)};
        std::string code;
        std::smatch parts;
        for (std::string line; std::getline(lines, line) && std::regex_match(line, parts, kInstruction);) {
            if (parts[1] != "STATEMENT_W") code += (code.empty() ? "" : "; ") + parts.str(1) + parts.str(2);
        }
        return code;
    }
};

TEST_F(Listings, OnGoToCountsItsOwnWordAndItsTargets) {
    EXPECT_THAT(codeOfMarkedLine(InMain("Dim k As Integer\nOn k GoTo a, b, d '!\na:\nb:\nd:")),
                testing::StartsWith("PUSH_LOC2_W 0; ON_GOTO 8 ( 3 )"));
}

TEST_F(Listings, ParametersAndTheResultLieBelowTheFrame) {
    EXPECT_EQ(codeOfMarkedLine("Function F(a As Integer, b As Integer) As Integer\nF = a - b '!\nEnd Function\n"),
              "PUSH_PARAM2_W -52; PUSH_PARAM2_W -56; SUB_I; PUSHA_LOC_W -60; STORE2");
}

TEST_F(Listings, ALateBoundChainIsSpeltOutInTheConstantData) {
    const std::pair<const char*, const char*> cases[] = {
        {"obj.M 1, [Name]:=2", "0b 00 02 6d 00 c2 01 05 6e 61 6d 65 00 00"},
        {"obj.b(1, 2).c", "07 00 02 62 00 42 02 63 00 00"},
        {"x = obj!Field", "07 00 86 66 69 65 6c 64 00 00"},
        {"obj.M()", "03 00 02 6d 00 00"},
    };
    for (const auto& [statement, lengthAndChain] : cases) {
        EXPECT_THAT(listingOf(InMain(std::string{"Dim obj As Loose\n"} + statement)), HasSubstr(lengthAndChain));
    }
}

TEST_F(Listings, StatementsHaveTheirPatterns) {
    addProcedure("Native", +[]() -> int32_t { return 0; }, {MOX_TYPE_LONG});
    const std::string declarations = R"(
Type Pair
    n As Integer
    d As Double
End Type
Type Entry
    n As Integer
    s As String
    first As Long
    second As Long
End Type
Global g As Pair
Dim m As String
Sub TakeVariants(v, Optional w)
End Sub
Function Half(s As String) As Double
End Function
)";
    // Each statement starts with an empty frame: variables get their places as they are used.
    const std::pair<const char*, const char*> cases[] = {
        {"i% = 2 + 3", "PUSHI_5; PUSHA_LOC_W 0; STORE2"},
        {"i% = 32 + i%", "PUSHI2 32; PUSH_LOC2_W 0; ADD_I; PUSHA_LOC_W 0; STORE2"},
        {"l& = 0", "PUSHZ4; PUSHA_LOC_W 0; STORE4"},
        {"l& = i% * (l& + 5)", "PUSH_LOC2_W 0; CVT_I_L; PUSH_LOC4_W 4; PUSHI4 5; ADD_L; MUL_L; PUSHA_LOC_W 4; STORE4"},
        {"s$ = \"\"", "NULL_STRING; PUSHA_LOC_DESCR_W 0; STORE_DESCR"},
        {"v = 1 & 2", "PUSHI_1; CVT_I_V; PUSHI_2; CVT_I_V; CAT_V 0; PUSHA_LOC_W 16; STORE_V"},
        {"d# = g.d", "LOCK_GLOBALVAR; PUSH_GLOBAL8_MEM_W 0 2; UNLOCK; PUSHA_LOC_W 0; STORE8"},
        {"d# = Half(m)", "PUSHZ8; PUSHA_MD_DESCR_W 0; MAKE_LOCKLIST 6 254 253; CALL_W 1; PUSHA_LOC_W 0; STORE8"},
        {"i% = IsDate(i%)",
         "PUSHI_0; PUSHA_LOC_W 0; DEREF2; CVT_I_V; GENREF_V_W 4; PUSH_CONTEXT; BUILTIN_W [ 107 ] ISDATE; "
         "PUSHA_LOC_W 0; STORE2"},
        // A builtin that only reads its Variant argument has nothing to write back into the String.
        {"i% = VarType(m)",
         "PUSHI_0; PUSHA_MD_DESCR_W 0; LOCK_MODULEVAR; CVT_STR_V 4; UNLOCK; GENREF_V_W 20; PUSH_CONTEXT; "
         "BUILTIN_W [ 214 ] VARTYPE; PUSHA_LOC_W 0; STORE2"},
        {"Native", "PUSHZ4; CALL_NOARGS_FS 0; POP4"},
        {"l& = Native", "PUSHZ4; OP_CALL_NOARGS 0; PUSHA_LOC_W 0; STORE4"},
        {"Dim a(3) As Integer: TakeVariants a(1)",
         "PUSHI_10; GENREF_V_W 0; PUSHI_1; PUSHA_LOC_DESCR_W 0; ARRAY_INDEX&SAVE_W 16; DEREF2; CVT_I_V; GENREF_V_W 20; "
         "CALL_W 0; PUSH_LOC_V_W 20; CVT_V_I; PUSHI_0; PUSH_LOC2_W 16; PUSHA_LOC_DESCR_W 0; OP_COPYBK_W 1 3 0 0"},
        {"Dim e As Entry: Put #1, , e",
         "PUSHI_1; PUSHA_LOC_W 0; PUSHA_LOC_W 20; STORE4; DUP2; PUSH_LOC4_W 20; PUSHI_2; OP_PUT_BYTES; "
         "DUP2; PUSH_LOC4_W 20; ADDL_CONST_W 2; PUSHI_1; OP_PUT_STRING; "
         "DUP2; PUSH_LOC4_W 20; ADDL_CONST_W 10; PUSHI_8; OP_PUT_BYTES; OP_PUT_TERM"},
    };
    for (const auto& [statement, code] : cases) {
        EXPECT_EQ(codeOfMarkedLine(declarations + InMain(std::string{statement} + " '!")), code) << statement;
    }
}

// PUSHI4 and PUSHI8 carry bits of no type of their own: each is shown as what takes it reads it.
TEST_F(Listings, EachImmediateIsShownInTheTypeThatReadsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"c@ = 1.25@", "PUSHI8 1.25; PUSHA_LOC_W 0; STORE8"},
        {"c@ = -922337203685477.5807@", "PUSHI8 -922337203685477.5807; PUSHA_LOC_W 0; STORE8"},
        {"d# = 1.25", "PUSHI8 1.25; PUSHA_LOC_W 0; STORE8"},
        {"f! = 1.5!", "PUSHI4 1.5; PUSHA_LOC_W 0; STORE4"},
        {"l& = -70000", "PUSHI4 -70000; PUSHA_LOC_W 0; STORE4"},
        {"c@ = c@ * 3.5@", "PUSH_LOC8_W 0; PUSHI8 3.5; MUL_C; PUSHA_LOC_W 0; STORE8"},
        {"f! = f! * 2.5!", "PUSH_LOC4_W 0; PUSHI4 2.5; MUL_F; PUSHA_LOC_W 0; STORE4"},
        {"v = 2.5@", "PUSHI8 2.5; CVT_C_V; PUSHA_LOC_W 0; STORE_V"},
        {"v = #1/2/2000#", "PUSHI8 36527; CVT_DT_V; PUSHA_LOC_W 0; STORE_V"},
        {"For f! = 0.5! To 2.5!: Next",
         "PUSHA_LOC_W 4; CLEARA; PUSHA_LOC_W 0; PUSHI4 .5; PUSHI4 2.5; PUSHI4 1; FOR_ENTER_F 8 12 0 16 [ 68 ]; "
         "FOR_NEXT_F 4 8 12 0 -16 [ 52 ]"},
    };
    for (const auto& [statement, code] : cases) {
        EXPECT_EQ(codeOfMarkedLine(InMain(std::string{statement} + " '!")), code) << statement;
    }
    // A builtin's argument, a variable of the module, arguments by reference and elements of arrays.
    EXPECT_THAT(listingOf(InMain("Print 1.25@")), HasSubstr("PUSHI8 (12) 1.25\r"));
    EXPECT_THAT(listingOf("Dim m As Currency\n" + InMain("m = 0.5@")), HasSubstr("PUSHI8 (12) .5\r"));
    const std::string call = listingOf("Sub P(c As Currency, f As Single)\nEnd Sub\n" + InMain("P 1.25@, 2.5!"));
    EXPECT_THAT(call, HasSubstr("PUSHI8 (12) 1.25\r"));
    EXPECT_THAT(call, HasSubstr("PUSHI4 (11) 2.5\r"));
    EXPECT_THAT(listingOf(InMain("Dim a(2) As Currency\na(1) = 3.5@")), HasSubstr("PUSHI8 (12) 3.5\r"));
    EXPECT_THAT(listingOf(InMain("Dim d() As Single\nReDim d(3)\nd(1) = 1.5!")), HasSubstr("PUSHI4 (11) 1.5\r"));
}

}  // namespace
}  // namespace kx::test
