// The compile calls as a host sees them: their results, their callbacks and the option string.
#include <gmock/gmock.h>
#include <kx/modules.h>
#include <kx/registration.h>

#include <cfenv>

#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// What the callbacks of the running test work with.
HMOX engine;
std::vector<std::string> calls;

HMOX InstanceOf(MOX_HCONTEXT context) {
    HMOX instance = nullptr;
    MOXCONTEXT(context, MOX_CONTEXT_INSTANCE, &instance);
    return instance;
}

class CompileCalls : public EngineTest {
protected:
    CompileCalls() {
        engine = instance();
        calls.clear();
    }

    std::string listing(std::string_view source, const char* options) {
        EXPECT_EQ(compile(source, options).summary(), "");
        // Without the source beside it the listing has only what is in the module.
        std::remove(kSourceFile);
        EXPECT_EQ(MOXDUMPMODULE(instance(), kModuleFile), 0);
        return folder.read("script.KXM");
    }
};

TEST_F(CompileCalls, EveryFaultyLineIsReportedAndNothingIsWritten) {
    const CompileOutcome outcome = compile(InMain("a = (\nPrint 1\nGoTo 1\nWend\nb% = \"text\""));
    EXPECT_EQ(outcome.summary(), "63143@2 63244@4 63242@5 63105@6");
    EXPECT_EQ(outcome.status, 4);
    EXPECT_FALSE(folder.has(kModuleFile));
    EXPECT_EQ(runMain("Print 1"), " 1 \n");
}

TEST_F(CompileCalls, TheCallbackCanEndTheCompile) {
    folder.write(kSourceFile, InMain("Wend\nLoop"));
    const auto stop = [](int16_t, MOXSTATUS, int32_t, const char*, const char* text) -> int16_t {
        calls.push_back(text);
        return 3;
    };
    EXPECT_EQ(MOXCOMPILE(instance(), kSourceFile, kModuleFile, stop, nullptr, nullptr, nullptr), 3);
    EXPECT_THAT(calls, ElementsAre("WEND without WHILE"));
    EXPECT_FALSE(folder.has(kModuleFile));
    EXPECT_EQ(runMain("Print 1"), " 1 \n");
}

TEST_F(CompileCalls, WithoutAnOutputTheScriptIsOnlyChecked) {
    EXPECT_EQ(compile(InMain("Print 1"), "", nullptr, nullptr).status, 0);
    EXPECT_EQ(compile(InMain("Wend"), "", nullptr, nullptr).status, 1);
    EXPECT_FALSE(folder.has(kModuleFile));
}

TEST_F(CompileCalls, KindAndClassMustGoTogether) {
    const auto compileAs = [&](uint16_t classNumber, uint16_t kind) {
        return static_cast<uint16_t>(
            MOXCOMPILECLASS(instance(), "missing", nullptr, nullptr, nullptr, nullptr, nullptr, classNumber, kind));
    };
    EXPECT_EQ(compileAs(1, MOX_COMPILE_SCRIPT), 63082);
    EXPECT_EQ(compileAs(0, MOX_COMPILE_CLASS), 63082);
    EXPECT_EQ(compileAs(999, MOX_COMPILE_CLASS), 63082);
    EXPECT_EQ(compileAs(0, 0), 63082);
    EXPECT_EQ(compileAs(0, MOX_COMPILE_SCRIPT), 53);
}

