// Scripts that use the classes of a C host: early- and late-bound, as an object module, and with every reference
// accounted for however the run ends.
#include <kx/debug.h>
#include <kx/modules.h>

#include <cstring>
#include <utility>

#include "tests/embedding/shapes/shapes.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/locations.h"
#include "tests/support/program.h"

namespace kx::test {
namespace {

// The C host's classes and routines are registered before a test compiles a script, since the
// scripts name Shape, Square and Bag as types.
class HostClasses : public EngineTest {
protected:
    HostClasses() { EXPECT_EQ(ShapesRegister(instance(), 0), 0); }

    // Needs class Shape registered first, because the module is compiled for the class's number.
    // Grow's result shows both module variables: after two calls with 7, calls is 2 and history is
    // "77", which gives 2000 + 77 = 2077. Objects that shared these variables would give other
    // digits.
    void compileShapeModule() {
        folder.write("shape.mox", R"(
Dim calls As Long
Dim history As String
Function Grow(by As Long) As Long
    calls = calls + 1
    history = history & by
    Size = Me.Size + by
    Grow = 1000 * calls + Val(history)
End Function
)");
        const uint16_t number = MOX_TYPE_NUMBER(MOXGETCLASS(instance(), "Shape"));
        ASSERT_EQ(MOXCOMPILECLASS(instance(), "shape.mox", "shape.kxs", nullptr, nullptr, nullptr, nullptr, number,
                                  MOX_COMPILE_CLASS),
                  0);
    }

