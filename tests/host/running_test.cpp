#include <gmock/gmock.h>
#include <kx/self_test.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>

#include "tests/support/client_fixture.h"
#include "tests/support/program.h"

namespace kx::test {
namespace {

using Running = ClientTest;

std::string Main(const std::string& statements) {
    return "Sub Main\n" + statements + "\nEnd Sub\n";
}

// A constant's value is what its type stores, and a String's is the text itself.
TEST_F(Running, ConstantsOfTheHostTakeTheirValues) {
    const int16_t integer = 7;
    const double real = 2.5;
    ASSERT_EQ(KXREGISTERCONST(client, "Seven", MOX_TYPE_INTEGER, 0, &integer), 0);
    ASSERT_EQ(KXREGISTERCONST(client, "Half", MOX_TYPE_DOUBLE, 0, &real), 0);
    ASSERT_EQ(KXREGISTERCONST(client, "Greeting", MOX_TYPE_STRING, 0, "hello"), 0);
    EXPECT_EQ(KXREGISTERCONST(client, "Missing", MOX_TYPE_STRING, 0, nullptr), KX_BAD_ARGUMENT);
    EXPECT_EQ(runText(Main("Print Seven & \" \" & Half & \" \" & Greeting & \" \" & Len(Greeting)")),
              "7 2.5 hello 5\n");
}

TEST_F(Running, AFailureSaysWhereItHappened) {
    folder.write("main.kxs", "Declare Sub Divide BasicLib \"lib\" (n%)\n" + Main("Print Command$\nDivide 0"));
    folder.write("lib.kxs", "\nSub Divide(n%)\nPrint 1 \\ n\nEnd Sub\n");
    EXPECT_EQ(run("main", "a b"), "a b\nerror 11@3");
    const ErrorRecord error = lastError();
    EXPECT_STRCASEEQ(error.procedure, "Divide");
    EXPECT_STRCASEEQ(error.module, "lib");
    EXPECT_STREQ(error.text, "Division by zero");

    // The next run sees the new text, since nothing stays loaded.
    folder.write("lib.kxs", "Sub Divide(n%)\nundeclared = 1\nEnd Sub\n");
    EXPECT_EQ(run("main"), "\nerror -9002@2");
    EXPECT_EQ(lastError().module, folder.path("lib.kxs"));
    // The procedure is the one that was running when the error came, and none runs before the first compile.
    EXPECT_STRCASEEQ(lastError().procedure, "Main");
    folder.write("lib.kxs", Main("undeclared = 1"));
    EXPECT_EQ(run("lib"), "error -9002@2");
    EXPECT_STREQ(lastError().procedure, "");
}

TEST_F(Running, TheEndOfARunUnloadsTheModulesThatTheHostLoadedOnTheClientsInstance) {
    const HMOX instance = _KXGETHMOX(client);
    const std::string source = folder.write("handlers.kxs", "Function Two() As Integer\nTwo = 2\nEnd Function\n");
    const std::string binary = folder.path("handlers.mxe");
    ASSERT_EQ(MOXCOMPILE(instance, source.c_str(), binary.c_str(), nullptr, nullptr, nullptr, nullptr), 0);
    HMOXMODULE module = 0;
    HMOXTHREAD thread = nullptr;
    int16_t two = 0;
    ASSERT_EQ(MOXLOAD(instance, binary.c_str(), &module), 0);
    ASSERT_EQ(MOXFINDPROC(instance, module, "Two", &two), 0);
    ASSERT_EQ(MOXCREATETHREAD(instance, &thread), 0);
    int16_t result = 0;
    void* const arguments[] = {&result};
    EXPECT_EQ(MOXCALLPROC(thread, module, two, arguments), 0);
    EXPECT_EQ(result, 2);

    EXPECT_EQ(runText(Main("Print \"run\"")), "run\n");
    EXPECT_EQ(MOXCALLPROC(thread, module, two, arguments), -1053);
    ASSERT_EQ(MOXLOAD(instance, binary.c_str(), &module), 0);
    result = 0;
    EXPECT_EQ(MOXCALLPROC(thread, module, two, arguments), 0);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(MOXKILLTHREAD(thread), 0);
}

TEST_F(Running, TheOptionsDecideWhatCompiles) {
    const struct {
        const char* statement;
        uint32_t options;
        MOXSTATUS code;
    } cases[] = {{"x = 1", 0, 0},
                 {"x = 1", KX_COMPILE_REQUIRE_DIM, -9002},
                 {"Elsewhere", 0, 0},
                 {"Elsewhere", KX_COMPILE_DECLARED_CALLS, -2002},
                 {"Sqr 4", 0, 0}};
    for (const auto& [statement, options, code] : cases) {
        const std::string text = Main(statement);
        EXPECT_EQ(KXCOMPILEBUFFER(client, text.data(), text.size(), options), code == 0) << statement;
        EXPECT_EQ(lastError().code, code) << statement;
    }
}

TEST_F(Running, ScriptsRunEachOtherFiveDeep) {
    folder.write("deeper.kxs", Main("Print Command$ & \":\" & qzRunScript(\"deeper\", Command$ & \"+\")"));
    EXPECT_EQ(run("deeper"), "++++:20032\n+++:0\n++:0\n+:0\n:0\n");

    folder.write("fails.kxs", Main("Error 77"));
    EXPECT_EQ(runText(Main("Print qzRunScript(\"missing\", \"\") & \" \" & qzRunScript(\"fails\", \"\")\nqzRunScript "
                           "\"fails\", \"\"")),
              "53 77\nerror 77@3");
}

TEST_F(Running, ASignalReachesTheInnermostScript) {
    folder.write("inner.kxs", Main("Print \"in\"\nPrint \"not reached\""));
    onPrint = [&] {
        if (printed == "in\n") KXSIGNAL(client, 1234);
    };
    EXPECT_EQ(runText(Main("Print \"\" & qzRunScript(\"inner\", \"\")")), "in\n1234\n");
}

TEST_F(Running, AStoppedRunIsASuccessAndLeavesNothingBehind) {
    folder.write("endless.kxs", Main("Open \"f\" For Output As #1\nDo\nLoop"));
    onStatement = [&](MOXSTATUS code) {
        EXPECT_EQ(KXRUNSTATE(client, KXRS_STEPINTO), KXRS_RUNNING);
        EXPECT_EQ(KXRUNSTATE(client, KXRS_STOPPED), KXRS_RUNNING);
        return code;
    };
    EXPECT_EQ(run("endless"), "");
    EXPECT_EQ(lastError().code, MOX_HALTED);

    // The state is still Stopped, which must not stop a run that it does not govern.
    int ticks = 0;
    onStatement = [&](MOXSTATUS) { return ++ticks < 2 ? MOXSTATUS{0} : MOXSTATUS{MOX_HALTED}; };
    EXPECT_EQ(runText(Main("Print \"\" & FreeFile\nDo\nLoop")), "1\n");
    EXPECT_EQ(ticks, 2);
}

TEST_F(Running, TheRecordOfARunThatSucceedsHoldsItsStatusAndNoTextToShow) {
    const struct {
        const char* statements;
        bool terminates;  // KXTERMINATE from the statement callback, which halts the run
        MOXSTATUS code;
        const char* text;
    } cases[] = {{"Print \"one\"", false, 0, "Varnel Basic Error (0) - Description not available"},
                 {"Do\nLoop", true, MOX_HALTED,
                  "Varnel Basic Internal Error (-1005) - Please contact Dravik Technical Support"}};
    MOXSTATUS terminated = 0;
    for (const auto& [statements, terminates, code, text] : cases) {
        onStatement = [&, terminates](MOXSTATUS reason) {
            if (terminates) terminated = KXTERMINATE(client, 0);
            return reason;
        };
        EXPECT_EQ(runText(Main(statements)), terminates ? "" : "one\n") << statements;
        const ErrorRecord error = lastError();
        EXPECT_EQ(error.code, code) << statements;
        EXPECT_STREQ(error.text, text);
        EXPECT_STREQ(error.module, "");
    }
    EXPECT_EQ(terminated, -1104);

    // A failure from a text in memory names no module either.
    EXPECT_EQ(runText(Main("Error 5")), "error 5@2");
    EXPECT_STREQ(lastError().module, "");
}

TEST_F(Running, AClientOutlivesAnAttemptToEndItInARun) {
    onPrint = [&] { EXPECT_EQ(KXTERMINATE(client, 0), -1104); };
    runText(Main("Print 1"));
    onPrint = nullptr;
    EXPECT_EQ(runText(Main("Print \"again\"")), "again\n");
}

TEST_F(Running, TheHostHearsOfErrorsAndMayIgnoreThem) {
    std::vector<MOXSTATUS> heard;
    onStatement = [&](MOXSTATUS code) {
        if (code != 0) heard.push_back(code);
        return 0;
    };
    EXPECT_EQ(runText(Main("Error 77\nStop\nPrint \"on\"")), "on\n");
    EXPECT_THAT(heard, testing::ElementsAre(77, MOX_SUSPENDED));
}

TEST_F(Running, EveryCodeHasAText) {
    std::string fullButTheLast;
    for (int i = 0; i < 40; ++i) fullButTheLast += "\xE2\x82\xAC";
    fullButTheLast += "\xC3\xA9\xC3\xA9\xC3\xA9";
    const std::string full = fullButTheLast + "\xC3\xA9";
    ASSERT_EQ(full.size(), sizeof KXERRORTEXTBLOCK{}.text);
    onMessage = [&](uint16_t code, intptr_t argument) {
        auto* question = reinterpret_cast<KXERRORTEXTBLOCK*>(argument);
        if (code == KXM_GETERRORTEXT && question->code == 1000) std::strcpy(question->text, "The host's own");
        // A host may fill the whole field: the NUL then takes the room of its last character, and not of a byte.
        if (code == KXM_GETERRORTEXT && question->code == 1002) std::memcpy(question->text, full.data(), full.size());
    };
    const std::pair<MOXSTATUS, const char*> cases[] = {
        {6, "Overflow"},
        {1000, "The host's own"},
        {1001, "Varnel Basic Error (1001) - Description not available"},
        {1002, fullButTheLast.c_str()},
        {-1083, "Varnel Basic Internal Error (-1083) - Please contact Dravik Technical Support"}};
    // A call that names no client means the newest, as every call that may name none does.
    for (const HKXCLIENT named : {client, HKXCLIENT{}}) {
        for (const auto& [code, expected] : cases) {
            SCOPED_TRACE(code);
            char text[128];
            EXPECT_EQ(KXGETERRORTEXT(named, code, text, sizeof text), static_cast<int>(std::strlen(expected)));
            EXPECT_STREQ(text, expected);
        }
    }
    onMessage = nullptr;
}

TEST_F(Running, StartedProgramsAreReapedWhenTheyEndAndLeaveTheDescriptorQuiet) {
    EXPECT_EQ(runText(Main("Shell \"sleep 0.2\"\nShell \"sleep 60\"")), "");
    const std::vector<pid_t> started = ChildProcesses();
    ASSERT_EQ(started.size(), 2u);
    // A host of its own forks, and its copy of what the library watches must not keep the library busy.
    const pid_t forked = fork();
    if (forked == 0) {
        pause();
        _exit(0);
    }
    const auto unreaped = [&] { return std::count_if(started.begin(), started.end(), IsUnreaped); };
    const auto serveWhile = [&](long count) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{20};
        pollfd readable{KXDESCRIPTOR(), POLLIN, 0};
        while (unreaped() > count && std::chrono::steady_clock::now() < deadline) {
            if (poll(&readable, 1, 1000) > 0) KXDISPATCH(0);
        }
        return poll(&readable, 1, 0);
    };
    EXPECT_EQ(serveWhile(1), 0);
    EXPECT_EQ(unreaped(), 1);
    for (const pid_t each : started) {
        if (IsUnreaped(each)) kill(each, SIGKILL);
    }
    EXPECT_EQ(serveWhile(0), 0);
    EXPECT_EQ(unreaped(), 0);
    kill(forked, SIGKILL);
    EXPECT_EQ(waitpid(forked, nullptr, 0), forked);
}

TEST(SelfTest, CompilesAndRunsAFile) {
    const ScratchFolder folder;
    folder.write("a.b/one.two.kxs", Main("Open \"out\" For Output As #1\nPrint #1, Command$\nError 11"));
    EXPECT_EQ(MOXEVALUATIONKITCOMPILE(" a.b/one.two.kxs"), 0);
    EXPECT_TRUE(folder.has("a.b/one.MXE"));

    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MOXEVALUATIONKITRUN("a.b/one.two.kxs x y"), MOX_UNTRAPPED);
    EXPECT_EQ(MOXEVALUATIONKITRUN(std::string(64, 'x').c_str()), -1);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                testing::ContainsRegex("Error 11 in procedure Main .Line 4.*Bad Filename"));
    EXPECT_EQ(folder.read("out"), "x y\r\n");

    folder.write("bad.kxs", Main("Wend"));
    EXPECT_EQ(MOXEVALUATIONKITCOMPILE("bad.kxs"), -2294);
}

TEST(Help, WordsFindTheirTopics) {
    // The search for "abc_contents(" ends on the first entry, which finds nothing.
    const std::pair<const char*, uint32_t> cases[] = {{"ABS", 10050},
                                                      {"abs(", 10050},
                                                      {"Date(", 10900},
                                                      {"date", 10925},
                                                      {"year", 15950},
                                                      {"main_index", 8},
                                                      {"", 0},
                                                      {"(", 0},
                                                      {"zzz", 0},
                                                      {"ABC_CONTENTS", 16},
                                                      {"abc_contents(", 0},
                                                      {"Versions(", 800010}};
    for (const auto& [word, number] : cases) EXPECT_EQ(MOXHELPCONTEXT(word), number) << word;
}

}  // namespace
}  // namespace kx::test
