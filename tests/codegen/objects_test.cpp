// Runs the code for members, properties, operator methods and late-bound chains against the host's classes.
#include "tests/codegen/host_classes.h"

namespace kx::test {
namespace {

using Objects = HostClassesTest;

constexpr const char* kHelpers = R"(
Sub Bump(n As Long)
    n = n + 1
End Sub
Sub Twice(v)
    v = v + v
End Sub
Function Counted() As Integer
    Static n As Integer
    n = n + 1
    Counted = n
End Function
)";

TEST_F(Objects, AreReachedThroughEveryKindOfStorage) {
    EXPECT_EQ(run(R"(
        Type Holder
            tag As Integer
            held As Box
        End Type
        Global shared1 As Holder
        Function Make(n As Long) As Box
            Set Make = New Box
            If n = 0 Then Set Make = Nothing
        End Function
        Sub Show(b As Box, h As Holder)
            Print b.Value & h.held.Value
        End Sub
        Sub Main
            Dim boxes(2) As Box, rows(1) As Holder, h As Holder
            Set boxes(1) = Make(1): Set rows(1).held = Make(1): Set shared1.held = New Crate
            boxes(1).Value = 1: rows(1).held.Value = 2: shared1.held.Value = 3
            boxes(1).Child.Child.Value = 4: rows(1).held.Child.Item(5) = 6
            Print boxes(1).Child.Child.Value & rows(1).held.Child.Item(5) & Make(1).Value
            h = rows(1)
            Show boxes(1), h
            Show shared1.held, shared1
            Show Make(1), rows(1)
            Make 1
            Set shared1.held = Nothing
            On Error Resume Next
            boxes(2).Value = 1: Print Err: Err = 0
            shared1.held.Value = 1: Print Err: Err = 0
            Make(0).Value = 1: Print Err: Err = 0
            h.held.Partner.Value = 1: Print Err
        End Sub)"),
              "460\n12\n33\n02\n 91 \n 91 \n 91 \n 91 \n");
}

TEST_F(Objects, StandForTheirDefaultMemberUnlessWantedAsObjects) {
    EXPECT_EQ(runMain(R"(
        Dim a As New Box, b As Box, v
        a = 5
        a.Child = a + 1
        v = a
        Print v & a.Child & VarType(v)
        Set v = a
        Set b = v
        Set a.Partner = a.Child
        Print VarType(v) & (b Is a) & (v Is a) & (a Is Nothing) & (a.Partner Is a.Child) & (a Is New Box)
        a.Take b
        Print b)"),
              "563\n9-1-10-10\n 6 \n");
}

TEST_F(Objects, AreTestedForTheirClassAtRunTime) {
    EXPECT_EQ(runMain(R"(
        Dim b As Box, c As New Crate, v
        Set b = New Box
        If TypeOf b Is Crate Then Print "a box is a crate"
        Set b = c: Set v = c
        If TypeOf b Is Crate Then Print "declared as the base"
        If TypeOf c Is Box Then Print "declared as the derived class"
        If TypeOf v Is Crate Then Print "in a Variant")"),
              "declared as the base\ndeclared as the derived class\nin a Variant\n");
}

TEST_F(Objects, MayBeCreatedByTheirFirstUse) {
    EXPECT_EQ(run(R"(
        Type Holder
            tag As Integer
            held As Eager
        End Type
        Global shared1 As Holder, shared2 As Eager
        Function Filled(n As Long) As Eager
            Set Filled = New Eager
        End Function
        Function Untouched() As Eager
        End Function
        Sub Fill(e As Eager)
            e.Value = 4
        End Sub
        Sub Main
            Dim e As Eager, row(1) As Eager, h As Holder
            Fill e: Fill row(1): Fill h.held
            shared1.held.Value = 1: shared2.Value = 2
            Print e & row(1) & h.held & shared1.held & shared2 & Filled(1).Value & Untouched.Value
            Set shared1.held = Nothing: Set shared2 = Nothing
        End Sub)"),
              "4441200\n");
}

TEST_F(Objects, OfRelatedClassesAreConvertedByTheHost) {
    EXPECT_EQ(runMain("Dim f As New Feet, m As Metres, l As Length\nSet l = f\nSet m = f\nPrint m Is l"), "-1 \n");
    EXPECT_EQ(takeCalls(), "convert");
}

TEST_F(Objects, OfClassesThatOnlyOneProcedureNamesAreKnownToTheLoader) {
    // A procedure's code is read for class numbers only if it emitted an instruction that names one. Measure alone
    // does, between Count and Main, and -O shortens the addition that follows its conversion. The module loads, and
    // the host converts, only if its class list has both classes.
    constexpr const char* kSource = R"(
        Function Count(n As Integer) As Integer
            Count = n + 1
        End Function
        Function Measure() As Integer
            Dim f As New Feet, m As Metres, n As Integer
            Set m = f
            n = n + 1
            Measure = n - (m Is Nothing)
        End Function
        Sub Main
            Print Count(Measure())
        End Sub)";
    for (const char* options : {"", "-O"}) {
        EXPECT_EQ(run(kSource, options), " 2 \n") << options;
        EXPECT_EQ(takeCalls(), "convert") << options;
    }
}