    // Failures are recorded without ending the test, as a function that returns a value cannot use
    // ASSERT.
    HMOXMODULE load(std::string_view source, const char* file) {
        EXPECT_EQ(compile(source, "", nullptr, file).summary(), "");
        HMOXMODULE module = 0;
        EXPECT_EQ(MOXLOAD(instance(), file, &module), 0);
        return module;
    }
};

// s and q are one object, so a size set through either is seen through both. With size 3,
// Scaled(10) is 30, Scaled(10, 4) is 30 + 4, and the named arguments in reverse order give 3 * 2 +
// 1 = 7. An object used as a value, as in `& s` and `q = 8`, stands for its Size.
TEST_F(HostClasses, EarlyBound) {
    EXPECT_EQ(runMain(R"(
        Dim q As New Square
        Dim s As Shape
        Set s = q
        s.Size = 3
        Print q.Area & " " & q.Size & " " & s
        Print q.Kind(7) & q.Kind("seven")
        Print s.Scaled(10) & " " & s.Scaled(10, 4) & " " & s.Scaled(offset:=1, factor:=2)
        s.Part(1, 2).Size = s.Part(y:=2, x:=1) + 5
        Print q.Part(0, 0) & ""
        q = 8
        Print s.Size & ""
    )"),
              "9 3 3\n12\n30 34 7\n17\n8\n");
    EXPECT_EQ(ShapesAlive(), 0);
}

// b(4, 3) reached by names in reverse order prints 43, so names and not positions decide. Bump
// changes its by-reference parameter, and the new value 6 must be written back to the property c
// of the inner object. A member that does not exist gives 438, and a use of Nothing gives 91.
TEST_F(HostClasses, LateBound) {
    EXPECT_EQ(run(R"(
Sub Bump(v)
    v = v + 1
End Sub
Sub Main
    Dim a As New Bag, other As New Bag, inner As Bag
    Print a.b(1, 2).c & " " & other.b(y:=3, x:=4).c & " " & a!Field
    a.b(1, 2).c = 5
    Set inner = a.b(0, 0)
    Print inner.c & " " & a.b(0, 0)
    Bump a.b(0, 0).c
    Print inner.c & ""
    On Error Resume Next
    a.b(0, 0).missing
    Print Err & ""
    Set inner = Nothing
    inner.c = 1
    Print Err & ""
End Sub
)"),
              "12 43 5\n5 5\n6\n438\n91\n");
    EXPECT_EQ(ShapesAlive(), 0);
}

// The default value is 65, and each function converts it as it needs: Hex gives 41, String(2, v)
// takes it as a character code and gives AA, Len counts the two digits, and Day reads a date
// serial, 5 March 1900. VarType still gives 9, so the conversions leave the object in v. A Square
// in a Variant is not converted: Str fails with 13 and prints nothing.
TEST_F(HostClasses, BuiltinsTakeALateBoundObjectForItsDefaultValue) {
    EXPECT_EQ(runMain(R"(
    Dim a As New Bag, v
    a.c = 65
    Set v = a
    Print Hex(v); Str(v); Format(v, "0.0"); Format(1, v); String(2, v); Left(v, 1); Int(v); Abs(v); Len(v); Day(v); v
    Open "written" For Output As #1: Write #1, 1, v, 2: Close
    Open "written" For Input As #1: Print Input$(6, #1); VarType(v)
    Set v = New Square
    On Error Resume Next
    Print Str(v)
    Print Err
)"),
              "41 6565.01AA6 65  65  2  5  65 \n1,65,2 9 \n 13 \n");
    EXPECT_EQ(ShapesAlive(), 0);
}

TEST_F(HostClasses, AnObjectModuleHasItsVariablesOnceForEachObject) {
    compileShapeModule();
    HMOXMODULE module = 0;
    int16_t grow = 0;
    ASSERT_EQ(MOXLOAD(instance(), "shape", &module), 0);
    ASSERT_EQ(MOXFINDPROC(instance(), module, "Grow", &grow), 0);

    void* shape = ShapesCreate(1);
    int32_t result = 0;
    int32_t by = 7;
    void* const arguments[] = {&result, &by};
    // Without an object there are no variables for the procedure to work on, so the plain call is
    // refused; the call with a shape runs.
    EXPECT_EQ(MOXCALLPROC(thread(), module, grow, arguments), -2456);
    EXPECT_EQ(MOXCALLPROCOBJECT(thread(), module, grow, arguments, shape), 0);
    EXPECT_EQ(MOXCALLPROCOBJECT(thread(), module, grow, arguments, shape), 0);
    EXPECT_EQ(result, 2077);
    VarInfo calls;
    EXPECT_EQ(MOXGETVARINFO(thread(), module, "calls", MOX_VAR_MODULE, 0, &calls, sizeof calls), -2456);
    ASSERT_EQ(MOXGETVARINFOOBJECT(thread(), module, "calls", MOX_VAR_MODULE, 0, &calls, sizeof calls, shape), 0);
    // Compares a Long of 2 in little-endian order; the literal's own terminating zero is the
    // fourth byte.
    EXPECT_EQ(std::memcmp(calls.value, "\2\0\0", 4), 0);
    ShapesRelease(shape, instance());

    // New objects start with fresh variables although the module has already run for another
    // shape. The calls on a and b alternate, yet a's second call gives 2000 + 23, untouched by b's
    // 5. Square runs the module of Shape as well: its size goes from 1 to 6, and its area is 36.
    EXPECT_EQ(runMain(R"(
        Dim a As New Shape, b As New Square
        Print a.Grow(2) & ""
        Print b.Grow(5) & ""
        Print a.Grow(3) & ""
        Print a.Size & " " & b.Area
    )"),
              "1002\n1005\n2023\n6 36\n");
    EXPECT_EQ(ShapesAlive(), 0);
}

// Each case prints the number of living objects at chosen points, and afterwards none may be left,
// whether the run ended normally, by an error or by Halt. Fail holds objects in a local, an array,
// a record and a Variant, and makes one more as a temporary, when `how - how` gives a division by
// zero.
TEST_F(HostClasses, ReferencesBalance) {
    const std::string declarations = R"(
Type Pair
    first As Shape
    second As Variant
End Type
Dim kept As Shape
Function Make() As Shape
    Set Make = New Shape
End Function
Sub Fail(how)
    Dim a As New Shape, list(2) As Shape, p As Pair
    Set list(1) = a.Part(0, 0)
    Set p.second = New Square
    If how = "halt" Then Halt
    Print Make().Scaled(1 \ (how - how))
End Sub
)";
    // The expected texts are the printed numbers with spaces and line ends removed, so "110" in
    // the Resume Next case is error 11 followed by 0 alive. In "201", a(0) and a(3) share one
    // object and b(1) holds another; Erase releases both, and the next use of b(0) makes a new
    // one, as its elements are declared As New.
    const std::pair<const char*, const char*> cases[] = {
        {"Dim a As New Shape \n Print Alive \n a = 2 \n a = 3 \n Print Alive \n Set a = Nothing \n Print Alive", "010"},
        {"Dim a As Shape \n Set a = Make() \n Set a = a \n Print Alive \n Set a = Make().Part(1, 1) \n Print Alive",
         "11"},
        {"Dim a As New Shape \n Set a.Link = New Square \n Print Alive \n Set a.Link = Nothing \n Print Alive", "21"},
        {"Dim p As Pair, q As Pair \n Set p.first = New Shape \n Set p.second = New Shape \n q = p \n q = q \n"
         "Set p.first = Nothing \n p.second = 0 \n Print Alive \n q = p \n Print Alive",
         "20"},
        {"Dim a(3) As Shape, b(1) As New Shape \n Set a(0) = New Shape \n Set a(3) = a(0) \n b(1).Size = 2 \n"
         "Print Alive \n Erase a, b \n Print Alive \n b(0).Size = 2 \n Print Alive",
         "201"},
        {"Dim a() As Shape \n ReDim a(2) \n For i = 0 To 2 \n Set a(i) = New Shape \n Next \n ReDim Preserve a(9) \n"
         "Print Alive \n ReDim Preserve a(0) \n Print Alive \n ReDim a(0) \n Print Alive",
         "310"},
        {"On Error Resume Next \n Fail 0 \n Print Err \n Print Alive", "110"},
        {"Set kept = New Shape \n Fail 0", "error11"},
        {"Set kept = New Shape \n Fail \"halt\"", "error-1005"},
    };
    for (const auto& [statements, expected] : cases) {
        SCOPED_TRACE(statements);
        std::string printed = run(declarations + InMain(statements));
        std::erase_if(printed, [](char c) { return c == ' ' || c == '\n'; });
        EXPECT_EQ(printed, expected);
        // Fatal, because an object left over would be counted in the later cases too.
        ASSERT_EQ(ShapesAlive(), 0);
    }
}

// Three of the six objects are held by Globals (one, pairs and many) and three by the module
// (kept, list and the Static). The unload releases the module's three. A Global cannot be freed
// while the module that uses it is loaded, hence 1 before the unload and 0 after it.
TEST_F(HostClasses, AnUnloadReleasesModuleVariablesAndLeavesGlobals) {
    const HMOXMODULE module = load(R"(
Type Pair
    first As Shape
End Type
Global one As Shape, pairs(1) As Pair, many() As Pair
Dim kept As Shape, list(1) As Shape
Sub Main
    Static remembered As Shape
    ReDim many(4)
    Set one = New Shape : Set pairs(1).first = New Shape : Set many(4).first = New Shape
    Set kept = New Shape : Set list(1) = New Shape : Set remembered = New Shape
End Sub
)",
                                   "holder.mxe");
    ASSERT_EQ(MOXCALLPROC(thread(), module, 0, nullptr), 0);
    EXPECT_EQ(ShapesAlive(), 6);
    EXPECT_EQ(MOXFREEGLOBAL(instance(), "one"), 1);
    EXPECT_EQ(MOXFREEALLGLOBALS(instance()), 1);
    ASSERT_EQ(MOXUNLOAD(instance(), module), 0);
    EXPECT_EQ(ShapesAlive(), 3);
    EXPECT_EQ(MOXFREEGLOBAL(instance(), "one"), 0);
    EXPECT_EQ(MOXFREEALLGLOBALS(instance()), 0);
    EXPECT_EQ(ShapesAlive(), 0);
}

