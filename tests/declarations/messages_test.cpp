// What the compiler says of faulty declarations, headers, labels, loops and dialog definitions.
#include <string>

#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

struct Case {
    std::string source;
    const char* messages;  ///< As CompileOutcome::summary gives them; empty for a sound script.
};

/// "a0, a1, a2" for "a" and 3.
std::string NumberedList(const std::string& stem, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i > 0 ? ", " : "") + stem + std::to_string(i);
    return text;
}

class DeclarationMessages : public EngineTest {
protected:
    // Compares the whole summary, so a surplus message fails the case too. The other cases still
    // run, and the printed source tells which one failed.
    void expectEach(std::initializer_list<Case> cases) {
        for (const Case& one : cases) {
            EXPECT_EQ(compile(one.source + "\n").summary(), one.messages) << one.source;
        }
    }

    /// The controls begin on line 3.
    static std::string InDialog(const std::string& controls) {
        return InMain("Begin Dialog Box 100, 100\n" + controls + "\nEnd Dialog");
    }
};

TEST_F(DeclarationMessages, Variables) {
    expectEach({
        {"Dim x$ As Integer", "63427@1"},
        {"Dim x\nDim X As Long", "63426@2"},
        {"Dim x\n" + InMain("Dim x\nx = 1"), ""},
        {"Dim x\n" + InMain("x = 1\nDim x"), "63426@4"},
        {"Dim x\n" + InMain("For x = 1 To 2: Next\nDim x"), "63426@4"},
        {"Dim x\nSub A\nx = 1\nEnd Sub\n" + InMain("Dim x"), ""},
        {InMain("Static x\nDim x"), "63426@3"},
        {"Dim x As Missing", "63411@1"},
        {"Type T\na As Long\nEnd Type\nDim x% As T", "63427@4"},
        {"Type T\na As Long\nEnd Type\nDim x Dialog As T", "63285@4"},
        {"Option Explicit\n" + InMain("x = 1\nx = 2"), "63423@3"},
    });
    EXPECT_EQ(compile(InMain("Static x\nDim x"), "-ZS").summary(), "63426@3");

    const CompileOutcome warned = compile(InMain("x = 1"), "-w1");
    // A warning is listed like an error but leaves the status at 0.
    EXPECT_EQ(warned.status, 0);
    ASSERT_EQ(warned.summary(), "56534@2");
    EXPECT_EQ(warned.messages[0].text, "No DIM statement for variable 'x'");
}

// "-32767 To 32767" has 65,535 elements and is refused just like 65,536. In two dimensions, 65,534
// * 65,536 would wrap to -131,072 in signed 32-bit arithmetic, and the message must still be the
// same. A suffix and an As clause of one type agree, as "a&" and "As Long" do. Nine dimensions
// pass in a ReDim that introduces the array, but not after "Dim a()".
TEST_F(DeclarationMessages, Arrays) {
    expectEach({
        {"Dim a(2 To 1)", "63172@1"},
        {"Dim a(1 To 300, 1 To 300)", "63168@1"},
        {"Dim a(-32767 To 32767)", "63168@1"},
        {"Dim a(-32768 To 32767)", "63168@1"},
        {"Dim a(-32767 To 32766, -32768 To 32767)", "63168@1"},
        {"Dim a(" + NumberedList("", 61) + ")", "63169@1"},
        {"Dim n\nDim a(n)", "63142@2"},
        {InMain("Dim a(3)\nReDim a(4)"), "63164@3"},
        {InMain("Dim a\nReDim a(4)"), "63170@3"},
        {InMain("ReDim a(1)\nReDim a(1, 2)"), "63171@3"},
        {InMain("ReDim a(1) As Long\nReDim a(2) As Integer"), "63163@3"},
        {InMain("ReDim a&(1)\nReDim a(2) As Long"), ""},
        {InMain("ReDim a(" + NumberedList("", 9) + ")"), ""},
        {InMain("Dim a()\nReDim a(" + NumberedList("", 9) + ")"), "63169@3"},
    });
}

