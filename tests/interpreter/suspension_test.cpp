// Routines that suspend their thread, procedures that the host calls, and runs inside runs.
#include <kx/memory.h>

#include <array>

#include "engine/core/heap/heap.h"
#include "tests/interpreter/running_fixture.h"

// Stops runs in the middle of host routines, calls procedures with arguments in host memory, and
// counts heap blocks to see what a run leaves behind. Wait is the model of a routine that
// suspends: its first call requests the suspension and stores data with kill routines, and the
// call made on resuming takes the data back. If the call is given up instead, the kill routines
// run. The tests of called procedures pass the result's address first, or null for a Sub, and then
// one address for each parameter. They rely on a finished, halted or refused call leaving the
// thread ready for the next.
extern "C" const char* DriveThreadFromC(HMOX instance, HMOXMODULE module, int16_t procedure);

namespace kx::test {
namespace {

class Suspending : public RunningTest {
protected:
    Suspending() {
        // Static, so a value set by one test would otherwise last into the next.
        killStatus = 0;
        define("Wait", {MOX_TYPE_LONG, kContext, ByVal(MOX_TYPE_LONG)}, Wait);
    }

    static MOXSTATUS Kill(MOX_HCONTEXT, intptr_t value) {
        Trace("kill" + std::to_string(value));
        // Only the second of the three entries can fail, which lets a test stop a halt halfway.
        return value == 2 ? killStatus : 0;
    }

    /// Suspends once, and then gives its argument and what it had kept.
    static int32_t Wait(MOX_HCONTEXT context, int32_t argument) {
        uint16_t flags = 0;
        MOXGETSUSPEND(context, &flags);
        if (flags == 0) {
            HMOXTHREAD caller = nullptr;
            MOXGETCURRENTTHREAD(&caller);
            // Only a request: the routine runs on, stores its data and returns. The -1 is never
            // seen, as the call is made again on resuming.
            MOXTHREADSUSPEND(caller);
            for (const intptr_t value : {1, 2, 3}) MOXPUSHSUSPENDDATA(context, value, Kill);
            return -1;
        }
        EXPECT_EQ(flags, MOX_SUSPEND_RESUMING);
        MOXCLRRESUMING(context);
        // The data comes back newest first, so an argument of 7 becomes 73, 732 and then 7321.
        intptr_t value = 0;
        while (MOXPOPSUSPENDDATA(context, &value) == 0) argument = argument * 10 + static_cast<int32_t>(value);
        return argument;
    }

    static inline MOXSTATUS killStatus = 0;
};

TEST_F(Suspending, TheCallIsMadeAgainInTheMiddleOfItsExpression) {
    EXPECT_EQ(start(InMain("v = \"v\"\nNote v & Wait(7) & \"/\" & Wait(8)")), MOX_SUSPENDED);
    EXPECT_EQ(Info().state, MOX_THREAD_SUSPENDED);
    // Finishes Wait(7) and suspends in Wait(8). What the expression had worked out is kept:
    // starting the statement again would suspend in Wait(7) once more.
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_QUIETLY), 0);
    EXPECT_EQ(trace, "v7321/8321");
}

TEST_F(Suspending, ResumingWithTheNextStatementAbandonsTheCall) {
    EXPECT_EQ(start(InMain("Note \"a\" & Wait(7)\nNote \"b\" & Wait(8)")), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_NEXT), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), 0);
    // Neither "a" nor its number is noted; the kill routines of the abandoned call run instead,
    // oldest first.
    EXPECT_EQ(trace, "kill1 kill2 kill3 b8321");
}

TEST_F(Suspending, AHaltRunsTheKillRoutinesOldestFirstAndStopsAtOneThatFails) {
    const std::string script = InMain("Note CStr(Wait(7))");
    EXPECT_EQ(start(script), MOX_SUSPENDED);
    killStatus = 70;
    // The first entry is done with and the second fails, so the thread stays suspended. The next
    // halt begins at the second entry again and does not repeat the first.
    EXPECT_EQ(MOXTHREADHALT(thread()), 70);
    EXPECT_EQ(Info().state, MOX_THREAD_SUSPENDED);
    killStatus = 0;
    EXPECT_EQ(MOXTHREADHALT(thread()), 0);
    EXPECT_FALSE(isLoaded("script"));
    // The next run does not take itself for a resumed one.
    EXPECT_EQ(start(script), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), 0);
    EXPECT_EQ(trace, "kill1 kill2 kill2 kill3 7321");
}

