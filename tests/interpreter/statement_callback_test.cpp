// What the host sees of a running script, and what its answers do: ticks, breakpoints, Stop and untrapped errors.
#include <cfenv>
#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#include "engine/core/instance/instance.h"
#include "engine/core/interpreter/inspection.h"
#include "engine/core/modules/instruction.h"
#include "engine/core/modules/module.h"
#include "platform/process/clock.h"
#include "tests/interpreter/running_fixture.h"

namespace kx::test {
namespace {

// Runs scripts under a host callback and compares the trace that callbacks and scripts write
// together with the expected order of events. A test sets the callback and its period, starts a
// script, and often resumes it with a different choice; the callback's answer decides whether the
// run goes on, suspends or halts. Callbacks and host routines are plain functions without
// captures, so what they share with a test is static. Line numbers in the traces count from the
// first line of the whole script, where the line that opens Main counts too. Later tests check
// that the host's floating-point state and the script's stay apart.
class Reports : public RunningTest {
protected:
    /// Traces "reason@line", or the line alone for a tick.
    static void TraceReport(MOXSTATUS reason) {
        Trace((reason != 0 ? std::to_string(reason) + "@" : "") + std::to_string(Info().line));
    }

    // The answer is a template argument because the callback is a plain function and can capture
    // nothing.
    template <MOXSTATUS answer>
    static MOXSTATUS Answering(MOXSTATUS reason) {
        TraceReport(reason);
        return answer;
    }

    // Finds the first statement on a line of the script and switches its breakpoint. The handle
    // must be that of a loaded module, and a line without a statement fails the test.
    void setBreakpoint(HMOXMODULE handle, int line, bool on = true) {
        kx::Instance& engine = *kx::Instance::fromHandle(instance());
        ModuleRecord& module = *engine.state<ModuleTable>().find(handle);
        for (uint16_t index = 0; index < module.procedures.size(); ++index) {
            const ProcTableEntry& procedure = module.procedures[index];
            for (const Instruction& each : Instructions(procedure.code)) {
                // A statement carries its line relative to the first line of its procedure, so the
                // two are added before comparing.
                if (!IsStatement(each.op) || procedure.firstLine + each.operands[0] != line) continue;
                ASSERT_TRUE(SetStatementBreakpoint(engine, module, index, static_cast<uint16_t>(each.offset), on));
                return;
            }
        }
        FAIL() << "no statement on line " << line;
    }
};

// The traces below name these lines: 2 and 3 are the body and end of Callee, 5 to 7 the loop, 8
// and 9 the rest of Main. A line added here shifts them.
constexpr const char* kLoopAndCall = R"(Sub Callee
    x = 1
End Sub
Sub Main
    For i% = 1 To 2
        Callee
    Next
    y = 2
End Sub
)";

TEST_F(Reports, PeriodOneShowsEveryStatementInOrder) {
    MOXSETCALLBACK(instance(), Answering<0>, 1);
    EXPECT_EQ(start(kLoopAndCall), 0);
    // End Sub and Next count as statements. The For line comes up once, while Next comes up after
    // each round.
    EXPECT_EQ(trace, "5 6 2 3 7 6 2 3 7 8 9");
}

TEST_F(Reports, ANegativePeriodCountsStatementsExactly) {
    static int ticks;
    const auto ticksWith = [&](int16_t period) {
        ticks = 0;
        MOXSETCALLBACK(
            instance(), +[](MOXSTATUS) -> MOXSTATUS { return ++ticks, 0; }, period);
        EXPECT_EQ(start("Sub Callee\nx = 1\nEnd Sub\n" + InMain("For i% = 1 To 5000\nCallee\nNext")), 0);
        return ticks;
    };
    // Each of the 5000 rounds has four statements, the call, the two in Callee and Next, which
    // makes about 20000.
    const int statements = ticksWith(1);
    EXPECT_GT(statements, 15000);
    EXPECT_EQ(ticksWith(-10), statements / 10);
    // A period of 0 gives no ticks.
    EXPECT_EQ(ticksWith(0), 0);
}

TEST_F(Reports, ATimedPeriodReachesEveryKindOfEndlessScript) {
    // Time passes only by being looked at.
    struct : platform::Clock {
        // Each look moves the time on by 10 ms, so a period of 250 takes at least 25 looks and no
        // real waiting.
        int64_t coarseMilliseconds() override { return now += 10; }
        int64_t now = 0;
    } static clock;
    const platform::ScopedClock scope{clock};
    static int64_t lastTick;
    static int ticks;
    const auto haltAtThirdTick = [](MOXSTATUS) -> MOXSTATUS {
        // Measures from the tick before, or from the start of the script for the first one.
        EXPECT_GE(clock.now - std::exchange(lastTick, clock.now), 250);
        // Waiting for a third tick shows that the period starts again after each one.
        return ++ticks == 3 ? MOXTHREADHALT(Thread()) : 0;
    };
    // Calls itself twice at each level: Tree 100 never gets deeper than about a hundred calls, but
    // would make some 2^100 of them.
    const char* const kTree = "Sub Tree(n%)\nIf n% > 0 Then Tree n% - 1: Tree n% - 1\nEnd Sub\n";
    // Each body loops by other means: plain and conditional jumps, loops whose step is 0, a
    // computed jump, recursion, and a Resume that repeats the failing statement.
    for (const char* body : {"Do\nLoop", "again: GoTo again", "For i% = 1 To 2 Step 0\nNext",
                             "For v = 1 To 2 Step 0\nNext", "Do\nLoop While x% = 0", "again: On 1 GoTo again",
                             "Tree 100", "On Error GoTo h\nError 5\nExit Sub\nh: Resume"}) {
        ticks = 0;
        lastTick = clock.now;
        MOXSETCALLBACK(instance(), +haltAtThirdTick, 250);
        EXPECT_EQ(start(kTree + InMain(body)), MOX_HALTED) << body;
        EXPECT_EQ(Info().state, MOX_THREAD_IDLE);
    }
}

TEST_F(Reports, APeriodSetInACalleeReachesItsCallersToo) {
    define(
        "StartStepping", {MOX_TYPE_NO_VALUE}, +[] { MOXSETCALLBACK(Instance(), Answering<0>, 1); });
    EXPECT_EQ(start("Sub Callee\nStartStepping\nx = 1\nEnd Sub\n" + InMain("x = 1\nCallee\nx = 2")), 0);
    EXPECT_EQ(trace, "3 4 8 9");
}

TEST_F(Reports, SuspendingAtATickStopsBeforeTheStatement) {
    MOXSETCALLBACK(instance(), Answering<MOX_SUSPENDED>, 1);
    EXPECT_EQ(start(InMain("Note \"a\"\nNote \"b\"\nNote \"c\"")), MOX_SUSPENDED);
    EXPECT_EQ(Info().state, MOX_THREAD_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_QUIETLY), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_NEXT), MOX_SUSPENDED);
    MOXSETCALLBACK(instance(), nullptr, 1);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), 0);
    EXPECT_EQ(trace, "2 2 a 3 4 c");
    // Nothing is suspended any more, so there is nothing to resume.
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), 20);
}

