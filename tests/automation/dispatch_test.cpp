// What an IDispatch is sent, late-bound and through declared members, and what scripts make of its answers.
#include <kx/type_info.h>

#include "tests/automation/probe.h"
#include "tests/automation/server_fixture.h"

namespace kx::test {
namespace {

constexpr MOXTYPE kByVal = MOX_TYPE_BYVAL;

// Fills all eight bytes through the currency member, whatever the type. A narrower member then
// reads the low bytes, and a test can put stray bits behind VT_EMPTY.
VARIANT Make(uint16_t type, int64_t bits) {
    VARIANT value{.type = type};
    value.value.currency = bits;
    return value;
}

// Takes the length from the view, so a nul inside the text survives. The receiver of the variant
// owns the string.
VARIANT Text(std::string_view text) {
    VARIANT value{.type = VT_BSTR};
    value.value.string = MOXALLOCSTRINGLEN(text.data(), static_cast<uint16_t>(text.size()));
    return value;
}

class Dispatch : public ServerTest {
protected:
    Dispatch() {
        objectType = MOXOLEENABLE(instance(), nullptr, nullptr, nullptr);
        probeType = MOXREGISTERCLASS(instance(), "Probe", 0, 0, 1, &objectType, 0, nullptr, nullptr, nullptr,
                                     MOX_CLASS_LATE_BOUND, nullptr, nullptr);
        probe.offer(instance(), "TheProbe", probeType);
    }
    // Runs while the probe still exists and after the scripts have ended, so a reference that was
    // leaked or released twice fails any test of this fixture.
    ~Dispatch() override { EXPECT_EQ(probe.references, 0u); }

    /// A member that is reached by the number 7.
    void declare(const char* name, MOXTYPE result, std::vector<MOXTYPE> types = {}, int16_t kind = MOX_INVOKE_METHOD) {
        std::vector<HostParameterEntry> parameters;
        for (const MOXTYPE type : types) parameters.push_back({nullptr, type});
        // The fixed number 7 spares the name lookup, so a declared call appears in the log as "7:"
        // without a name before it.
        const HostMethodEntry entry{.name = name,
                                    .parameters = parameters.data(),
                                    .convention = 10,
                                    .parameterCount = static_cast<int16_t>(types.size()),
                                    .invokeKind = kind,
                                    .resultType = result,
                                    .routineKind = MOX_ROUTINE_DISPATCH,
                                    .routineValue = 7};
        EXPECT_EQ(MOXREGISTERMETHOD(instance(), probeType, 1, &entry, nullptr), 0);
    }

    std::string runOnProbe(const std::vector<std::string>& statements) {
        probe.log.clear();
        return runEach("Dim p As Probe, o As Object, s As String, n As Long, v : Set p = TheProbe", statements);
    }

    // The reference is counted before the pointer is given away, as the receiver will release it.
    VARIANT sharedProbe(uint16_t type) {
        ++probe.references;
        return Make(type, reinterpret_cast<intptr_t>(&probe));
    }