// DefLng B falls inside A-C and is refused. Unlike a module's variable, a module's constant can't
// be declared anew inside Main.
TEST_F(DeclarationMessages, ConstantsAndDefTypes) {
    expectEach({
        {"Dim v\nConst C = v", "63142@2"},
        {"Const C = 1, C = 2", "63426@1"},
        {"Const C% = \"text\"", "63105@1"},
        {"Const C = 1\nConst D = C\n" + InMain("Const C = 2"), "63426@4"},
        {"DefInt A-C\nDefLng B", "63134@2"},
        {"DefInt C-A", "63135@1"},
    });
}

TEST_F(DeclarationMessages, RecordTypes) {
    // Two such strings make 60,000 bytes and pass, with b starting at 30,000. An Integer starting
    // at 60,000 is refused, and so is a T of 60,000 bytes placed at 30,000.
    const std::string large = " As String * 30000\n";
    expectEach({
        {"Type T\nEnd Type", "63131@2"},
        {"Type T\na As Long\nA As String\nEnd Type", "63412@3"},
        {"Type T\na As T\nEnd Type", "63129@2"},
        {"Type T\na As Long\nEnd Type\nType t\nb As Long\nEnd Type", "63413@4"},
        {"Type T\na" + large + "b" + large + "End Type", ""},
        {"Type T\na" + large + "b" + large + "c As Integer\nEnd Type", "63119@4"},
        {"Type T\na" + large + "b" + large + "End Type\nType U\na" + large + "b As T\nEnd Type", "63119@7"},
    });
}

// Storage is counted at the first use: 4 + 32,760 = 32,764 bytes pass, and one more fails on the
// line that uses s. In the last case the string fills Main's frame, so the temporary for the 1
// passed by reference finds no room.
TEST_F(DeclarationMessages, StorageEndsAt32K) {
    // At module level the first four bytes are the engine's.
    expectEach({
        {"Dim s As String * 32760\n" + InMain("s = \"\""), ""},
        {"Dim s As String * 32761\n" + InMain("s = \"\""), "63119@3"},
        {"Dim unused As String * 32767", ""},
        {InMain("Dim s As String * 32764\ns = \"\""), ""},
        {InMain("Dim s As String * 32764, n%\ns = \"\"\nn = 1"), "63119@4"},
        {"Sub P(n%)\nEnd Sub\n" + InMain("Dim s As String * 32764\ns = \"\"\nP 1"), "63119@6"},
    });
}

// Beep is refused like a second definition, because the name is built in. 32 parameters pass and
// 33 don't. Within its parameter list a function's own name is taken.
TEST_F(DeclarationMessages, ProcedureHeaders) {
    expectEach({
        {"Sub P\nEnd Sub\nSub p(x)\nx = 1\nEnd Sub", "63192@3"},
        {"Sub P\nEnd Sub\nDeclare Sub P", "63192@3"},
        {"Sub Beep\nEnd Sub", "63192@1"},
        {"Dim P\nSub P\nEnd Sub", "63128@2"},
        {"Sub P%\nEnd Sub", "63199@1"},
        {"Sub P As Integer\nEnd Sub", "63199@1"},
        {"Function F$() As Integer\nEnd Function", "63409@1"},
        {"Function F() As String * 3\nEnd Function", "63418@1"},
        {"Sub Main(x)\nEnd Sub", "63188@1"},
        {"Function Main()\nEnd Function", "63188@1"},
        {"Sub P(a, A)\nEnd Sub", "63426@1"},
        {"Function F(f)\nEnd Function", "63426@1"},
        {"Sub P(Optional a%)\nEnd Sub", "62997@1"},
        {"Sub P(ByVal a)\nEnd Sub", "63189@1"},
        {"Sub P(" + NumberedList("a", 32) + ")\nEnd Sub", ""},
        {"Sub P(" + NumberedList("a", 33) + ")\nEnd Sub", "63029@1"},
    });
}

