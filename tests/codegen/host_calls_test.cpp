// Calls whose shape the host decides: hidden and extra arguments, checked calls, and names that nothing defines.
#include <cstdarg>
#include <cstring>

#include "tests/codegen/host_classes.h"

namespace kx::test {
namespace {

constexpr MOXTYPE kInteger = MOX_TYPE_INTEGER | MOX_TYPE_BYVAL;

/// Adds up Integers, which it increments, and the lengths of strings.
double Sum(int16_t start, int16_t count, const MOXTYPE* types, ...) {
    va_list extras;
    va_start(extras, types);
    double total = start;
    for (int i = 0; i < count; ++i) {
        // An extra argument comes as a pointer whatever its type, and the entry of types at the
        // same index tells what it points to.
        void* extra = va_arg(extras, void*);
        MOXTYPE type = 0;
        // Copied out byte by byte, so that the list of types may lie at any address.
        std::memcpy(&type, types + i, sizeof type);
        // The old value is added and the caller's own variable is then incremented, which shows
        // that the argument came by reference.
        if (type == MOX_TYPE_INTEGER) total += (*static_cast<int16_t*>(extra))++;
        if (type == MOX_TYPE_STRING) total += static_cast<StringDescr*>(extra)->length;
    }
    va_end(extras);
    return total;
}

class HostCalls : public HostClassesTest {
protected:
    static void Report(int16_t first, int16_t hidden) {
        noteCall(std::to_string(first) + "/" + std::to_string(hidden));
    }

    /// Doubles a constant argument into the hidden one, and refuses 13.
    static void Check(const MOXCALLDESCRIPTION* call, int16_t count, MOX_TAGVARIANT* const* lastFirst,
                      MOX_HCONTEXT context) {
        ASSERT_EQ(count, 2);
        // The name comes as the script spells it, not as "Report", which is how it was registered.
        EXPECT_STREQ(call->name, "report");
        // An argument that is not a constant has no value at compile time and comes as null. The
        // hidden argument then keeps its registered default.
        if (lastFirst[1] == nullptr) return;
        lastFirst[0]->value.integer = static_cast<int16_t>(lastFirst[1]->value.integer * 2);
        int16_t refusal = 5;
        if (lastFirst[1]->value.integer == 13) MOXCONTEXT(context, MOX_CONTEXT_SET_ERROR, &refusal);
        if (lastFirst[1]->value.integer == 14) GENFPX(6);
    }

    CompileOutcome compileWithImplicitCalls(const std::string& statements) {
        // Static because the compiler takes plain function pointers: the two lambdas can capture
        // nothing, and reach the outcome only this way. It is emptied for each compilation.
        static CompileOutcome outcome;
        outcome = {};
        const auto onMessage = [](int16_t, MOXSTATUS code, int32_t line, const char*, const char* text) -> int16_t {
            outcome.messages.push_back({static_cast<uint16_t>(code), line, text});
            return 0;
        };
        const auto onCall = [](const char* name) -> int16_t {
            if (std::strcmp(name, "Doubtful") == 0) return MOX_IMPLICIT_CALL_WARNING;
            return std::strcmp(name, "Other") == 0 ? MOX_IMPLICIT_CALL : MOX_IMPLICIT_CALL_REFUSED;
        };
        folder.write(kSourceFile, InMain(statements));
        outcome.status = MOXCOMPILE(instance(), kSourceFile, kModuleFile, onMessage, onCall, "", nullptr);
        return outcome;
    }
};

TEST_F(HostCalls, ACheckerSeesConstantsAndSetsHiddenArguments) {
    // The upper half of the hidden parameter's type holds its default, here 7.
    addProcedure("Report", Report, {MOX_TYPE_NO_VALUE, kInteger, MOX_TYPE_HIDDEN_CONSTANT | MOX_TYPE_BYVAL | 7 << 16},
                 MOX_PROC_CHECKED);
    const MOXCALLBACKENTRY checker{MOX_CALLBACK_CHECK_CALL, reinterpret_cast<MOXPROC>(Check)};
    ASSERT_EQ(MOXREGISTERCALLBACKS(instance(), 1, &checker), 0);

    EXPECT_EQ(runMain("n% = 1: report 4: report n%"), "");
    // 4 is a constant, so Check sets the hidden argument to 4 * 2 = 8. n% is a variable, so its
    // call gets the default 7.
    EXPECT_EQ(takeCalls(), "4/8 1/7");
    EXPECT_EQ(compile(InMain("report 13")).summary(), "5@2");
    EXPECT_EQ(compile(InMain("report 14\nreport 13")).status, 6);
}

TEST_F(HostCalls, ExtraArgumentsComeByReferenceAfterTheirTypes) {
    addProcedure("Sum", Sum, {MOX_TYPE_DOUBLE, kInteger}, MOX_PROC_TYPED_VARARGS);

    // The second call adds 1 + 20 + 3 for the length of "abc" + 300 = 324, and leaves n% at 21.
    EXPECT_EQ(runMain("n% = 20\nPrint Sum(1) & \" \" & Sum(1, n%, \"abc\", 300) & \" \" & n%"), "1 324 21\n");
    EXPECT_EQ(compile(InMain("Sum 1, ByVal 2")).summary(), "63117@2");
}

TEST_F(HostCalls, OptionCompareChoosesAmongOverloads) {
    // The plus sign turns the lambda into a function pointer, which addProcedure needs to deduce
    // its Routine.
    addProcedure(
        "Mode", +[]() -> int16_t { return 1; }, {MOX_TYPE_INTEGER}, MOX_PROC_COMPARE_TEXT);
    // Scripts compare in binary unless they say otherwise, so with only the text overload
    // registered the name has no match.
    EXPECT_EQ(compile(InMain("x = Mode")).summary(), "63004@2");

    addProcedure(
        "Mode", +[]() -> int16_t { return 2; }, {MOX_TYPE_INTEGER}, MOX_PROC_COMPARE_BINARY);
    EXPECT_EQ(runMain("Print \"\" & Mode"), "2\n");
    EXPECT_EQ(run("Option Compare Text\n" + InMain("Print \"\" & Mode")), "1\n");
}

TEST_F(HostCalls, AnUnknownNameMayRunAnotherScript) {
    ASSERT_EQ(compile(InMain("Print \"[\" & Command$ & \"]\""), "", nullptr, "Other.KXS").status, 0);
    // The argument becomes Command$ of the other script: "ab", then "b", then nothing. The
    // caller's own Command$ stays empty, so its last line prints just "b".
    ASSERT_EQ(compileWithImplicitCalls("s$ = \"b\"\nOther \"a\" + s$\nOther s$\nOther\nPrint s$ & Command$").summary(),
              "");
    EXPECT_EQ(runModule(), "[ab]\n[b]\n[]\nb\n");

    // One code for each line: a warning, an argument that is not a string, a second argument, and
    // a name that the callback refuses.
    EXPECT_EQ(compileWithImplicitCalls("Doubtful\nOther 1\nOther \"a\", \"b\"\nRefused").summary(),
              "56535@2 63201@3 63206@4 63534@5");
}

}  // namespace
}  // namespace kx::test