TEST_F(Suspending, ARequestFromWhatCannotBeCalledAgainWaitsForTheNextStatement) {
    const auto create = [](MOX_HCONTEXT) -> void* {
        MOXTHREADSUSPEND(Thread());
        // Any address that is not null will do for the object, since the script only compares it
        // with Nothing.
        return &killStatus;
    };
    const HostMethodEntry member{.name = "_new",
                                 .convention = MOX_CONVENTION_SPECIAL,
                                 .invokeKind = MOX_INVOKE_METHOD,
                                 .resultType = MOX_THIS_CLASS,
                                 .routineKind = MOX_ROUTINE_ADDRESS,
                                 .routine = reinterpret_cast<MOXPROC>(+create)};
    MOXREGISTERCLASS(instance(), "Slow", 1, 0, 0, nullptr, 1, &member, nullptr, nullptr, MOX_CLASS_NEW, nullptr,
                     nullptr);
    EXPECT_EQ(start(InMain("Dim s As New Slow\nNote CStr(s Is Nothing)\nNote \"next\"")), MOX_SUSPENDED);
    // The object is made inside the first Note, and that statement still runs to its end before
    // the thread suspends.
    EXPECT_EQ(trace, "0");
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), 0);
    EXPECT_EQ(trace, "0 next");
}

TEST_F(Suspending, TheInstanceEndsEvenIfItsThreadOnlyEverSuspends) {
    define(
        "WaitForEver", {MOX_TYPE_NO_VALUE}, +[] { MOXTHREADSUSPEND(Thread()); });
    // The test ends here with the thread suspended, and each resumption would only suspend it
    // again.
    EXPECT_EQ(start(InMain("WaitForEver")), MOX_SUSPENDED);
}

TEST_F(Suspending, TheStateCallbackHearsOfRequestsAndHalts) {
    const auto listen = [](int16_t reason, MOX_HCONTEXT, intptr_t data) -> MOXSTATUS {
        Trace(std::to_string(data + reason));
        return 0;
    };
    MOXSETTHREADSTATECALLBACK(thread(), +listen, 10, nullptr);
    define(
        "HaltMe", {MOX_TYPE_NO_VALUE}, +[] { MOXTHREADHALT(Thread()); });
    EXPECT_EQ(start(InMain("x = Wait(1)\nHaltMe")), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), MOX_HALTED);
    // With 10 as data, 12 is reason 2 for the suspension and 13 is reason 3 for the halt. Resuming
    // reports nothing.
    EXPECT_EQ(trace, "12 13");
}

TEST_F(Suspending, AHostInCPassesArgumentsOnItsOwnStackAcrossASuspension) {
    // Two arguments are changed before the suspension and one after it, so all three must still be
    // reachable once the thread goes on.
    build(
        "Function Mix(text As String, v, d As Double) As String\n"
        "text = text & \"+\": d = d * 2\n"
        "v = v & Wait(1)\n"
        "Mix = text & v & d\n"
        "End Function\n");
    EXPECT_STREQ(DriveThreadFromC(instance(), load(), 0), "");
}

class CalledProcedures : public RunningTest {};