// The first script turns the host's 40 into 42, and the second prints "kept", 42 and the shape's 9
// run together. Other stands ahead of Point in the first script alone, so Point must be recognised
// although its place among the types differs.
TEST_F(HostClasses, GlobalsAreSharedWhenTheirTypesAgree) {
    const std::string point = "Type Point \n x As Long \n label As String \n End Type \n";
    const std::string other = "Type Other \n o As Integer \n End Type \n Dim unrelated As Other \n";
    const std::string globals = "Global p As Point, list(1 To 2) As Point, n As Long, s As Shape \n";
    const int32_t fromHost = 40;
    void* shape = ShapesCreate(9);
    ASSERT_EQ(MOXCREATEGLOBAL(instance(), "n", MOX_TYPE_LONG, &fromHost, 0), 0);
    ASSERT_EQ(MOXCREATEGLOBAL(instance(), "s", MOXGETCLASS(instance(), "Shape"), &shape, 0), 0);
    EXPECT_EQ(
        run(other + point + globals + InMain("unrelated.o = 2 \n p.label = \"kept\" \n list(2) = p \n n = n + 2")), "");
    EXPECT_EQ(run(point + globals + InMain("Print list(2).label & n & s.Size")), "kept429\n");

    EXPECT_EQ(run("Global n As Integer \n" + InMain("n = 1")), "error 904\n");
    // The bounds count as part of the type: list(2) runs from 0 to 2, not from 1 to 2.
    EXPECT_EQ(run(point + "Global list(2) As Point \n" + InMain("list(1).x = 1")), "error 904\n");
    // The Global is new, but its record type has the name of a known one with other members, which
    // gives an error of its own.
    EXPECT_EQ(run("Type Point \n x As Double \n End Type \n Global fresh As Point \n" + InMain("fresh.x = 1")),
              "error 905\n");
    EXPECT_EQ(run("Global Const Limit = 1 \n" + InMain("")), "");
    EXPECT_EQ(run("Global Const Limit = 2 \n" + InMain("")), "error 904\n");
}