TEST_F(Reports, ABreakpointIsReportedOncePerVisit) {
    build(kLoopAndCall);
    const HMOXMODULE module = load();
    setBreakpoint(module, 2);
    setBreakpoint(module, 8);
    // With period 0 there are no ticks, and only breakpoints report.
    MOXSETCALLBACK(instance(), Answering<MOX_SUSPENDED>, 0);
    EXPECT_EQ(call(module, "Main"), MOX_SUSPENDED);
    // Main and Callee.
    EXPECT_EQ(Info().depth, 2);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_QUIETLY), MOX_SUSPENDED);
    // Skipping a report that is no longer there must not swallow the next one.
    setBreakpoint(module, 2, false);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_QUIETLY), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_QUIETLY), 0);
    EXPECT_EQ(trace, "-1100@2 -1100@2 -1100@8");
}

TEST_F(Reports, StopStopsUnlessTheHostSaysOtherwise) {
    const std::string script = InMain("Stop\nNote \"after\"");
    EXPECT_EQ(start(script), MOX_SUSPENDED);
    EXPECT_EQ(Info().state, MOX_THREAD_STOPPED);
    // With no callback set, Stop leaves the thread stopped, and the run goes on behind it. In the
    // second run the answer 0 makes Stop a mere report.
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_NEXT), 0);
    MOXSETCALLBACK(instance(), Answering<0>, 0);
    EXPECT_EQ(start(script), 0);
    EXPECT_EQ(trace, "after -1083@2 after");
}