TEST_F(CompileCalls, ExtendedCallbacksAreGivenTheContext) {
    const MOXCOMPILEERRORPROCEX onMessage = [](MOX_HCONTEXT context, int16_t kind, MOXSTATUS code, int32_t line,
                                               const char* source, const char*) -> int16_t {
        EXPECT_EQ(InstanceOf(context), engine);
        calls.push_back(std::string{source} + ':' + std::to_string(line) + ' ' + std::to_string(kind) + ' ' +
                        std::to_string(static_cast<uint16_t>(code)));
        return 0;
    };
    const MOXIMPLICITCALLPROCEX onImplicitCall = [](MOX_HCONTEXT context, const char* name) -> int16_t {
        EXPECT_EQ(InstanceOf(context), engine);
        return std::string_view{name} == "Known" ? MOX_IMPLICIT_CALL_WARNING : MOX_IMPLICIT_CALL_REFUSED;
    };
    const MOXCOMPILEINITPROCEX onInit = [](MOX_HCONTEXT context) {
        MOXSTATUS error = 13;
        MOXCONTEXT(context, MOX_CONTEXT_SET_ERROR, &error);
    };
    folder.write(kSourceFile, InMain("Known\nUnknown"));
    EXPECT_EQ(MOXCOMPILEEX(instance(), kSourceFile, nullptr, reinterpret_cast<MOXPROC>(onMessage),
                           reinterpret_cast<MOXPROC>(onImplicitCall), nullptr, reinterpret_cast<MOXPROC>(onInit),
                           MOX_COMPILE_CONTEXT_CALLBACKS),
              2);
    EXPECT_THAT(calls, ElementsAre("script.kxs:1 30 13", "script.kxs:2 20 56535", "script.kxs:3 30 63534"));
}

TEST_F(CompileCalls, ACallbackCannotStartAnotherCompile) {
    const auto compileAgain = [] {
        const MOXSTATUS status = MOXCOMPILE(engine, "script.kxs", nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(static_cast<uint16_t>(status), 63035);
    };
    EXPECT_EQ(run(InMain("Print 1"), "", compileAgain), " 1 \n");
}

TEST_F(CompileCalls, ConstantsAreFoldedWhateverTheHostsRoundingMode) {
    std::fesetround(FE_DOWNWARD);
    const MOXSTATUS status = compile(InMain("Print CInt(1.75); 1 / 10 = 0.1")).status;
    const int afterwards = std::fegetround();
    std::fesetround(FE_TONEAREST);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(afterwards, FE_DOWNWARD);
    EXPECT_EQ(runModule(), " 2 -1 \n");
}

TEST_F(CompileCalls, OptionsForUndeclaredVariables) {
    const struct {
        const char* options;
        const char* messages;
        MOXSTATUS status;
    } cases[] = {
        {nullptr, "", 0},     {"-w1", "56534@2", 0}, {"-w2", "", 0},           {"-w1 -w", "", 0},
        {"w1 X -x -", "", 0}, {"-X", "63423@2", 1},  {"-Zq--X", "63423@2", 1},
    };
    for (const auto& [options, messages, status] : cases) {
        const CompileOutcome outcome = compile(InMain("a = 1"), options);
        EXPECT_EQ(outcome.summary(), messages) << options;
        EXPECT_EQ(outcome.status, status) << options;
    }
    EXPECT_EQ(compile("Option Explicit\n", "-X").summary(), "63109@1");
}

TEST_F(CompileCalls, OptionsThatDescribeUnusedNames) {
    ASSERT_EQ(MOXREGISTERVAR(instance(), "registered", MOX_TYPE_LONG, MOX_SCOPE_MODULE), 0);
    folder.write("empty.mox", "");
    const auto described = [&](const char* options) {
        const std::string text = listing("Dim early\n'$INCLUDE \"empty\"\nDim late\n", options);
        std::string names;
        for (const char* name : {"registered", "early", "late"}) {
            if (text.find(name) != text.npos) names += name[0];
        }
        return names;
    };
    EXPECT_EQ(described("-Z"), "");
    EXPECT_EQ(described("-ZS"), "e");
    EXPECT_EQ(described("-ZRI"), "rl");
    EXPECT_EQ(described("-ZA"), "rel");
}

TEST_F(CompileCalls, ThePeepholePassShortensShortStatementsOnRequest) {
    const std::string script = InMain("Dim i%, n&\ni = i + 1\nn = 2");
    for (const char* shortForm : {"INC_I", "STORE_LOC2", "STORE_LOC4"}) {
        EXPECT_THAT(listing(script, "-O"), HasSubstr(shortForm));
        EXPECT_THAT(listing(script, ""), Not(HasSubstr(shortForm)));
    }

    std::string sum = "i% = 1";
    for (int term = 0; term < 20; ++term) sum += " + i%";
    EXPECT_THAT(listing(InMain(sum), "-O"), Not(HasSubstr("STORE_LOC2")));
}

}  // namespace
}  // namespace kx::test