TEST_F(CalledProcedures, GiveEveryTypeOfResult) {
    build(
        "Type Pair\na As Integer\nb As Long\nEnd Type\n"
        "Function I(p As Pair) As Integer\nI = p.a: p.b = 9\nEnd Function\n"
        "Function S() As Single\nS = 1.5\nEnd Function\n"
        "Function C() As Currency\nC = 2.5\nEnd Function\n"
        "Function V(a As Long, b As Long)\na = a + 1\nV = b\nEnd Function\n"
        "Sub Reads(n As Long)\nNote n & Command$\nEnd Sub\n");
    const HMOXMODULE module = load();
    // Packed, because the script's type has no gap between the Integer and the Long.
    struct KX_PACKED {
        int16_t a = -4;
        int32_t b = 0;
    } pair;
    // The second element stands guard: an Integer result may write two bytes and no more.
    std::array<int16_t, 2> integer{0, 77};
    EXPECT_EQ(call(module, "I", {integer.data(), &pair}), 0);
    EXPECT_EQ(integer, (std::array<int16_t, 2>{-4, 77}));
    EXPECT_EQ(int32_t{pair.b}, 9);

    float single = 0;
    int64_t currency = 0;
    EXPECT_EQ(call(module, "S", {&single}), 0);
    EXPECT_EQ(call(module, "C", {&currency}), 0);
    EXPECT_EQ(single, 1.5F);
    // Currency counts in ten-thousandths: 2.5 is 25000.
    EXPECT_EQ(currency, 25000);

    MOX_TAGVARIANT variant{};
    int32_t both = 1;
    // Both parameters get the same address, so a = a + 1 must show in b as well, and the result is
    // 2.
    EXPECT_EQ(call(module, "V", {&variant, &both, &both}), 0);
    EXPECT_EQ(int32_t{variant.value.longInteger}, 2);

    // A constant may lie in memory that cannot be written, so a parameter that is only read must
    // not be written back.
    static const int32_t kReadOnly = 5;
    MOXSETCOMMANDLINE(thread(), " line");
    EXPECT_EQ(call(module, "Reads", {nullptr, const_cast<int32_t*>(&kReadOnly)}), 0);
    EXPECT_EQ(trace, "5 line");

    // A null argument gives error 5 as the call's own status and not an untrapped error, so no
    // stopped run gets in the way of the next call.
    EXPECT_EQ(call(module, "Reads", {nullptr, nullptr}), 5);
    EXPECT_EQ(MOXCALLPROC(thread(), module, 99, nullptr), -1017);
    EXPECT_EQ(MOXCALLPROC(thread(), module + 1, 0, nullptr), -1053);
    EXPECT_EQ(MOXCALLPROCOBJECT(thread(), module, 1, nullptr, &pair), -2455);
    EXPECT_EQ(MOXUNLOAD(instance(), module), 0);
}

// A host that passes again a copy of what it passed before: the script replaced those texts, and freed them. It finds
// each argument empty, and replacing it frees nothing a second time. Arguments in the host's memory are copied in,
// and those in script memory are used where they are.
TEST_F(CalledProcedures, TakeAnArgumentWhoseTextIsFreeAlreadyForEmpty) {
    build(
        "Function Both(v As Variant, s As String) As Long\n"
        "Both = Len(v) + Len(s)\nv = String$(200, \"v\"): s = String$(300, \"s\")\nEnd Function\n");
    const HMOXMODULE module = load();
    // The first call makes what the thread keeps for runs.
    int32_t length = 0;
    MOX_TAGVARIANT empty{};
    StringDescr none{};
    EXPECT_EQ(call(module, "Both", {&length, &empty, &none}), 0);
    MOXVARIANTCLEAR(&empty);
    MOXFREEDESCR(&none);
    // Counted only after the results of the first call have been freed, as the number to come back
    // to after each round.
    const size_t blocks = LiveBlockCount();
    for (const bool inScriptMemory : {false, true}) {
        SCOPED_TRACE(inScriptMemory ? "in script memory" : "in the host's memory");
        MOX_TAGVARIANT hostVariant{};
        StringDescr hostText{};
        auto* variant = inScriptMemory ? static_cast<MOX_TAGVARIANT*>(MOXTHREADALLOCMEM(thread(), sizeof hostVariant))
                                       : &hostVariant;
        auto* text =
            inScriptMemory ? static_cast<StringDescr*>(MOXTHREADALLOCMEM(thread(), sizeof hostText)) : &hostText;
        variant->type = MOX_VT_STRING;
        variant->value.string = MOXALLOCSTRING("first");
        *text = MOXCREATESZDESCR(thread(), "second");
        // Plain copies, which own nothing: the call replaces the texts that they point to, and
        // they are stale from then on.
        const MOX_TAGVARIANT passedVariant = *variant;
        const StringDescr passedText = *text;
        EXPECT_EQ(call(module, "Both", {&length, variant, text}), 0);
        // "first" and "second" have 5 and 6 characters.
        EXPECT_EQ(length, 11);
        MOXVARIANTCLEAR(variant);
        MOXFREEDESCR(text);

        *variant = passedVariant;
        *text = passedText;
        EXPECT_EQ(call(module, "Both", {&length, variant, text}), 0);
        EXPECT_EQ(length, 0);
        MOXVARIANTCLEAR(variant);
        MOXFREEDESCR(text);

        // The text freed last is the first block of its size to be handed out again: to the copy of an argument.
        StringDescr justFreed = MOXCREATESZDESCR(thread(), "sixteen letters!");
        *text = justFreed;
        // The copy in text is stale from here, although its block may soon be in use again. It
        // must count as empty even then.
        MOXFREEDESCR(&justFreed);
        EXPECT_EQ(call(module, "Both", {&length, variant, text}), 0);
        EXPECT_EQ(length, 0);
        EXPECT_EQ(MOXSTRINGLEN(variant->value.string), 200);
        EXPECT_EQ(text->length, 300);
        MOXVARIANTCLEAR(variant);
        MOXFREEDESCR(text);

        // A block freed twice could be handed out twice, and the two new strings would then share
        // an address.
        MOXSTRING first = MOXALLOCSTRING("first"), second = MOXALLOCSTRING("second");
        EXPECT_NE(first, second);
        MOXFREESTRING(first);
        MOXFREESTRING(second);
        if (inScriptMemory) MOXFREEMEM(variant), MOXFREEMEM(text);
        EXPECT_EQ(LiveBlockCount(), blocks);
    }
}