TEST_F(Reports, AnUntrappedErrorIsDescribedAndCanBeRetried) {
    static int16_t divisor;
    divisor = 0;
    define(
        "Divisor", {MOX_TYPE_INTEGER}, +[] { return divisor; });
    ErrorInfo error{};
    EXPECT_EQ(MOXGETERRORINFO(thread(), &error, sizeof error), -1028);
    EXPECT_EQ(start("Sub Callee\nNote CStr(6 \\ Divisor())\nEnd Sub\n" + InMain("Callee\nNote CStr(Err)")),
              MOX_UNTRAPPED);
    ASSERT_EQ(MOXGETERRORINFO(thread(), &error, sizeof error), 0);
    EXPECT_EQ(error.code, 11);
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(error.module, Info().module);
    EXPECT_STREQ(error.text, "Division by zero");
    // A new run is refused while the failed one is stopped, and the failed one stays as it was.
    EXPECT_EQ(MOXRUN(thread(), kModuleFile, ""), -1022);
    divisor = 2;
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_RETRY), 0);
    EXPECT_EQ(trace, "3 0");
}

TEST_F(Reports, AnErrorIgnoredInAHandlerDoesNotReplaceTheOneItHandles) {
    MOXSETCALLBACK(instance(), Answering<0>, 0);
    EXPECT_EQ(start(InMain("On Error GoTo h\nError 5\nNote \"resumed\"\nExit Sub\n"
                           "h: Error 6\nNote Err & \"@\" & Erl\nResume Next")),
              0);
    EXPECT_EQ(trace, "6@6 5@3 resumed");
}

TEST_F(Reports, NeitherAHandlerNorTheHostCanCancelAHalt) {
    // Killing a running thread gives -1104 but still halts the run. The callback would have traced
    // a report, and the trace shows none.
    define(
        "HaltMe", {MOX_TYPE_NO_VALUE}, +[] { EXPECT_EQ(MOXKILLTHREAD(Thread()), -1104); });
    MOXSETCALLBACK(instance(), Answering<0>, 0);
    EXPECT_EQ(start(InMain("On Error Resume Next\nHaltMe\nNote \"went on\"")), MOX_HALTED);
    EXPECT_EQ(start(InMain("Note \"again\"")), 0);
    EXPECT_EQ(trace, "again");
}

TEST_F(Reports, AnErrorPostedBetweenStatementsLosesNoStatement) {
    const auto postAtLineThree = [](MOXSTATUS) -> MOXSTATUS {
        return Info().line == 3 ? MOXTHREADERROR(Thread(), 1234) : 0;
    };
    MOXSETCALLBACK(instance(), +postAtLineThree, 1);
    EXPECT_EQ(start(InMain("On Error GoTo h\nx = 1\nNote \"four\"\nExit Sub\nh: Note Err & \"@\" & Erl\nResume Next")),
              0);
    EXPECT_EQ(trace, "1234@4 four");
}

TEST_F(Reports, TheHostKeepsItsRoundingModeAndTheScriptItsOwn) {
    define(
        "Mode", {MOX_TYPE_LONG}, +[] { return fegetround(); });
    // CInt(2.5) is 2 when rounding to the nearest even number and would be 3 when rounding up; -1
    // is the script's True.
    build(InMain("d# = 2.5\nNote CStr(Mode() = " + std::to_string(FE_UPWARD) + ") & \" \" & CInt(d#)"));
    fesetround(FE_UPWARD);
    EXPECT_EQ(MOXRUN(thread(), kModuleFile, ""), 0);
    EXPECT_EQ(fegetround(), FE_UPWARD);
    fesetround(FE_TONEAREST);
    EXPECT_EQ(trace, "-1 2");
}

TEST_F(Reports, TheHostKeepsItsFloatingPointFlagsAndTheScriptRaisesNone) {
    define(
        "Raised", {MOX_TYPE_LONG}, +[] { return fetestexcept(FE_ALL_EXCEPT); });
    build(InMain("On Error Resume Next\nd# = 1E+300: d# = d# * d#: x# = 0: x# = 1 / x#\nNote CStr(Raised())"));
    std::feclearexcept(FE_ALL_EXCEPT);
    // A flag that the script's overflow and division by zero do not raise, so the checks show both
    // that it is kept and that nothing is added.
    std::feraiseexcept(FE_UNDERFLOW);
    EXPECT_EQ(MOXRUN(thread(), kModuleFile, ""), 0);
    EXPECT_EQ(fetestexcept(FE_ALL_EXCEPT), FE_UNDERFLOW);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(trace, std::to_string(FE_UNDERFLOW));
}

