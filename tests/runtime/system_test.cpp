// Shell, Environ, DoEvents, and the host's side of the console and of error texts.
#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/messages/pump.h"
#include "tests/support/engine_fixture.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

class SystemTest : public EngineTest {
protected:
    // The host's routines are plain function pointers and cannot capture the fixture, so `calls`
    // is static. It outlives each test and has to be emptied before the next.
    SystemTest() { calls.clear(); }

    static std::string textOf(const StringDescr* text) { return {MOXDESCRTEXT(text), text->length}; }

    /// What the host's routines were given.
    static inline std::vector<std::string> calls;

    /// Waits for a started program to make `name`. The engine may have reaped the program already, so there may be
    /// no child left to wait for.
    bool awaitFile(const std::string& name) {
        // Waits ten milliseconds a try, so about ten seconds at most, and stops as soon as the
        // file is there.
        for (int tries = 0; tries < 1000 && !folder.has(name); ++tries) usleep(10'000);
        return folder.has(name);
    }
};

TEST_F(SystemTest, ShellStartsAProgramWithItsArguments) {
    // The note appears whole, under its name, once it is written.
    chmod(folder.write("My Tools/note", "#!/bin/sh\nprintf '[%s]' \"$@\" > part && mv part noted\n").c_str(), S_IRWXU);
    // Doubled quotes are Basic's way to write one. The name given differs from "My Tools/note" in
    // case, slash and extension, and still finds it. Of the arguments, the quoted one stays whole,
    // the one with a drive becomes a path with slashes, and `x\y` and `$HOME;` arrive untouched,
    // so no shell expands them.
    EXPECT_EQ(runMain(R"bas(Print Shell("""my tools\NOTE.EXE"" a  ""b c"" C:\no\such x\y $HOME;", 7) > 32)bas"),
              "-1 \n");
    ASSERT_TRUE(awaitFile("noted"));
    EXPECT_EQ(folder.read("noted"), "[a][b c][/no/such][x\\y][$HOME;]");

    EXPECT_EQ(runMain(R"(n = Shell("touch.exe touched"))"), "");
    EXPECT_TRUE(awaitFile("touched"));

    EXPECT_EQ(runMain(R"(n = Shell("no-such-program"))"), "error 53\n");
    // "noted" exists by now, but the redirection that made it gave it no right to run. That is
    // error 902, not the 53 of a program that is not found.
    EXPECT_EQ(runMain(R"(n = Shell(".\noted"))"), "error 902\n");
    // The program exists here, so the error comes from the second argument; in the next line it
    // comes from a number in place of the command.
    EXPECT_EQ(runMain(R"(n = Shell("true", 5))"), "error 5\n");
    EXPECT_EQ(runMain(R"(n = Shell(12))"), "error 5\n");
}

TEST_F(SystemTest, ShellLooksAProgramUpOnPathAsAnyPath) {
    // A copy, since the `setenv` below may invalidate what `getenv` points to.
    const std::string path = getenv("PATH");
    // Only root may search the first folder, and only this user's programs may run.
    chmod(folder.write("closed/hidden", "#!/bin/sh\n").c_str(), S_IRWXU);
    // Without rights on the folder, a user other than root cannot look into it. The lookup has to
    // pass over it and go on to the next folder.
    chmod(folder.path("closed").c_str(), 0);
    chmod(folder.write("tools/Note", "#!/bin/sh\ntouch \"$1\"\n").c_str(), S_IRWXU);
    folder.write("tools/plain", "#!/bin/sh\n");
    // The name exactly, further on, comes before a name that differs in case.
    chmod(folder.write("later/note", "#!/bin/sh\ntouch \"$1.exact\"\n").c_str(), S_IRWXU);
    // The order matters: "note" has to pass over tools/Note for later/note, which makes
    // "first.exact", while "NOTE.COM" matches neither exactly and takes tools/Note, which makes
    // "second". The old path stays at the end for `true` and `touch`.
    const std::string folders = folder.path("closed") + ":" + folder.path("tools") + ":" + folder.path("later");
    setenv("PATH", (folders + ":" + path).c_str(), 1);
    // An empty outcome stands for a run that prints nothing. "plain" is there but may not run, and
    // on the path that counts as not found.
    const std::pair<const char*, const char*> cases[] = {
        {"note first", ""},    {"NOTE.COM second", ""},         {"true", ""},
        {"plain", "error 53"}, {"no-such-program", "error 53"}, {"true.exe", ""},
    };
    for (const auto& [command, outcome] : cases) {
        EXPECT_EQ(runMain("n = Shell(\"" + std::string{command} + "\")"), *outcome ? outcome + std::string{"\n"} : "")
            << command;
    }
    setenv("PATH", path.c_str(), 1);
    // With its rights back, the folder can be listed and emptied again.
    chmod(folder.path("closed").c_str(), S_IRWXU);
    EXPECT_TRUE(awaitFile("first.exact") && awaitFile("second"));
}

TEST_F(SystemTest, EnvironFindsByNameAndByNumber) {
    setenv("KX_CASE", "upper", 1);
    setenv("kx_case", "caf\xC3\xA9", 1);
    setenv("TMPDIR", folder.path().c_str(), 1);
    unsetenv("TEMP");
    // "kx_case" is matched exactly and gives the second value, although "KX_CASE" also fits
    // without regard to case; "Kx_Case" fits neither exactly and gives "upper". A variable that is
    // not set gives an empty text, but "temp" falls back on TMPDIR when TEMP is missing.
    EXPECT_EQ(runMain(R"(Print Environ$("kx_case"); Environ("Kx_Case"); Environ$(CVar("KX_NONE")); Environ("temp"))"),
              "caf\xC3\xA9upper" + folder.path() + "\n");
    unsetenv("TMPDIR");

    // Number 0 gives the same entry as 1, 2.2 is rounded to 2, and a number past the last entry
    // gives an empty text. By number, an entry comes with its name, as "KX_CASE=upper".
    EXPECT_EQ(runMain(R"(Print Environ$(0) = Environ(1); Environ$(CVar(2.2)) = Environ$(2); Environ$(30000) = ""
                         For n% = 1 To 999
                             If Environ$(n%) = "KX_CASE=upper" Then Print "found"
                         Next)"),
              "-1 -1 -1 \nfound\n");
    for (const std::string argument : {"-1", R"("")", "neverSet"}) {
        EXPECT_EQ(runMain("Print Environ(" + argument + ")"), "error 5\n") << argument;
    }
}

TEST_F(SystemTest, EnvironNamesDifferInCaseAsLCaseSeesIt) {
    // A letter that the code page lacks has no other case, as for LCase; one that it has, has.
    setenv("KX_\xC4\x9C", "g", 1);
    setenv("KX_\xC3\xA9", "e", 1);
    // The first name would match Ĝ if letters outside the code page were all compared as one
    // substitute. The second shows that ĝ is not taken for Ĝ, while the last finds é by É.
    EXPECT_EQ(runMain(R"(Print Environ$("kx_Č") = ""; Environ$("kx_ĝ") = ""; Environ$("kx_Ĝ"); Environ$("kx_É"))"),
              "-1 -1 ge\n");
    unsetenv("KX_\xC4\x9C");
    unsetenv("KX_\xC3\xA9");
}

TEST_F(SystemTest, DoEventsDispatchesUntilAMessagePostsAnError) {
    struct Messages final : platform::EventSource {
        explicit Messages(HMOXTHREAD thread) : thread(thread) { startServing(-1); }
        bool dispatch() override {
            // The error is posted in the third call, yet the source goes on reporting work until
            // the tenth. A count of 3 therefore shows that DoEvents looks at the thread's error
            // after each message and not only when the queue is empty.
            if (++dispatched == 3) MOXTHREADERROR(thread, 1234);
            return dispatched < 10;
        }
        HMOXTHREAD thread;
        int dispatched = 0;
    } messages(thread());

    EXPECT_EQ(runMain("DoEvents"), "error 1234\n");
    EXPECT_EQ(messages.dispatched, 3);
}

TEST_F(SystemTest, TheConsoleIsAskedAgainAfterASuspension) {
    // Odd calls suspend and even calls answer, so each text arrives twice: once to be put off and
    // once after the resumption. The answer "41" then makes the script print 42.
    MOXSETUSERIOCALLBACK(instance(), [](const StringDescr* text, StringDescr* reply) -> int16_t {
        calls.push_back(textOf(text));
        if (calls.size() % 2 == 1) return MOX_SUSPENDED;
        HMOXTHREAD thread;
        // The plain routine is not told its thread, so it asks for the current one. `reply` is
        // null when the script only prints.
        MOXGETCURRENTTHREAD(&thread);
        if (reply) MOXSETSTRINGDESCR(thread, reply, "41", 2);
        return 0;
    });
    ASSERT_EQ(compile(InMain(R"(Input "n?", n%: Print n% + 1: Print)")).status, 0);

    // Every suspension ends the call with MOX_SUSPENDED, so the host resumes until another status
    // comes back.
    MOXSTATUS status = MOXRUN(thread(), kModuleFile, nullptr);
    while (status == MOX_SUSPENDED) status = MOXRESUMETHREAD(thread(), 0);
    EXPECT_EQ(status, 0);
    EXPECT_THAT(calls, ElementsAre("n?", "n?", " 42 ", " 42 ", "", ""));
}

TEST_F(SystemTest, TheExtendedRoutineSeesThatItIsResumedAndAHaltDoesNotRepeatTheLine) {
    const MOXUSERIOEXPROC routine = [](const StringDescr* text, StringDescr*, MOX_HCONTEXT context) -> int16_t {
        uint16_t flags = 0;
        MOXGETSUSPEND(context, &flags);
        // The flag tells a repeated call from a first one, so this routine need not count its
        // calls as the plain one does.
        const bool isResumed = (flags & MOX_SUSPEND_RESUMING) != 0;
        calls.push_back(textOf(text) + (isResumed ? "again" : ""));
        return isResumed ? 0 : MOX_SUSPENDED;
    };
    MOXSETUSERIOCALLBACKEX(instance(), reinterpret_cast<MOXPROC>(routine), MOX_USERIO_EXTENDED);
    // With this flag the text brings its own line end: "a" comes as "a\r\n", while "b" has none
    // because of its semicolon.
    MOXSETINSTANCEFLAGS(instance(), MOX_INSTANCE_LINE_ENDS);
    ASSERT_EQ(compile(InMain(R"(Print "a": Print "b";)")).status, 0);

    EXPECT_EQ(MOXRUN(thread(), kModuleFile, nullptr), MOX_SUSPENDED);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), 0), MOX_SUSPENDED);
    // The thread is halted while "b" is still put off. Had the halt called the routine once more,
    // "bagain" would follow in `calls`.
    MOXTHREADHALT(thread());
    EXPECT_THAT(calls, ElementsAre("a\r\n", "a\r\nagain", "b"));
}