TEST_F(CalledProcedures, ThatAreHaltedWhileStoppedWriteNothingMore) {
    build("Function F() As Long\nF = 5\nError 9\nEnd Function\n");
    int32_t result = 1;
    EXPECT_EQ(call(load(), "F", {&result}), MOX_UNTRAPPED);
    EXPECT_EQ(MOXTHREADHALT(thread()), 0);
    // The result is handed over when the function returns. F had set its own to 5, but never got
    // that far.
    EXPECT_EQ(result, 1);
}

TEST_F(CalledProcedures, RunsInsideRunsEndInError28AndNotInACrash) {
    static HMOXMODULE module;
    static int depth;
    // Runs Main on a thread of its own, which calls this routine again, and so on until a call no
    // longer fits. Only the innermost call fails, with 28; the others return 0, so the trace holds
    // a single word.
    const auto nest = [] {
        HMOXTHREAD outer = nullptr, inner = nullptr, after = nullptr;
        MOXGETCURRENTTHREAD(&outer);
        MOXCREATETHREAD(Instance(), &inner);
        ++depth;
        if (const MOXSTATUS status = MOXCALLPROC(inner, module, 0, nullptr)) Trace(std::to_string(status));
        EXPECT_EQ(MOXKILLTHREAD(inner), 0);
        // The thread is gone after the first kill, and its handle is refused.
        EXPECT_EQ(MOXKILLTHREAD(inner), -1020);
        MOXGETCURRENTTHREAD(&after);
        // The run inside must leave the outer thread as the current one.
        EXPECT_EQ(after, outer);
    };
    define("Nest", {MOX_TYPE_NO_VALUE}, +nest);
    build(InMain("Nest"));
    module = load();
    EXPECT_EQ(call(module, "Main"), 0);
    EXPECT_EQ(trace, "28");
    EXPECT_GT(depth, 50);
}

TEST_F(CalledProcedures, LeaveNothingBehindWhereverMemoryRunsOut) {
    build(
        "Function F(v)\nF = v & \"!\"\nEnd Function\n"
        "Sub Work\nDim s As String, a() As String, b(3)\n"
        "s = \"a\" & 1: ReDim a(2): a(1) = s: ReDim Preserve a(900)\nb(1) = s: b(2) = b(1) & F(b(1)): Erase a\nEnd "
        "Sub\n");
    const HMOXMODULE module = load();
    EXPECT_EQ(call(module, "Work"), 0);
    const size_t blocks = LiveBlockCount();
    // Lets the first allocation fail, then the second, and so on. The loop ends when Work finishes
    // before it reaches the nth one.
    for (size_t nth = 1;; ++nth) {
        FailNthAllocation(nth);
        const MOXSTATUS status = call(module, "Work");
        // Must be asked before the reset below, which takes back a failure that has not happened
        // yet.
        const bool hasFailed = !AllocationFailureIsPending();
        FailNthAllocation(0);
        if (!hasFailed) break;
        ErrorInfo error{};
        MOXGETERRORINFO(thread(), &error, sizeof error);
        EXPECT_EQ(status, MOX_UNTRAPPED) << nth;
        EXPECT_EQ(error.code, 7) << nth;
        // The failed run still holds its variables, so it has to be halted before the blocks are
        // counted.
        MOXTHREADHALT(thread());
        EXPECT_EQ(LiveBlockCount(), blocks) << nth;
    }
}

}  // namespace
}  // namespace kx::test