    Probe probe;
    MOXTYPE objectType = 0;
    MOXTYPE probeType = 0;
};

TEST_F(Dispatch, LateCallsRememberNumbersOnlyWhileTheObjectIsHeld) {
    EXPECT_EQ(MOXOLEISENABLED(instance()), 1);
    EXPECT_EQ(runOnProbe({"p.Go 1, s : v = p.GO", "p.Go 1, far := 2", "p.Go(1, far := 2) = 3", "Set p.Go = p",
                          "v = p(x := 4)", "Set p = Nothing", "Set p = TheProbe : p.Go"}),
              "");
    // The log reads as names looked up, then number:kinds(arguments), the last argument first.
    // p.Go and p.GO share one lookup, but a named argument has both names asked for again. After
    // Set p = Nothing the name is looked up anew, because the number was remembered for the held
    // object only.
    EXPECT_EQ(probe.log,
              "go 2:1(&8=,2=1) 2:3()? go far 2:1([3]2=2,2=1) go far 2:4([-3]2=3,[3]2=2,2=1) 2:8([-3]9) 0:3(2=4)? "
              "go 2:1() ");
}

TEST_F(Dispatch, DeclaredMembersPassEachTypeLastFirst) {
    // The script passes seven arguments for eight parameters: the context is not the script's to
    // give, and it does not reach the probe either.
    declare("Values", MOX_TYPE_NO_VALUE,
            {MOX_TYPE_INTEGER | kByVal, MOX_TYPE_DOUBLE | kByVal, MOX_TYPE_CONTEXT, MOX_TYPE_VARIANT | kByVal,
             MOX_TYPE_SINGLE | kByVal, MOX_TYPE_CURRENCY | kByVal, MOX_TYPE_LONG, objectType | kByVal});
    declare("Cell", MOX_TYPE_NO_VALUE,
            {MOX_TYPE_LONG | kByVal, MOX_TYPE_LONG | kByVal, MOX_TYPE_STRING | kByVal | MOX_TYPE_PUT_VALUE},
            MOX_INVOKE_PUT);
    declare("Many", MOX_TYPE_LONG, std::vector<MOXTYPE>(40, MOX_TYPE_VARIANT));
    EXPECT_EQ(runOnProbe({R"(p.Values -1, 2.5, "x", 0.5, 3, n, p)", R"(p.Cell(1, 2) = "y")"}), "");
    // An assigned value comes first, under the name -3, and the indexes 1 and 2 follow in reverse.
    EXPECT_EQ(probe.log, "7:1(9,&3=0,6=3,4=.5,8=x,5=2.5,2=-1) 7:4([-3]&8=y,3=2,3=1) ");

    std::string arguments = "1";
    // Adds 39 variables to the leading 1 for the 40 parameters. The 1 is therefore the last
    // argument in the log, which is all that the check below looks at.
    for (int count = 1; count < 40; ++count) arguments += ", v";
    EXPECT_EQ(runOnProbe({"p.Many " + arguments}), "");
    EXPECT_TRUE(probe.log.ends_with(",&12=1) ")) << probe.log;
}

TEST_F(Dispatch, VariablesChangeOnlyWhenTheCallSucceeds) {
    declare("Swap", MOX_TYPE_NO_VALUE, {MOX_TYPE_STRING | kByVal, MOX_TYPE_STRING, MOX_TYPE_VARIANT, objectType});
    HRESULT outcome = S_OK;
    probe.answer = [&](const DISPPARAMS& call, VARIANT*, EXCEPINFO&) {
        // Arguments arrive last first, so 3 is t$, 2 is s, 1 is v and 0 is o.
        for (const int text : {2, 3}) {
            auto* cell = static_cast<BSTR*>(call.arguments[text].value.reference);
            // The probe replaces the string in the cell, so it must free the old one; the new one
            // then belongs to the caller.
            FREEOLE2BSTR(std::exchange(*cell, MOXALLOCSTRING("new")));
        }
        auto* variant = static_cast<VARIANT*>(call.arguments[1].value.reference);
        // v holds the probe itself at this point, and clearing it gives that reference back before
        // the text takes its place.
        KXCLEARVARIANT(variant);
        *variant = Text({"a\0b", 3});
        *static_cast<void**>(call.arguments[0].value.reference) = sharedProbe(VT_DISPATCH).value.object;
        return outcome;
    };
    const std::vector<std::string> script{R"(t$ = "old" : Set v = p)", "p.Swap t$, s, v, o",
                                          R"(Print t$ & s & VarType(v) & (o Is Nothing))", "If Len(s) Then Print v"};
    // t$ is passed by value and stays "old" although the probe replaced its string. The others
    // change: s is "new", v has type 8 and o is set.
    EXPECT_EQ(runOnProbe(script), "oldnew80\na\n");
    outcome = E_FAIL;
    // The probe has written the same values as before, but E_FAIL must keep them from the script:
    // s is empty, v is still an object (9) and o is Nothing. The object that was handed over has
    // to be released all the same.
    EXPECT_EQ(runOnProbe(script), "440 Object error\nold9-1\n");
}

TEST_F(Dispatch, ResultsAreConvertedOrRefusedAndNeverLeak) {
    declare("AsInteger", MOX_TYPE_INTEGER);
    declare("AsLong", MOX_TYPE_LONG);
    declare("AsDouble", MOX_TYPE_DOUBLE);
    declare("AsString", MOX_TYPE_STRING);
    declare("AsVariant", MOX_TYPE_VARIANT);
    declare("AsObject", objectType);
    const char* const unsupported = "440 Object method returned an unsupported data type";
    const struct {
        uint16_t type;
        int64_t bits;
        const char* expression;
        const char* expected;
    } cases[] = {
        {VT_I2, 5, "p.AsInteger", "5"},
        {VT_I4, 5, "p.AsInteger", "-1"},
        {VT_I4, 0x10000, "p.AsInteger", "0"},
        {VT_I2, 5, "p.AsDouble", "5"},
        {VT_BOOL, 1, "p.AsLong", "-1"},
        {VT_CY, INT64_MAX, "p.AsLong", "6 Overflow"},
        {VT_EMPTY, 9, "p.AsLong", "0"},
        {VT_EMPTY, 9, "p.AsString", ""},
        {VT_BSTR, 0, "p.AsLong", unsupported},
        {VT_I4, 5, "p.AsString", unsupported},
        {VT_BSTR, 0, "Len(p.AsString)", "3"},
        {VT_BSTR, 0, "Len(p.AsVariant)", "1"},
        {VT_BSTR, 0, "Len(p.Late)", "3"},
        {VT_BOOL, 1, "p.Late", "-1"},
        {VT_UNKNOWN, 0, "p.Late", unsupported},
        {VT_UNKNOWN, 0, "p.AsVariant", unsupported},
        {VT_DISPATCH, 0, "p.AsString", unsupported},
        {VT_UNKNOWN, 0, "(p.AsObject Is p)", "-1"},
        {VT_EMPTY, 9, "(p.AsObject Is Nothing)", "-1"},
        {VT_I4, 5, "(p.AsObject Is Nothing)", unsupported},
    };
    for (const auto& each : cases) {
        probe.answer = [&](const DISPPARAMS&, VARIANT* result, EXCEPINFO&) {
            // Objects are made afresh for each call, since each answer needs a reference of its
            // own, also where the result is refused.
            const bool isObject = each.type == VT_DISPATCH || each.type == VT_UNKNOWN;
            *result = isObject               ? sharedProbe(each.type)
                      : each.type == VT_BSTR ? Text({"a\0b", 3})
                                             : Make(each.type, each.bits);
            return S_OK;
        };
        // Joining to an empty string turns a number into text without the blank that Print puts
        // before it.
        EXPECT_EQ(runOnProbe({std::string{"Print \"\" & "} + each.expression}), std::string{each.expected} + "\n")
            << each.expression << " of type " << each.type;
    }
}

TEST_F(Dispatch, NoFailureLooksLikeSuccess) {
    declare("Early", MOX_TYPE_NO_VALUE);
    const struct {
        HRESULT outcome;
        int early, late, lateCalls;
    } cases[] = {
        {DISP_E_MEMBERNOTFOUND, 438, 438, 1},
        {DISP_E_PARAMNOTFOUND | 0x00F00000, 439, 439, 1},
        {DISP_E_OVERFLOW, 6, 6, 1},
        {E_FAIL, 440, 440, 1},
        {STG_E_INSUFFICIENTMEMORY, 440, 7, 1},
        {DISP_E_NOTACOLLECTION, 440, 438, 2},
    };
    for (const auto& each : cases) {
        int calls = 0;
        probe.answer = [&](const DISPPARAMS&, VARIANT*, EXCEPINFO&) { return ++calls, each.outcome; };
        EXPECT_EQ(runMain("TheProbe.Early"), "error " + std::to_string(each.early) + "\n") << each.outcome;
        EXPECT_EQ(runMain("TheProbe.Late"), "error " + std::to_string(each.late) + "\n") << each.outcome;
        // One early call plus the late ones, so an unexpected retry shows even when the error
        // number is right.
        EXPECT_EQ(calls, 1 + each.lateCalls) << each.outcome;
    }
}

TEST_F(Dispatch, AnExceptionsTextIsFilledInLateAndBounded) {
    declare("Early", MOX_TYPE_NO_VALUE);
    probe.answer = [](const DISPPARAMS&, VARIANT*, EXCEPINFO& exception) {
        // Only this callback is set, so there is a text to report only if the caller runs it after
        // Invoke has returned.
        exception.deferredFillIn = [](EXCEPINFO* deferred) -> HRESULT {
            *deferred = {MOXALLOCSTRING(std::string(125, 's').c_str()), MOXALLOCSTRING("why"), MOXALLOCSTRING("help")};
            return S_OK;
        };
        return DISP_E_EXCEPTION;
    };
    const std::string start = "440 " + std::string(125, 's');
    // The early message is the source, 125 characters, and ": ", which makes 127; it ends there,
    // before "why". The late one ends with the source.
    EXPECT_EQ(runOnProbe({"p.Early", "p.Late"}), start + ": \n" + start + "\n");
}

TEST_F(Dispatch, AHaltEndsTheWaitForABusyServer) {
    int calls = 0;
    probe.answer = [&](const DISPPARAMS&, VARIANT*, EXCEPINFO&) {
        // The server rejects every call, so without this halt the retries would not be ended from
        // here. The second statement must not run, and no fourth call may follow.
        if (++calls == 3) MOXTHREADHALT(thread());
        return RPC_E_CALL_REJECTED;
    };
    EXPECT_EQ(runOnProbe({"p.Late", "Print 1"}), "error -1005\n");
    EXPECT_EQ(calls, 3);
}

TEST_F(Dispatch, AHostsOwnObjectIsNotPassedForAnIDispatch) {
    const MOXTYPE plain =
        MOXREGISTERCLASS(instance(), "Plain", 0, 0, 0, nullptr, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    // An int has no table of functions, so a call through this address as an IDispatch would go
    // astray. The error must come before the object is used.
    static int notAnObject;
    void* (*const give)() = [] { return static_cast<void*>(&notAnObject); };
    ASSERT_EQ(MOXREGISTERDLLPROCEX(instance(), MOX_PROC_ADDRESS, "ThePlain", 0, &plain, MOX_PROC_ROUTINE(give), 0), 0);
    EXPECT_EQ(runOnProbe({"Set v = ThePlain : p.Go v"}), "439 Argument type mismatch\n");
}

TEST_F(Dispatch, AnApplicationHandleConvertsThroughTheHost) {
    const MOXCONVERTOBJECTPROC convert = [](void* object, intptr_t value, MOX_HCONTEXT) -> void* {
        // The value carries the address of the counter. The first conversion finds 0 and succeeds,
        // the second finds 1 and refuses, which the script sees as error 441.
        if ((*reinterpret_cast<int*>(value))++ != 0) return nullptr;
        // The returned object needs a reference of its own, which the script's variable gives
        // back.
        ++static_cast<Probe*>(object)->references;
        return object;
    };
    int conversions = 0;
    MOX_APPLHANDLE handle = 0;
    ASSERT_EQ(MOXCREATEOLEAPPLHANDLE(instance(), convert, reinterpret_cast<intptr_t>(&conversions), &handle), 0);
    MOXREGISTERCLASS(instance(), "Own", 0, handle, 1, &objectType, 0, nullptr, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(runMain("Dim a As Own : Set a = TheProbe : Print \"once\" : Set a = TheProbe"), "once\nerror 441\n");

    intptr_t value = 0;
    EXPECT_EQ(MOXCONVERTHANDLEFROMAPPLHANDLE(handle, &value), 0);
    EXPECT_EQ(value, reinterpret_cast<intptr_t>(&conversions));
    EXPECT_EQ(MOXDESTROYOLEAPPLHANDLE(handle), 0);
    EXPECT_EQ(runMain("Dim a As Own : Set a = TheProbe"), "error 441\n");
    // Still 2: once the handle is destroyed, the assignment fails without asking the host's
    // routine.
    EXPECT_EQ(conversions, 2);
}

}  // namespace
}  // namespace kx::test