TEST_F(SystemTest, EmitGoesToItsOwnRoutine) {
    // Until a routine is set, file number -1 is refused like a file that is not open.
    EXPECT_EQ(runMain(R"(Print #-1, "x")"), "error 52\n");
    MOXSETEMITCALLBACK(instance(), [](const StringDescr* text, uint16_t flags) {
        calls.push_back(textOf(text) + "/" + std::to_string(flags));
    });
    EXPECT_EQ(runMain(R"(Print #-1, "x"; 1)"), "");
    // The number brings a blank on each side, and no line end is passed on.
    EXPECT_THAT(calls, ElementsAre("x 1 /0"));
}

TEST_F(SystemTest, ErrorAsksTheHostForTextsThatTheEngineLacks) {
    // The routine returns the length of its text, so 0 for 31001 means an empty one. The engine
    // has a text of its own for 6, and that one stands.
    MOXSETERRORTEXTCALLBACK(instance(), [](MOXSTATUS code, char* buffer, int16_t size) {
        return static_cast<int16_t>(code == 31001 ? 0 : std::snprintf(buffer, size, "host %d", code));
    });
    EXPECT_EQ(runMain(R"(Print Error$(31000); "|"; Error$(31001); "|"; Error$(6))"), "host 31000||Overflow\n");
}

TEST_F(SystemTest, ErrorTakesTheResourceRoutinesTextWithItsPlaceholdersEmpty) {
    MOXSETERRORTEXTCALLBACK(instance(), [](MOXSTATUS code, char* buffer, int16_t size) {
        return static_cast<int16_t>(std::snprintf(buffer, size, "host %d", code));
    });
    // The doubled percent signs leave "no %s %d." in the buffer, and the script sees it with both
    // placeholders taken out. For error 6 this routine returns 0, and the text then comes from the
    // host's callback, not from the engine's "Overflow" as in the test above.
    MOXSETRESOURCEROUTINE(instance(), [](HMOX, int16_t number, char* buffer, int16_t size) -> int16_t {
        return static_cast<int16_t>(number == 187 ? std::snprintf(buffer, size, "no %%s %%d.") : 0);
    });
    EXPECT_EQ(runMain(R"(Print Error$(-1016); "|"; Error$(6))"), "no  .|host 6\n");
}

}  // namespace
}  // namespace kx::test
