// The message box and the input box, with commands given by the host.
#include "tests/dialogs/dialog_fixture.h"

namespace kx::test {
namespace {

TEST_F(DialogTest, AMessageBoxGivesItsButton) {
    // The text has id 11, or 12 behind an icon, and the buttons follow it.
    const struct {
        // The low part picks the set of buttons; adding 256 or 512 makes the second or third the
        // default, so 257 answers 2 and 514 answers 5. In 36, the 32 adds an icon, which moves the
        // text to 12 and the first button to 13.
        int style;
        // Unused when the dialog is destroyed. Destruction counts as Cancel where the box has that
        // button, so style 3 gives 2, while style 4, Yes and No, raises error 102.
        uint16_t id;
        const char* printed;
        uint16_t message = MOX_DIALOG_COMMAND;
    } cases[] = {
        {0, MOX_ID_DEFAULT_BUTTON, "1"},
        {1, 12, "1"},
        {257, MOX_ID_DEFAULT_BUTTON, "2"},
        {2, 12, "3"},
        {514, MOX_ID_DEFAULT_BUTTON, "5"},
        {3, 13, "7"},
        {36, 13, "6"},
        {5, 12, "4"},
        {5, MOX_ID_CANCEL, "2"},
        {3, 0, "2", MOX_DIALOG_DESTROY},
        {4, 0, "E102", MOX_DIALOG_DESTROY},
    };
    for (const auto& each : cases) {
        const std::string call = "r = MsgBox(\"Text\", " + std::to_string(each.style) + ")";
        ASSERT_EQ(
            start(InMain("On Error Resume Next\n" + call + "\nIf Err Then Print \"E\" & Err Else Print r & \"\"")),
            kSuspended);
        // The command resumes the thread too, and 0 means that the script has run to its end.
        EXPECT_EQ(command(each.id, each.message), 0);
        EXPECT_EQ(output, each.printed + std::string{"\n"}) << each.style;
    }
}

TEST_F(DialogTest, AMessageBoxRefusesStylesThatDoNotExist) {
    EXPECT_EQ(runMain("MsgBox \"\", 6"), "error 5\n");
    EXPECT_EQ(runMain("MsgBox \"\", 80"), "error 5\n");
    EXPECT_EQ(runMain("MsgBox \"\", \"x\""), "error 13\n");
    EXPECT_EQ(runMain("x = MsgBox(Null)"), "error 13\n");
}

TEST_F(DialogTest, TwoThreadsWaitAtOnce) {
    // The default text includes Command$, which is the argument given to each thread, so the
    // output tells whose box was answered.
    ASSERT_EQ(start(InMain("Print InputBox$(\"Prompt\", , \"is \" & Command$)")), kSuspended);
    HMOXTHREAD second = nullptr, third = nullptr;
    MOXCREATETHREAD(instance(), &second);
    MOXCREATETHREAD(instance(), &third);
    EXPECT_EQ(MOXRUN(second, kModuleFile, "second"), kSuspended);
    EXPECT_EQ(MOXRUN(third, kModuleFile, "third"), kSuspended);
    // Resuming without an answer suspends again and must not open a second box: there are still
    // three windows for three threads.
    EXPECT_EQ(resume(), kSuspended);
    EXPECT_EQ(MOXRESUMETHREAD(second, MOX_RESUME_RETRY), kSuspended);
    EXPECT_EQ(shownWindows(), 3);

    EXPECT_EQ(MOXKILLTHREAD(third), 0);
    EXPECT_EQ(shownWindows(), 2);
    // The boxes are in the order of their creation, so this answers the second thread's. The first
    // stays suspended when resumed, as its own box is still open.
    USERDLG(windows[1], MOX_DIALOG_COMMAND, MOX_ID_DEFAULT_BUTTON, 0);
    EXPECT_EQ(resume(), kSuspended);
    EXPECT_EQ(MOXRESUMETHREAD(second, MOX_RESUME_RETRY), 0);
    // Cancel gives an empty string, which prints as the empty line after "is second".
    USERDLG(windows[0], MOX_DIALOG_COMMAND, MOX_ID_CANCEL, 0);
    EXPECT_EQ(resume(), 0);
    EXPECT_EQ(output, "is second\n\n");
    EXPECT_EQ(shownWindows(), 0);
}

TEST_F(DialogTest, WithoutAConsolePrintAndInputUseTheBoxes) {
    std::vector<std::string> templates;
    onTemplate = [&](std::string& bytes) { templates.push_back(bytes); };
    // With the callback gone, Input and Print have nowhere to go but the boxes. The thread is run
    // by hand here, with the flag that lets a wait suspend it.
    MOXSETUSERIOCALLBACK(instance(), nullptr);
    MOXSETINSTANCEFLAGS(instance(), MOX_INSTANCE_SUSPEND_WAITS);
    ASSERT_EQ(compile(InMain("Input \"Your name\", a$\nPrint \"Hello\"; a$")).summary(), "");
    ASSERT_EQ(MOXRUN(thread(), kModuleFile, nullptr), kSuspended);
    // The answer to Input lets the script run on to Print, whose box suspends it again; the second
    // answer ends it.
    EXPECT_EQ(command(MOX_ID_DEFAULT_BUTTON), kSuspended);
    EXPECT_EQ(resume(), kSuspended);
    EXPECT_EQ(command(MOX_ID_DEFAULT_BUTTON), 0);
    ASSERT_EQ(templates.size(), 2u);
    EXPECT_NE(templates[0].find("Your name"), std::string::npos);
    EXPECT_NE(templates[1].find("Hello"), std::string::npos);
}

// A box's title and text are cut at a whole character of the script's encoding where they outgrow the box: 79 and
// 1,024 bytes.
TEST_F(DialogTest, AMessageBoxCutsItsTitleAndTextAtAWholeCharacter) {
    const std::string euro = "\xE2\x82\xAC";
    std::string seen;
    onTemplate = [&](std::string& bytes) { seen = bytes; };
    const auto repeated = [](const std::string& text, int count) {
        std::string all;
        for (int i = 0; i < count; ++i) all += text;
        return all;
    };
    // The euro sign takes 3 bytes, so 26 of them (78 bytes) fit into 79 and 341 (1,023 bytes) into
    // 1,024; one more would be cut in two. The byte 80 alone is a character of a one-byte script
    // and fills both limits exactly.
    const struct {
        std::string character;
        size_t titleKept;
        size_t textKept;
    } cases[] = {{euro, 26, 341}, {"\x80", 79, 1024}};
    for (const auto& each : cases) {
        const std::string script = "Dim t As String, i As Integer\nFor i = 1 To 1100: t = t & \"" + each.character +
                                   "\": Next\nx = MsgBox(t, 0, Left$(t, 90))";
        ASSERT_EQ(start(InMain(script)), kSuspended);
        EXPECT_EQ(command(MOX_ID_DEFAULT_BUTTON), 0);
        // The zero bytes on both sides pin the title to exactly this length. The text is checked
        // with its end, and then for not having one character more.
        EXPECT_NE(seen.find('\0' + repeated(each.character, each.titleKept) + '\0'), std::string::npos);
        std::erase(seen, '\n');  // The box breaks a long text into lines.
        EXPECT_NE(seen.find(repeated(each.character, each.textKept) + '\0'), std::string::npos);
        EXPECT_EQ(seen.find(repeated(each.character, each.textKept + 1)), std::string::npos);
    }
}

TEST_F(DialogTest, AHostRoutineShowsTheInputBoxAcrossASuspension) {
    // The plus turns the lambda into a plain function pointer, which the registration needs.
    // Prompt and default are the same string, so "same" comes back when the default button is
    // pressed.
    const auto ask = +[](MOX_HCONTEXT context, const StringDescr* text) {
        return MOXINPUTBOXCTX(context, text, nullptr, text, nullptr, nullptr, 0);
    };
    // The result's type comes first, then those of the two parameters, hence the count of 2 for
    // three entries.
    const MOXTYPE types[] = {MOX_TYPE_STRING, MOX_TYPE_CONTEXT, MOX_TYPE_STRING};
    ASSERT_EQ(MOXREGISTERDLLPROCEX(instance(), MOX_PROC_ADDRESS, "Ask", 2, types, MOX_PROC_ROUTINE(ask), 0), 0);
    ASSERT_EQ(start(InMain("Print Ask(\"same\")")), kSuspended);
    // Resumed once before the answer: the box that the host's routine opened has to outlast this
    // and still give its text to the script.
    EXPECT_EQ(resume(), kSuspended);
    EXPECT_EQ(command(MOX_ID_DEFAULT_BUTTON), 0);
    EXPECT_EQ(output, "same\n");
}

// The calls raise no error: the text is empty, and GetFormat and Clear give 0.
TEST_F(DialogTest, AnInstanceWithoutAnOwnerWindowHasNoClipboard) {
    EXPECT_EQ(runMain("Clipboard.SetText \"a\"\nPrint Clipboard.GetText(); Clipboard.GetFormat(1); Clipboard.Clear()"),
              " 0  0 \n");
}

}  // namespace
}  // namespace kx::test