// "As Any" and a ByVal String are accepted with Lib but refused with BasicLib.
TEST_F(DeclarationMessages, DeclareStatements) {
    expectEach({
        {"Declare Sub P Lib \"x\" (ByVal s As String, a As Any)", ""},
        {"Declare Sub P BasicLib \"x\" (ByVal s As String)", "63189@1"},
        {"Declare Sub P BasicLib \"x\" (a As Any)", "63116@1"},
        {"Declare Sub P Lib \"x\" (a() As Any)", "63116@1"},
        {"Declare Sub P Lib \"x\" (ByVal a())", "63162@1"},
        {"Declare Function F(x)\nFunction F(x As Integer)\nEnd Function", "63191@2"},
        {"Declare Function F() As Integer\nFunction F() As Long\nEnd Function", "63191@2"},
        // The name of a header that failed is free again.
        {"Declare Sub P Lib \"x\" (a,)\nSub P\nEnd Sub", "63431@1"},
    });
    // A Declare without a library needs a body. The messages follow the order of the declarations.
    const CompileOutcome outcome = compile("Declare Function F()\nDeclare Sub P\n");
    ASSERT_EQ(outcome.messages.size(), 2u);
    EXPECT_EQ(outcome.messages[0].text, "Function 'F' is declared but never defined");
    EXPECT_EQ(outcome.messages[1].text, "Subprogram 'P' is declared but never defined");
}

TEST_F(DeclarationMessages, LabelsAndLoops) {
    expectEach({
        {InMain("here:\nHERE:"), "63414@3"},
        {"Sub A\nhere:\nEnd Sub\n" + InMain("GoTo here"), "63506@6"},
        {InMain("Next"), "63241@2"},
        {InMain("For i = 1 To 2\nExit For"), "63124@4"},
        {InMain("For i = 1 To 2\nNext j"), "63122@3"},
        {InMain("For i = 1 To 2\nFor i = 1 To 2\nNext\nNext"), "63113@3"},
        {InMain("If x Then\nFor i = 1 To 2\nEnd If\nNext"), "63123@4"},
        {InMain("Const C = 1\nFor C = 1 To 2\nNext"), "63152@3"},
    });
    for (const char* declaration : {"Dim c$", "Dim c As String * 2", "Dim c(1)", "Declare Function c Lib \"x\" ()"}) {
        const std::string messages = compile(declaration + ("\n" + InMain("For c = 1 To 2\nNext"))).summary();
        // More messages may follow the first, so just the start is compared.
        EXPECT_TRUE(messages.starts_with("63152@3")) << declaration << ": " << messages;
    }
}

// Names of controls and groups share one set. A list takes a String array, even one without bounds
// yet, but no Integers. The dialog's name is a type name as well, so "Type Box" clashes with it.
TEST_F(DeclarationMessages, Dialogs) {
    expectEach({
        {InDialog("Text 1, 2, 3, 4, \"a\"\nText 1, 2, 3, 4, \"b\"\nOKButton 1, 2, 3, 4"), ""},
        {InDialog("OptionGroup .g\nOptionGroup .G"), "63264@4"},
        {InDialog("OptionGroup .g\nTextBox 1, 2, 3, 4, .g"), "63264@4"},
        {InDialog("OptionButton 1, 2, 3, 4, \"a\""), "63267@3"},
        {InDialog("ButtonGroup .a\nButtonGroup .b"), "63266@4"},
        {InDialog("Caption \"a\"\nCaption \"b\""), "63257@4"},
        {InDialog("CheckBox 1, 2"), "63277@3"},
        {InDialog("DropListBox 1, 2"), "63036@3"},
        {"Dim n%(1)\n" + InDialog("ListBox 1, 2, 3, 4, n(), .l"), "63262@4"},
        {"Dim s$()\n" + InDialog("ListBox 1, 2, 3, 4, s(), .l"), ""},
        {"Dim s$(1)\n" + InDialog("Text 1, 2, 3, 4, s()"), "63083@4"},
        {"Type Box\na As Long\nEnd Type\n" + InDialog("OKButton 1, 2, 3, 4"), "63263@5"},
        {InMain("Begin Dialog Box 9, 9, .F\nEnd Dialog"), "63038@2"},
        {"Declare Function F Lib \"x\" ()\n" + InMain("Begin Dialog Box 9, 9, .F\nEnd Dialog"), "63000@3"},
        {InMain("Begin Dialog Box 9, 9\nEnd Dialog\nDim d(2) As Box"), "63167@4"},
        {InMain("Dialog d"), "63511@2"},
        {InMain("Dim d\nPrint Dialog(d)"), "63285@3"},
    });
}

}  // namespace
}  // namespace kx::test