#if defined(__x86_64__)
TEST_F(Reports, EachFloatingPointUnitGetsItsOwnFlagsBack) {
    // The status flags of each unit: invalid, denormal, zero divide, overflow, underflow, precision.
    const auto x87Flags = [] {
        uint16_t status = 0;
        __asm__ volatile("fnstsw %0" : "=m"(status));
        return status & 0x3F;
    };
    const auto sseFlags = [] { return _mm_getcsr() & 0x3F; };
    // Double arithmetic raises flags in the one unit, Currency arithmetic in the other.
    build(InMain("On Error Resume Next\nd# = 1E+300: d# = d# * d#: c@ = 1: c@ = c@ / 3: c@ = c@ * 1E+14"));
    std::feclearexcept(FE_ALL_EXCEPT);
    // Volatile, so that the product is computed at run time and underflows in the x87 unit.
    volatile long double tiny = 1E-4000L;
    tiny = tiny * tiny;
    // Sets the denormal flag in the SSE unit alone. With different flags in each unit, giving one
    // unit's flags to both would show.
    _mm_setcsr(_mm_getcsr() | 0x02);
    ASSERT_EQ(x87Flags(), FE_UNDERFLOW | FE_INEXACT);
    EXPECT_EQ(MOXRUN(thread(), kModuleFile, ""), 0);
    EXPECT_EQ(x87Flags(), FE_UNDERFLOW | FE_INEXACT);
    EXPECT_EQ(sseFlags(), 0x02);
    std::feclearexcept(FE_ALL_EXCEPT);
    // The denormal flag is not one of the standard exceptions, so it is cleared by hand.
    _mm_setcsr(_mm_getcsr() & ~0x3Fu);
}

TEST_F(Reports, EachFloatingPointUnitGetsItsOwnControlWordBack) {
    const auto x87Control = [] {
        uint16_t control = 0;
        __asm__ volatile("fnstcw %0" : "=m"(control));
        return control;
    };
    const auto setX87Control = [](uint16_t control) { __asm__ volatile("fldcw %0" : : "m"(control)); };
    define(
        "SseControl", {MOX_TYPE_LONG}, +[] { return static_cast<int32_t>(_mm_getcsr() & ~0x3Fu); });
    // A denormal product, which the host's flush to zero would make 0.
    build(InMain("d# = 1E-300: d# = d# * 1E-10\nNote CStr(d# > 0) & \" \" & CStr(SseControl())"));
    const uint16_t x87Before = x87Control();
    const uint32_t sseBefore = _mm_getcsr();
    // Double precision on the x87 unit; on the SSE unit rounding down, flushing to zero and denormals read as zero.
    const uint16_t hostX87 = static_cast<uint16_t>((x87Before & ~0x0300) | 0x0200);
    const uint32_t hostSse = (sseBefore & ~0x3Fu) | 0x2000 | 0x8000 | 0x0040;
    setX87Control(hostX87);
    _mm_setcsr(hostSse);
    // The settings are read and put back before anything is checked, so that the checks and later
    // tests do not run under the altered ones.
    const MOXSTATUS status = MOXRUN(thread(), kModuleFile, "");
    const uint16_t x87After = x87Control();
    const uint32_t sseAfter = _mm_getcsr() & ~0x3Fu;
    setX87Control(x87Before);
    _mm_setcsr(sseBefore);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(x87After, hostX87);
    EXPECT_EQ(sseAfter, hostSse);
    // The host's routine runs under the host's settings, and the script under the engine's.
    EXPECT_EQ(trace, "-1 " + std::to_string(hostSse));
}
#endif

TEST_F(Reports, AFaultThatTheHostPassesOnIsNotTheScripts) {
    // Reports a fault while the host's own code is running, first from a routine and then from a
    // callback. Err stays 0 both times.
    define(
        "Fault", {MOX_TYPE_NO_VALUE}, +[] { MOXFLOATSIGNALHANDLER(0, MOX_FPE_ZERO_DIVIDE); });
    const std::string script = InMain("On Error Resume Next\nFault\nx = 1\nNote CStr(Err)");
    EXPECT_EQ(start(script), 0);
    MOXSETCALLBACK(
        instance(), +[](MOXSTATUS) -> MOXSTATUS { return MOXFLOATSIGNALHANDLER(0, MOX_FPE_OVERFLOW), 0; }, 1);
    EXPECT_EQ(start(script), 0);
    EXPECT_EQ(trace, "0 0");
}

}  // namespace
}  // namespace kx::test
