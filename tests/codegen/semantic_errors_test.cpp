// The messages for expressions, references, calls, assignments and I/O statements that are well formed but wrong.
#include "tests/codegen/host_classes.h"

namespace kx::test {
namespace {

constexpr const char* kDeclarations = R"(Type Plain
    n As Integer
End Type
Type Owning
    s As String
End Type
Type Holding
    b As Box
End Type
Const Text1 = "text"
Declare Sub Native Lib "none" (ByVal n As Integer, anything As Any)
Declare Sub NativeRecord Lib "none" (ByVal p As Plain)
Dim i As Integer, l As Long, s As String, v, a(3) As Integer, grid() As Long
Dim p As Plain, own As Owning, holder As Holding
Dim b As Box, c As Crate, sealed As Seal, sum As Amount, o As Loose
Sub TakeInteger(n As Integer)
End Sub
Sub TakeArray(n() As Long)
End Sub
Sub Named(first, Optional second)
End Sub
Function Result(n) As Integer
End Function
Function Made() As Box
End Function
Function Word() As String
End Function
Sub Faulty(parameter As Box)
)";
constexpr int kFaultyLine = 29;

struct Case {
    std::string statement;
    int code;
    const char* text = nullptr;
};

std::string Repeated(const std::string& text, int count) {
    std::string result;
    while (count-- > 0) result += text;
    return result;
}

class SemanticErrors : public HostClassesTest {
protected:
    /// Each statement draws just its one message.
    void expectMessages(const std::vector<Case>& cases) {
        for (const Case& faulty : cases) {
            SCOPED_TRACE(faulty.statement);
            const CompileOutcome outcome = compile(kDeclarations + faulty.statement + "\nEnd Sub\n");
            EXPECT_EQ(outcome.summary(), std::to_string(faulty.code) + "@" + std::to_string(kFaultyLine));
            const bool isWarning = faulty.code > 55000 && faulty.code < 57000;
            EXPECT_EQ(outcome.status, isWarning ? 0 : 1);
            if (faulty.text != nullptr && !outcome.messages.empty()) {
                EXPECT_EQ(outcome.messages[0].text, faulty.text);
            }
        }
    }
};

TEST_F(SemanticErrors, OfExpressions) {
    expectMessages({
        {"i = s", 63105, "Cannot convert from string to integer"},
        {"s = 1", 63105, "Cannot convert from integer to string"},
        {"i = Null", 63105},
        {"v = p", 63105, "Cannot convert from structure to variant"},
        {"p = own", 63105},
        {"i = 40000", 6},
        {"v = 1 / 0", 11},
        {"v = s * s", 63496},
        {"v = s < 1", 63496},
        {"v = \"a\" * \"b\"", 63106, "Invalid arguments to 'multiplication'"},
        {"v = Not s", 63106},
        {"v = p + 1", 63106},
        {"v = a + a", 63083},
        {"v = s & a", 63083},
        {"v = -a", 63083},
        {"v = a Like s", 63083},
        {"v = Len(1 + 2)", 63132},
        {"v = UBound(i)", 63170, "Variable (i) is not an array"},
    });
}

TEST_F(SemanticErrors, OfReferences) {
    expectMessages({
        {"v = unknown(1)", 63423},
        {"v = i$", 63427},
        {"v = i(1)", 63114},
        {"v = p.n(1)", 63114},
        {"v = a.n", 63131},
        {"v = p.missing", 63410},
        {"v = i.n", 63411},
        {"v = a(1, 2)", 63171},
        {"v = grid(1): v = grid(1, 2)", 63171},
        {"v = grid(1" + Repeated(",1", 70) + ")", 63171},
        {"v = me.x", 63077},
    });
}

TEST_F(SemanticErrors, OfCalls) {
    expectMessages({
        {"TakeInteger", 63205, "Too few arguments to subprogram 'TakeInteger'"},
        {"v = Result(1, 2)", 63206, "Too many arguments to function 'Result'"},
        {"Beep 1", 63206, "Too many arguments to statement 'BEEP'"},
        {"TakeInteger s", 63201, "Type mismatch, parameter 1 in subprogram 'TakeInteger'"},
        {"TakeInteger l", 63145},
        {"TakeInteger a", 63201},
        {"TakeArray l", 63201},
        {"TakeArray a", 63201},
        {"Named a", 63201},
        {"Named , 2", 63201},
        {"TakeInteger ByVal i", 63201},
        {"Native 1, ByVal a", 63117, "BYVAL not allowed for parameter 2 in subprogram (Native)"},
        {"Native 1, ByVal v", 63117},
        {"NativeRecord p", 63117},
        {"v = TakeInteger(1)", 63532},
        {"v = Result&(1)", 63200},
        {"v = Asc%(s)", 63118},
        {"Named second:=1", 63018, "Parameter 'first' is not optional"},
        {"v = Pmt(rate:=1)", 63019},
        {"Named 1, first:=2", 63021},
        {"Named third:=1", 63022},
        {"Named first:=1, 2", 63023},
        {"Named " + Repeated("1, ", 32) + "second:=1", 63029},
        {"Named (1, 2), 3", 63143},
        {"Named(1, 2)", 63143},
        {"Named (a)", 63083},
        {"Named (p)", 63176},
        {"i", 5},
        {"unknown.member", 63236},
        {"unknown 1", 63534},
    });
}

TEST_F(SemanticErrors, OfAssignments) {
    expectMessages({
        {"Text1 = s", 63125},
        {"True = 1", 63125},
        {"LSet Text1 = s", 63125},
        {"Mid(Text1, 1) = s", 63125},
        {"RSet i = s", 63496},
        {"LSet Left$(s, 1) = \"x\"", 63496},
        {"RSet Word = s", 63496},
        {"Mid(Word(), 1) = s", 63496},
        {"LSet Result(1) = s", 63496},
        {"a = 1", 63161},
        {"Result = 1", 63101},
        {"Let Result(1) = 1", 63101},
        {"Result() = 1", 63237},
        {"i = 1, 2", 63237},
        {"LSet p = own", 63067},
        {"LSet p = holder", 63067},
        {"LSet p = sum", 63201},
        {"LSet p = b", 63201},
        {"LSet p = o", 63201},
        {"LSet p = Nothing", 63201},
        {"LSet s = Nothing", 63105, "Cannot convert from object to string"},
        {"LSet v = New Crate", 63105},
        {"v = Nothing", 63069},
        {"Set c = b", 63069},
        {"Set parameter = b", 63068},
        {"Set sealed = Nothing", 62993},
    });
}

TEST_F(SemanticErrors, OfObjects) {
    expectMessages({
        {"b.Missing", 63058, "Missing is not a member of the class 'Box'"},
        {"v = sealed", 63050},
        {"v = b.Legacy", 56530},
        {"b.Value = s", 63105, "Cannot convert from string to long"},
        {"b.Scale size:=1", 63022},
        {"b.Take b.Child", 62999},
        {"b.Take Nothing", 62999},
        {"b.Take Made", 62999},
        {"v = sum * 2", 62992},
        {"s = sum", 62992},
        {"v = -sum + s", 63496},
        {"l = sum + s", 62992},
        {"v = Not sum", 62991},
        {"v = New Amount = 1", 63106},
        {"Set b = New Plain", 63071},
        {"Set v = New Seal", 63072},
        {"v = b Is i", 63077},
        {"v = b Is o", 56531},
        {"If TypeOf b Is Loose Then Beep", 56532},
        {"If TypeOf sealed Is Seal Then Beep", 56533},
        {"If TypeOf o Is Loose Then Beep", 63074},
        {"If TypeOf i Is Box Then Beep", 13},
        {"o.Run x:=1, 2", 63023},
        {"o.Run a", 63201, "Type mismatch, parameter 1 in object method 'Run'"},
        {"o.Run 1" + Repeated(",1", 32), 63029},
        {"v = o" + Repeated(".m(1" + Repeated(",1", 31) + ")", 8), 63029},
    });
}

TEST_F(SemanticErrors, AreNotSilencedByAWarning) {
    EXPECT_EQ(compile(InMain("Dim b As Box, o As Loose\ns$ = b Is o")).summary(), "56531@3 63105@3");
}

TEST_F(SemanticErrors, OfInputAndOutput) {
    expectMessages({
        {"Print p", 63156},
        {"Write #1, CVDate(v)", 63149},
        {"Input #1, p", 63155},
        {"Line Input #1, v", 63155},
        {"Input #1, a", 63147},
        {"Input #1, Text1", 63147},
        {"Get #1, , Text1", 63063},
        {"Get #1, , Result(1)", 63063},
        {"Get #1, , a", 63083},
        {"Put #1, , a", 63083},
        {"Put #1, , sum", 63066},
        {"Put #1, , holder", 63066},
        {"Erase i", 63170},
        {"Open s For Input Access Write As #1", 63143},
        {"Open s For Append Access Read As #1", 63143},
    });
}

TEST_F(SemanticErrors, OfArgumentsThatNoCallDescriptionCanCount) {
    std::string parameters = "ByVal p0";
    for (int i = 1; i < 16; ++i) parameters += ", ByVal p" + std::to_string(i);
    const std::string declaration = "Declare Sub Wide Lib \"none\" (" + parameters + ")\n";
    EXPECT_EQ(compile(declaration + InMain("Wide 0" + Repeated(", 0", 15))).summary(), "63029@3");
}

TEST_F(SemanticErrors, OfAFrameWhoseAreasTogetherAreTooLarge) {
    // Each operator makes room for one pending release.
    const std::string source = InMain("Dim f As String * 32000, i%: f = \"\"\ni = i" + Repeated("+i", 4300));
    EXPECT_EQ(compile(source).summary(), "63119@4");
}

TEST_F(SemanticErrors, OfCodeThatOutgrowsItsProcedure) {
    const std::string sources[] = {
        Repeated("x# = x# + 1.5\n", 2000),
        "x# = 1" + Repeated(" + x#", 20000),
        "Dim a As Amount\nx = a" + Repeated(" + 1", 20000),
        "Dim a As Amount\nx = 1" + Repeated(" - a", 20000),
        "Dim o As Loose\nWith o\n" + Repeated("With .m(.a, .b)\n", 60) + Repeated("End With\n", 61),
    };
    for (const std::string& source : sources) {
        const CompileOutcome outcome = compile(InMain(source));
        ASSERT_FALSE(outcome.messages.empty()) << source.substr(0, 40);
        EXPECT_EQ(outcome.messages[0].code, 63231) << source.substr(0, 40);
        EXPECT_FALSE(folder.has(kModuleFile));
    }
}

}  // namespace
}  // namespace kx::test