// Missing routines and methods are found when they are called, not for the module as a whole: with
// Twice gone, the branch that uses Area still runs.
TEST_F(HostClasses, ALoadedModuleCannotCallWhatWasUnregistered) {
    const char* const source = R"(
Sub Try(which As Integer)
    Dim q As New Square
    If which = 0 Then Print Twice(1) Else Print q.Area
End Sub
)";
    const HMOXMODULE module = load(source, "caller.mxe");
    const auto errorOf = [&](int16_t which) {
        void* const arguments[] = {nullptr, &which};
        const MOXSTATUS status = MOXCALLPROC(thread(), module, 0, arguments);
        MOXTHREADHALT(thread());
        // The cast makes a negative status comparable with the codes below: -2551 reads as 65536 -
        // 2551 = 62985.
        return static_cast<uint16_t>(status);
    };
    EXPECT_EQ(errorOf(0), 0);
    ASSERT_EQ(MOXUNREGISTERVARFUNC(instance(), "Twice"), 0);
    EXPECT_EQ(errorOf(0), 62985);
    EXPECT_EQ(errorOf(1), 0);
    const uint16_t square = MOX_TYPE_NUMBER(MOXGETCLASS(instance(), "Square"));
    ASSERT_EQ(MOXUNREGISTERMETHOD(instance(), MOX_TYPE_CLASS_OBJECT, square, "Area"), 0);
    EXPECT_EQ(errorOf(1), 62985);
}

// The module is compiled here and run by a separate host program. On success h(1).item, common and
// q are one object: Twice(2) sets its size to 4, Grow(1) makes it 5, and Area is 25. The hosts
// that lack something the module needs, or have another version of it, must fail before the script
// prints anything.
TEST_F(HostClasses, AModuleRunsInAnotherProcessWhoseClassesHaveOtherNumbers) {
    // The script calls Grow, which exists only through this object module.
    compileShapeModule();
    const char* const source = R"(
Type Holder
    item As Shape
End Type
Global common As Square
Sub Main
    Dim q As New Square, a As New Bag, h(1) As Holder, v
    Set h(1).item = q
    Set common = q
    Set v = a
    h(1).item.Size = Twice(2)
    Print q.Grow(1) & " " & common.Area & " " & a.b(1, 2).c & " " & v
End Sub
)";
    ASSERT_EQ(compile(source).summary(), "");
    const std::pair<int, const char*> hosts[] = {
        {SHAPES_OTHER_ORDER, "1001 25 12 1\nresult 0, 0 left\n"},
        {SHAPES_NEW_VERSION, "result 63087, 0 left\n"},
        {SHAPES_WITHOUT_TWICE, "result 62985, 0 left\n"},
        {SHAPES_WITHOUT_AREA, "result 63086, 0 left\n"},
    };
    for (const auto& [options, expected] : hosts) {
        const ProgramResult host = RunProgram({BuiltPath("tests/shapes_host"), kModuleFile, std::to_string(options)});
        EXPECT_EQ(host.output, expected);
        EXPECT_EQ(host.status, 0) << host.errors;
    }
}

TEST_F(HostClasses, AnInstanceDoesNotEndInsideItsOwnRunOrCompile) {
    static MOXSTATUS answer;
    // The lambdas passed as callbacks capture nothing, so the answer and the function they share
    // must be static.
    static const auto terminate = [] {
        HMOX current = nullptr;
        MOXGETCURRENTINSTANCE(&current);
        answer = MOXTERMINATE(current);
    };
    ASSERT_EQ(compile(InMain("Do \n Loop"), "", [] { terminate(); }).summary(), "");
    // Reset to 0, so that the second check cannot pass on the answer from the compile.
    EXPECT_EQ(std::exchange(answer, 0), -1104);
    // Returning 0 stops the endless loop, and the run ends with -1005, as it does after Halt. The
    // refused termination must not change that.
    MOXSETCALLBACK(
        instance(), [](int16_t) -> int16_t { return terminate(), 0; }, -10);
    EXPECT_EQ(runModule(), "error -1005\n");
    EXPECT_EQ(answer, -1104);
}

}  // namespace
}  // namespace kx::test
