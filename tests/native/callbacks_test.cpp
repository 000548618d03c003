// Native calls of script procedures, and what keeps them safe when the object, its module or its instance goes.
#include <kx/native.h>

#include "tests/native/fixture_library.h"

namespace kx::test {
namespace {

constexpr const char* kDeclarations = R"(
Declare Function CallUnary& Lib "./fixture.so" (ByVal address&, ByVal value&)
Declare Function CallFromAnotherThread& Lib "./fixture.so" (ByVal address&)
Declare Function CallMixed! Lib "./fixture.so" (ByVal address&)
Declare Function Inspect& Lib "./fixture.so" (ByVal cb As CallBack, ByVal procName$)
)";

class Callbacks : public FixtureLibraryTest {
protected:
    std::string runDeclared(const std::string& source) { return run(kDeclarations + source); }

    bool isLoaded(const char* module) const { return MOXFINDMODULE(instance(), module, nullptr) == 0; }

    /// Calls a Function without parameters that gives a Long.
    static int32_t Call(HMOX instance, const char* file, const char* name) {
        HMOXMODULE module = 0;
        HMOXTHREAD thread = nullptr;
        int16_t procedure = 0;
        int32_t result = 0;
        void* const arguments[] = {&result};
        EXPECT_EQ(MOXLOAD(instance, file, &module), 0);
        EXPECT_EQ(MOXFINDPROC(instance, module, name, &procedure), 0);
        EXPECT_EQ(MOXCREATETHREAD(instance, &thread), 0);
        EXPECT_EQ(MOXCALLPROC(thread, module, procedure, arguments), 0);
        EXPECT_EQ(MOXKILLTHREAD(thread), 0);
        return result;
    }

    static int32_t CallThunk(int32_t address, int32_t value) {
        return reinterpret_cast<int32_t (*)(int32_t)>(intptr_t{address})(value);
    }
};

constexpr const char* kKeeper = R"(
Global kept As CallBack
Function Triple&(n&)
    Triple = 3 * n&
End Function
Function Bind&()
    Set kept = New CallBack
    kept = "Triple"
    Bind = kept
End Function
)";

TEST_F(Callbacks, EveryTypeOfParameterCrosses) {
    EXPECT_EQ(runDeclared(R"(
Function Mixed!(a%, b$, c#, d@, e!, f$, g&, h#)
    Print a% & " " & b$ & " " & c# & " " & d@ & " " & e! & " [" & f$ & "] " & g& & " " & h#
    b$ = b$ & String$(500, "x") : f$ = "changed"
    Mixed = -1.5
End Function
Sub Main
    Dim cb As New CallBack
    cb = "Mixed"
    Print "" & CallMixed((cb))
End Sub)"),
              "-5 text 2.5 12.34 .25 [] 70000 2\n-1.5\n");
}

TEST_F(Callbacks, TheCallerGetsZeroWhenThereIsNoResultToGive) {
    EXPECT_EQ(runDeclared(R"(
Function Negative%(n&)
    Negative = -n&
End Function
Function Fails&(n&)
    Fails = 9
    Error 5
End Function
Sub Plain(n&)
    Print "plain"
End Sub
Function TakesObject&(o As CallBack)
    Print "not reached"
End Function
Sub Main
    Dim cb As New CallBack
    cb = "Negative"
    Print CallUnary((cb), 4) & " " & CallFromAnotherThread((cb))
    cb = "Fails"
    procName$ = Space$(41)
    Print CallUnary((cb), 4) & " " & Err & " " & Inspect(cb, procName$) & " " & UCase$(Left$(procName$, 5))
    cb = "Plain"
    Print "" & CallUnary((cb), 4)
    cb = "TakesObject"
    Print "" & CallUnary((cb), 4)
End Sub)"),
              "-4 0\n0 0 -1003 FAILS\nplain\n0\n0\n");
}

TEST_F(Callbacks, AProcedureMayRecurseRebindOrReleaseItsOwnObject) {
    EXPECT_EQ(runDeclared(R"(
Dim cb As CallBack
Function Factorial&(n&)
    If n& < 2 Then Factorial = 1 Else Factorial = n& * CallUnary((cb), n& - 1)
End Function
Function Rebinds&(n&)
    cb = "Releases"
    Rebinds = 100000
End Function
Function Releases%(n&)
    Set cb = Nothing
    Releases = 2
End Function
Sub Main
    Set cb = New CallBack
    cb = "Factorial"
    address& = cb
    Print "" & CallUnary(address&, 10)
    cb = "Rebinds"
    Print CallUnary(address&, 0) & " " & CallUnary(address&, 0) & " " & CallUnary(address&, 0)

    Set cb = New CallBack
    cb = "Factorial"
    Print CallUnary(address&, 3) & " " & CallUnary((cb), 3)
End Sub)"),
              "3628800\n100000 2 0\n0 6\n");
}

TEST_F(Callbacks, AddressesAreUsedAgainInTheEnd) {
    EXPECT_EQ(runDeclared(R"(
Function Same&(n&)
    Same = n&
End Function
Sub Main
    Dim cb As CallBack
    For i& = 1 To 17000
        Set cb = New CallBack
        cb = "Same"
        address& = cb
        If i& = 1 Then first& = address&
        If i& > 1 And address& = first& Then Print (i& > 16000) & " " & CallUnary(first&, 8)
    Next
End Sub)"),
              "-1 8\n");
}

TEST_F(Callbacks, AModuleStaysWhileItIsBoundAndNoLonger) {
    ASSERT_EQ(compile(kKeeper, "", nullptr, "keeper.mxe").status, 0);
    const std::string uses = "Global kept As CallBack\nDeclare Function Bind& BasicLib \"keeper.mxe\" ()\n";
    const int32_t address = std::stoi(run(uses + InMain("Print Bind()")));
    EXPECT_TRUE(isLoaded("keeper"));
    EXPECT_EQ(CallThunk(address, 5), 15);

    ASSERT_EQ(compile(uses + "Function Drop&()\nSet kept = Nothing\nEnd Function").status, 0);
    Call(instance(), kModuleFile, "Drop");
    EXPECT_FALSE(isLoaded("keeper"));
    EXPECT_EQ(CallThunk(address, 5), 0);

    // One that the host has loaded is the host's to unload.
    Call(instance(), "keeper.mxe", "Bind");
    Call(instance(), kModuleFile, "Drop");
    EXPECT_TRUE(isLoaded("keeper"));
}

TEST_F(Callbacks, AThunkOutlivesItsModuleAndItsInstance) {
    ASSERT_EQ(compile(kKeeper).status, 0);
    HMOX other = nullptr;
    ASSERT_EQ(MOXINITIATE(&other, 0), 0);
    const int32_t unloaded = Call(other, kModuleFile, "Bind");
    EXPECT_EQ(MOXUNLOADBYNAME(other, kModuleFile), 0);
    EXPECT_EQ(CallThunk(unloaded, 5), 0);

    const int32_t ended = Call(other, kModuleFile, "Bind");
    EXPECT_EQ(CallThunk(ended, 5), 15);
    EXPECT_EQ(MOXTERMINATE(other), 0);
    EXPECT_EQ(CallThunk(ended, 5), 0);
}

}  // namespace
}  // namespace kx::test