TEST_F(Objects, HaveTheirOverloadsChosenByTheArguments) {
    EXPECT_EQ(runMain(R"(
        Dim c As New Crate
        c.Scale 2
        c.Scale 2.5, 1
        c.Scale offset:=3, factor:=4
        Call c.Scale(factor:=1.5#))"),
              "");
    EXPECT_EQ(takeCalls(), "ScaleByInteger(2,0) ScaleByDouble(25,1) ScaleByInteger(4,3) ScaleByDouble(15,0)");
}

TEST_F(Objects, HavePropertiesWrittenBackWithoutASecondEvaluation) {
    EXPECT_EQ(run(kHelpers + InMain(R"(
        Dim boxes(2) As New Box
        Bump boxes(Counted).Item(Counted)
        Twice boxes(2).Item(1)
        Bump boxes(2).Entry("key" & Counted)
        Bump boxes(2).Child.Value
        Bump boxes(2).Legacy
        boxes(1).Title = "ab"
        Twice boxes(1).Title
        Print boxes(1).Title & Len(boxes(1).Title) & Hex(boxes(1).Value) & Counted)")),
              "abab404\n");
    EXPECT_EQ(takeCalls(), "Item(1)=1 Item(1)=2 Entry(key3)=1 Value=1");
}

TEST_F(Objects, HavePropertiesAsTargetsOfOtherStatements) {
    EXPECT_EQ(runMain(R"(
        Dim b As New Box, far As New Loose
        b.Title = "abc"
        Mid(b.Title, 2) = "XY"
        Open "data" For Output As #1: Write #1, 7, 8: Close
        Open "data" For Input As #1: Input #1, b.Item(1), far.x: Close
        Open "data" For Binary As #1: Put #1, 1, b.Item(1): Get #1, 1, b.Value: Close
        Print b.Title)"),
              "aXY\n");
    EXPECT_EQ(takeCalls(), "Item(1)=7 x=8 Value=7");
}

TEST_F(Objects, GiveLSetAndRSetTheirDefaultMember) {
    EXPECT_EQ(runMain(R"(
        Dim o As New Loose, s As String, fixed As String * 4
        o.x = 7: s = "abcdef"
        LSet s = o: RSet fixed = o
        Print "|" & s & "|" & fixed & "|")"),
              "|7     |   7|\n");
    EXPECT_EQ(takeCalls(), "x=7 default default");
}

TEST_F(Objects, WithOperatorMethodsAreOperands) {
    EXPECT_EQ(runMain(R"(
        Dim a As New Amount, n As Long
        a = 5
        n = a + 1 + 2
        Print n & " " & 100 - a & " " & -a & " " & (n * 2) - a & " " & 1 - a - a
        Select Case a
            Case 4: Print "four"
            Case 5: Print "five"
        End Select)"),
              "8 95 -5 11 -9\nfive\n");
}

TEST_F(Objects, BoundAtRunTimeGetTheirChainsAndArguments) {
    EXPECT_EQ(runMain(R"(
        Dim o As New Loose, other As Loose, n As Integer, s As String, v
        n = 1: s = "text": v = 2.5
        o.Self(1, 2).Last(3) = 4
        o.Run n, n + 1, s, v, , o
        o.Run 1, b:=2, C:=3
        o.Run()
        Print o!Field + o(9) + o & s
        Set other = o.Self
        Set o.Peer = other)"),
              "12text\n");
    EXPECT_EQ(takeCalls(),
              "self(1,2) last(3)=4 run(&1,2,&text,&2.5,missing,object) run(1,b:=2,c:=3) run "
              "!field default(9) default self peer=>object");
}

TEST_F(Objects, BoundAtRunTimeHaveTheirMembersWrittenBack) {
    EXPECT_EQ(run(kHelpers + InMain(R"(
        Dim o As New Loose, b As New Box, fixed As String * 2
        Bump o.Self.Count(Counted)
        Twice o.Count
        fixed = "ab": b.Title = "cd"
        o.Run fixed, b.Title
        Print Sqr(o.Count + 2) & fixed & b.Title)")),
              "2abcd\n");
    EXPECT_EQ(takeCalls(), "self count(&1) count(&1)=1 count count=2 run(&ab,&cd) count");
}

}  // namespace
}  // namespace kx::test
