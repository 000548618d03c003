// Definitions, results, dialog functions and the Dlg statements, with commands given by the host.
#include <gmock/gmock.h>

#include "engine/core/modules/opcodes.h"
#include "tests/dialogs/bitmap_files.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/module_assembler.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

// What MOXRUN returns when the thread is halted while its script still runs.
constexpr MOXSTATUS kHalted = -1005;

/// The ids are 11 for the check box, 12 for OK, 13 and 14 for the push buttons.
std::string WithButtons(const std::string& function, const std::string& statements) {
    // An empty `function` leaves `.Events` off the definition, so the box works without a dialog
    // function; any other text must define one named Events. The ButtonGroup takes no id, so the
    // numbers run straight on from OK to the push buttons. `statements` run in Main once `values`
    // exists, and can fill its fields before they show the box.
    return function + "\nSub Main\nBegin Dialog Form 100, 100" + (function.empty() ? "" : ", .Events") + R"(
    CheckBox 0, 0, 50, 10, "Check", .check
    OKButton 0, 20, 40, 14, .ok
    ButtonGroup .pressed
    PushButton 0, 40, 40, 14, "One"
    PushButton 0, 60, 40, 14, "Two"
    CancelButton 0, 80, 40, 14
End Dialog
Dim values As Form
)" + statements +
           "\nEnd Sub\n";
}

std::string Events(const std::string& body) {
    return "Function Events(control As String, action As Integer, value As Long) As Integer\n" + body +
           "\nEnd Function";
}

// The form is 100 by 50. A control may end on its edge, as 60 + 40 = 100 does, but 61 + 40 = 101
// is error 5, and so is a left edge of 32767, where the sum no longer fits 16 bits. Negative
// positions pass. The height of a DropComboBox may reach below the form, as 49 + 80 does, while a
// StaticComboBox that ends at 40 + 11 = 51 is refused.
TEST_F(DialogTest, DefinitionsAreChecked) {
    const std::pair<const char*, const char*> cases[] = {
        {"OKButton 60, 0, 40, 50", ""},
        {"OKButton 61, 0, 40, 14", "error 5\n"},
        {"OKButton 32767, 0, 40, 14", "error 5\n"},
        {"OKButton 0, 0, 0, 14", "error 5\n"},
        {"OKButton -5, -5, 40, 14: DropComboBox 0, 49, 40, 80, \"\", .c", ""},
        {"OKButton 0, 0, 40, 14: StaticComboBox 0, 40, 40, 11, \"\", .c", "error 5\n"},
        {"OKButton 0, 0, 40, 14: ListBox 0, 0, 40, 14, grid(), .l", "error 13\n"},
        {"Text 0, 0, 40, 14, \"No button\"", "error 907\n"},
    };
    const auto define = [&](const std::string& controls) {
        const std::string printed =
            runMain("Dim grid(1, 1) As String\nBegin Dialog Form 100, 50\n" + controls + "\nEnd Dialog");
        // Each definition is built under the same module name, so the last one has to go before
        // the next is run.
        MOXUNLOADBYNAME(instance(), kModuleFile);
        return printed;
    };
    for (const auto& [controls, printed] : cases) EXPECT_EQ(define(controls), printed) << controls;

    // 255 controls are the most that a definition takes; the 256th is error 7.
    std::string many;
    for (int count = 0; count < 255; ++count) many += "OKButton 0, 0, 40, 14\n";
    EXPECT_EQ(define(many), "");
    EXPECT_EQ(define(many + "OKButton 0, 0, 40, 14"), "error 7\n");
    // The third parameter is an Integer here where Events declares a Long, and that alone makes
    // the function unfit, with error 906.
    EXPECT_EQ(run(WithButtons("Function Events(a As String, b As Integer, c As Integer) As Integer\nEnd Function", "")),
              "error 906\n");
}

// The wide text box is refused at run time and On Error Resume Next carries on, so the definition
// is completed without it. `Err = 0` clears that refusal, and the 0 printed is the outcome of
// Dialog alone.
TEST_F(DialogTest, FieldsOutsideTheRecordAreRefused) {
    // The group without buttons and the control that is too wide both leave gaps, which are in order.
    const std::string script = InMain(R"(On Error Resume Next
        Begin Dialog Form 100, 100
            OptionGroup .unused
            TextBox 0, 0, 500, 10, .refused
            TextBox 0, 0, 50, 10, .first
            CheckBox 0, 20, 50, 10, "", .second
            OKButton 0, 40, 40, 14
        End Dialog
        Dim values As Form
        Err = 0: Dialog values: Print Err)");
    ASSERT_EQ(start(script), kSuspended);
    EXPECT_EQ(command(MOX_ID_DEFAULT_BUTTON), 0);
    EXPECT_EQ(output, " 0 \n");

    // The check box's offset is pushed by the one PUSHI_18.
    const auto bytesOf = [](Op push) {
        // The push is looked for together with the opcode that follows it, as a single byte could
        // match at an earlier place in the module.
        const Op code[] = {push, Op::PUSH_CONTEXT};
        return std::string{reinterpret_cast<const char*>(code), sizeof code};
    };
    const std::string module = folder.read(kModuleFile);
    const size_t place = module.find(bytesOf(Op::PUSHI_18));
    ASSERT_NE(place, module.npos);
    for (const Op push : {Op::PUSHI_10, Op::PUSHI_17, Op::PUSHI_19}) {
        // The loaded module has to go first, or the run would not take up the changed file. Each
        // round starts again from the untouched `module`, so one offset differs at a time.
        MOXUNLOADBYNAME(instance(), kModuleFile);
        const std::string changed = std::string{module}.replace(place, bytesOf(push).size(), bytesOf(push));
        folder.write(kModuleFile, ModuleAssembler::Resealed(changed));
        output.clear();
        // The run itself succeeds, since the script resumes after the error; the refusal shows in
        // the Err that it prints.
        ASSERT_EQ(MOXRUN(thread(), kModuleFile, nullptr), 0);
        EXPECT_EQ(output, " 910 \n");
    }
}

// The script's four controls make four items, as the OptionGroup adds none. The two option buttons
// have equal places and differ in their styles by 0x30000, which the first of the group has and
// the second lacks.
TEST_F(DialogTest, TheHostGetsTheTemplate) {
    std::string seen;
    onTemplate = [&](std::string& bytes) { seen = bytes; };
    ASSERT_EQ(start(InMain(R"(
    Begin Dialog Form 5, 6, 100, 50, "T"
        OptionGroup .one
        OptionButton 1, 2, 3, 4, "A"
        OptionButton 1, 2, 3, 4, "B"
        Picture 1, 2, 3, 4, "none", 0
        CancelButton 1, 2, 3, 4
    End Dialog
    Dim values As Form
    Dialog values)")),
              kSuspended);
    const auto item = [](int id, uint32_t style, const std::string& rest) {
        return "\1\0\2\0\3\0\4\0"s + LittleEndian(id, 2) + LittleEndian(style, 4) + rest + "\0\0"s;
    };
    // The literals are split where an escape would swallow what follows: "\x80A" would be read as
    // one hexadecimal escape, and "\0" before "00000002" as the octal "\000". The suffix s keeps
    // the zero bytes inside the strings.
    EXPECT_EQ(seen, LittleEndian(0x84C800C0, 4) + "\4\0\0\0\0\x64\0\x32\0\0\0T\0\x08\0Helv\0"s +
                        item(11, 0x50030009, "\x80"s + "A") + item(12, 0x50000009, "\x80"s + "B") +
                        item(13, 0x50000000, "MoxClassBitmap\0"s + "00000002") +
                        item(2, 0x50030001, "\x80"s + "Cancel"));

    // The name of a group stands for its first option button, here 11. Case matters: "ONE" finds
    // nothing and gives -1.
    int32_t id = 0;
    MOXDLGGETCONTROLID(nullptr, windows.back(), "one", &id);
    EXPECT_EQ(id, 11);
    MOXDLGGETCONTROLID(nullptr, windows.back(), "ONE", &id);
    EXPECT_EQ(id, -1);
    intptr_t value = 0;
    MOXSETDIALOGLONG(windows.back(), 77);
    MOXGETDIALOGLONG(windows.back(), &value);
    EXPECT_EQ(value, 77);
    MOX_HCONTEXT context = nullptr;
    HMOXTHREAD owner = nullptr;
    ASSERT_EQ(MOXGETDLGCONTEXT(windows.back(), &context), 0);
    MOXCONTEXT(context, MOX_CONTEXT_THREAD, &owner);
    EXPECT_EQ(owner, thread());
    // The context lasts as long as its dialog. Halting the thread ends the dialog, and the same
    // window then has no context to give.
    MOXTHREADHALT(thread());
    EXPECT_EQ(MOXGETDLGCONTEXT(windows.back(), &context), 1);

    char face[5];
    int16_t size = 0;
    // "Helv" needs five bytes with its terminator. A buffer of four is refused, but the size is
    // filled in all the same.
    EXPECT_EQ(MOXGETDIALOGFONT(instance(), &size, face, 4), -1090);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(MOXGETDIALOGFONT(instance(), &size, face, 5), 0);
    EXPECT_STREQ(face, "Helv");
}

// Printed are the result, the group's field and the check box. OK gives -1 and Cancel 0, and both
// leave `pressed` at the 2 that it was given; "One" gives 1 and sets the field to 0, counting from
// zero. With MOX_INSTANCE_NUMBER_ALL_BUTTONS, OK takes part in the numbering: it sets the field to
// 0, and "One" then sets it to 1.
TEST_F(DialogTest, ButtonsGiveTheirResultsWithAndWithoutAFunction) {
    const struct {
        uint16_t id;
        uint32_t flags;
        const char* printed;
    } cases[] = {
        {12, 0, "-1|2|-1\n"},
        {13, 0, "1|0|-1\n"},
        {MOX_ID_DEFAULT_BUTTON, 0, "2|1|-1\n"},
        {MOX_ID_CANCEL, 0, "0|2|-1\n"},
        {12, MOX_INSTANCE_NUMBER_ALL_BUTTONS, "-1|0|-1\n"},
        {13, MOX_INSTANCE_NUMBER_ALL_BUTTONS, "1|1|-1\n"},
    };
    const std::string show =
        R"(values.check = -1: values.pressed = 2: r = Dialog(values): Print r & "|" & values.pressed & "|" & values.check)";
    // The function has untyped parameters and gives its result as the string "0", which must count
    // as zero and let the box close just as having no function does.
    for (const std::string& function : {""s, "Function Events(a, b, c)\nEvents = \"0\"\nEnd Function"s}) {
        for (const auto& each : cases) {
            ASSERT_EQ(start(WithButtons(function, show), each.flags), kSuspended);
            EXPECT_EQ(command(each.id), 0);
            EXPECT_EQ(output, each.printed) << &each - cases << function;
            EXPECT_EQ(shownWindows(), 0);
        }
    }
}

// Both clicks are waiting when the thread goes on. The function sees that of 14 first and gives 0,
// which closes the box with the result 2, so the click on 13 does not reach it.
TEST_F(DialogTest, ActionsBehindTheClosingOneAreDropped) {
    ASSERT_EQ(start(WithButtons(Events("If action = 2 Then Print control; value"), "Print Dialog(values)")),
              kSuspended);
    USERDLG(windows.back(), MOX_DIALOG_COMMAND, 14, 0);
    EXPECT_EQ(command(13), 0);
    EXPECT_EQ(output, "Two 14 \n 2 \n");
}

// The value counts the idle calls from 0. Events is true for 0 and 1 and false for 2, and that
// zero stops the calls, however many of the 50 turns are left.
TEST_F(DialogTest, IdleCallsCountUntilOneGivesZero) {
    ASSERT_EQ(
        start(WithButtons(Events("If action = 5 Then Print control; value: Events = value < 2"), "Dialog values")),
        kSuspended);
    for (int turns = 0; turns < 50; ++turns) resume();
    EXPECT_EQ(output, " 0 \n 1 \n 2 \n");
}

TEST_F(DialogTest, DlgStatementsWork) {
    folder.write("square.bmp", RedSquareFile());
    // Show adds a value to the current line, or "E" and the number when Err is set, and Flush
    // prints the line. A call that is expected to fail is first assigned to `x`, or followed by
    // Show "": under On Error Resume Next, a failing argument would skip Show itself and the error
    // would go unrecorded. All of it happens in the function's first call, which DlgEnd 7 ends.
    const std::string script = R"(
Dim shown
Sub Flush(subject)
    Print subject & shown
    shown = ""
End Sub
Sub Show(value)
    If Err Then shown = shown & " E" & Err Else shown = shown & " " & value
    Err = 0
End Sub
Function Events(control As String, action As Integer, value As Long) As Integer
    Dim grown() As String, small(1) As String, grid(1, 1) As String
    On Error Resume Next
    Show control: Show DlgControlID("size"): Show DlgControlID("Large"): Show DlgControlID("list")
    x = DlgControlID("List"): Show x
    x = DlgControlID(99): Show x
    x = DlgControlID("buttons"): Show x
    Flush "names"
    Show DlgText$(0): DlgText 0, "New": Show DlgText$(0): Show DlgText$("entry"): Show DlgText$("ok")
    DlgText "list", "TH": Show DlgText$("list") & DlgValue("list")
    DlgText "combo", "typed": Show DlgText$("combo")
    DlgText "size", "x": Show ""
    Flush "texts"
    Show DlgValue("size"): Show DlgValue("drop")
    DlgValue "size", 2: Show "": Show DlgValue("size")
    DlgFocus "size": Show ""
    DlgValue "size", 0: DlgValue "check", -1: Show DlgValue("check")
    DlgValue "check", 2: Show ""
    DlgValue "drop", 4: Show ""
    DlgValue "drop", 3: Show DlgText$("drop")
    DlgValue "static", 1: Show DlgText$("static")
    DlgValue "entry", 1: Show ""
    Flush "values"
    Show DlgFocus$(): DlgFocus "size": Show DlgFocus$()
    DlgEnable "size", 0: Show DlgEnable("Large"): DlgEnable "size": Show DlgEnable("size")
    Show DlgVisible("check"): DlgVisible "check": Show DlgVisible("check")
    DlgFocus "check": Show ""
    DlgVisible "check", 1: DlgFocus "check": Show DlgFocus$()
    Flush "states"
    ReDim grown(1 To 1)
    Show DlgListBoxArray("list"): Show DlgListBoxArray("list", grown()) & LBound(grown) & UBound(grown) & grown(3) & grown(4)
    x = DlgListBoxArray("list", small()): Show x
    DlgListBoxArray "list", grid(): Show ""
    small(1) = "last": DlgListBoxArray "list", small(): DlgValue "list", 1: Show DlgText$("list")
    Erase grown: DlgListBoxArray "combo", grown(): Show DlgListBoxArray("combo", grown())
    x = DlgListBoxArray("check"): Show x
    Flush "lists"
    DlgSetPicture "view", "square.bmp", 16: Show "set"
    DlgSetPicture "view", "none.bmp", 0: Show "missing"
    DlgSetPicture "view", "none.bmp", 16: Show ""
    DlgSetPicture "view", "", 19: Show ""
    DlgSetPicture "check", "square.bmp", 0: Show ""
    Flush "pictures"
    DlgEnd 7
    Print "not reached"
End Function
Sub Main
    entries$ = "one" + Chr$(9) + "two" + Chr$(13) + Chr$(10) + "three"
    Begin Dialog Form 200, 200, .Events
        Text 0, 0, 50, 10, "Old"
        OptionGroup .size
        OptionButton 0, 10, 50, 10, "Small"
        OptionButton 0, 20, 50, 10, "Large"
        TextBox 0, 30, 50, 12, .entry
        CheckBox 0, 50, 50, 10, "Check", .check
        ListBox 0, 60, 50, 30, entries$, .list
        DropListBox 60, 0, 50, 40, entries$, .drop
        DropComboBox 60, 20, 50, 40, entries$, .combo
        StaticComboBox 60, 40, 50, 40, entries$, .static
        Picture 120, 0, 50, 50, "none.bmp", 0, .view
        ButtonGroup .buttons
        OKButton 0, 180, 40, 14, .ok
    End Dialog
    Dim values As Form
    values.size = 1: values.entry = "start": values.drop = 5
    Print Dialog(values); values.size; values.check; values.list; values.drop; values.entry; "|"; values.static
    DlgEnd 1
End Sub)";
    // In scripts the OptionGroup takes a number, so "size" is 1, "Large" 3 and "list" 6. The list
    // has four entries, since Chr$(13) and Chr$(10) each end one and leave an empty entry before
    // "three", at index 3. A refused DlgValue "size", 2 leaves no option chosen: the value reads
    // -1 and the group cannot take the focus until 0 is set. The " 7 " line shows that changes
    // made by Dlg statements reach the record, and the last error comes from DlgEnd with no dialog
    // open.
    EXPECT_EQ(run(script),
              "names Old 1 3 6 E140 E140 E141\n"
              "texts Old New start OK three3 typed E141\n"
              "values 1 -1 E9 -1 E144 -1 E5 E5 three two E141\n"
              "states Old Small 0 -1 -1 0 E144 check\n"
              "lists 4 414three E9 E5 last 0 E141\n"
              "pictures set missing E171 E171 E141\n"
              " 7  0 -1  1  3 start|two\n"
              "error 163\n");
}

// Controls are addressed by number here, 0 and 1. Text that is typed over an entry makes the value
// -1, and choosing entry 1 again brings back both the index and the text "b".
TEST_F(DialogTest, AComboBoxThatIsTypedOverHasNoChosenEntry) {
    const std::string function = Events(R"(
        For box = 0 To 1
            DlgValue box, 1: DlgText box, "other": Print DlgValue(box)
            DlgValue box, 1: Print DlgValue(box); DlgText(box)
        Next
        DlgEnd 0
)");
    EXPECT_EQ(run(function + "\n" + InMain(R"(Begin Dialog Form 100, 100, .Events
        DropComboBox 0, 0, 40, 40, "a" + Chr$(9) + "b", .dropped
        StaticComboBox 50, 0, 40, 40, "a" + Chr$(9) + "b", .listed
        OKButton 0, 80, 40, 14
        End Dialog
        Dim values As Form
        Dialog values)")),
              "-1 \n 1 b\n-1 \n 1 b\n");
}

// With 16 as its last argument, a missing picture is error 171 when the box is to open. With 0, as
// in the definition of DlgStatementsWork, the box opens without it.
TEST_F(DialogTest, APictureThatMustExistKeepsItsDialogFromOpening) {
    EXPECT_EQ(runMain("Begin Dialog Form 50, 50\nPicture 0, 0, 9, 9, \"none\", 16\nOKButton 0, 0, 9, 9\nEnd "
                      "Dialog\nDim d As Form\nDialog d"),
              "error 171\n");
}

// Each dialog's first call runs Main again, which opens the next one. After 46 calls one more
// dialog is refused with error 170. On the way back each DlgEnd 1 closes its dialog without an
// error, so one line is printed.
TEST_F(DialogTest, DialogsNestUpToTheLimit) {
    EXPECT_EQ(run(R"(
Dim depth
Declare Function Events(control As String, action As Integer, value As Long) As Integer
Sub Main
    Begin Dialog Form 50, 50, .Events
        OKButton 0, 0, 40, 14
    End Dialog
    Dim values As Form
    On Error Resume Next
    Dialog values
    If Err Then Print Err; depth
End Sub
Function Events(control As String, action As Integer, value As Long) As Integer
    depth = depth + 1
    Main
    DlgEnd 1
End Function)"),
              " 170  46 \n");
}

// The host sees the error as the status of its own command. Resuming at the next statement prints
// "on", and the function then ends with 0, so the dialog closes with the -1 of OK.
TEST_F(DialogTest, AnErrorInTheFunctionReachesTheHostWhichMayGoOn) {
    ASSERT_EQ(start(WithButtons(Events("If action = 2 Then\nError 11\nPrint \"on\"\nEnd If"), "Print Dialog(values)")),
              kSuspended);
    EXPECT_EQ(command(12), MOX_UNTRAPPED);
    ErrorInfo error{};
    MOXGETERRORINFO(thread(), &error, sizeof error);
    EXPECT_EQ(error.code, 11);
    EXPECT_EQ(error.line, 3);
    EXPECT_EQ(MOXRESUMETHREAD(thread(), MOX_RESUME_NEXT), 0);
    EXPECT_EQ(output, "on\n-1 \n");
}

// Events is true when the answer is 7, which is No, and a true result keeps the dialog open. That
// is why one window is left after the box is answered.
TEST_F(DialogTest, ABoxInTheFunctionSuspendsBothThreadsAndGoesWithThem) {
    const std::string script =
        WithButtons(Events("If action = 2 Then Events = MsgBox(\"Sure?\", 4) = 7"), "Dialog values");
    ASSERT_EQ(start(script), kSuspended);
    EXPECT_EQ(command(12), kSuspended);
    EXPECT_EQ(shownWindows(), 2);
    EXPECT_EQ(command(13), kSuspended);
    EXPECT_EQ(shownWindows(), 1);
    // The list still ends with the box that has closed; without this the next command would go to
    // it and not to the dialog.
    windows.pop_back();
    EXPECT_EQ(command(12), kSuspended);
    EXPECT_EQ(MOXTHREADHALT(thread()), 0);
    EXPECT_EQ(shownWindows(), 0);

    // The fixture's MOXTERMINATE must cope with the same.
    ASSERT_EQ(start(script), kSuspended);
    EXPECT_EQ(command(12), kSuspended);
}

// Print in the function calls the host, which halts the thread. The endless loop behind it proves
// that the halt takes effect inside the call, and On Error Resume Next must not catch it.
TEST_F(DialogTest, AHaltDuringACallEndsTheDialog) {
    // Static, because a lambda that is passed as a plain function pointer cannot capture.
    static HMOXTHREAD owner;
    owner = thread();
    MOXSETUSERIOCALLBACK(instance(), [](const StringDescr*, StringDescr*) { return MOXTHREADHALT(owner); });
    ASSERT_EQ(compile(WithButtons(Events("Print\nDo: Loop"), "On Error Resume Next\nDialog values")).summary(), "");
    EXPECT_EQ(MOXRUN(thread(), kModuleFile, nullptr), kHalted);
}

// The callback decides how each call is served: idle calls are answered with 0, the first call and
// the third run the script's function on a second thread, and the second call suspends the run.
// Resuming makes the same call again, hence "ok 2 1" twice.
TEST_F(DialogTest, TheHostStandsInForTheFunction) {
    static std::vector<std::string> calls;
    static HMOXTHREAD server;
    calls.clear();
    ASSERT_EQ(MOXCREATETHREAD(instance(), &server), 0);
    MOXSETDLGFUNCCALLBACK(instance(),
                          [](MOX_HCONTEXT context, const char* name, int16_t action, int32_t value, int16_t* result,
                             HMOXMODULE module, int16_t procedure, void*) -> MOXSTATUS {
                              if (action == MOX_ACTION_IDLE) return 0;
                              calls.push_back(name + " "s + std::to_string(action) + " " + std::to_string(value));
                              if (calls.size() == 2) return kSuspended;
                              // The second thread must be tied to the dialog's context for the
                              // duration of the call, or DlgValue and DlgEnd would have no dialog
                              // to work on. It is released at once afterwards.
                              EXPECT_EQ(MOXINIDLGFUNCTHREAD(context, server), 0);
                              // The place for the result comes first, then the parameters. The
                              // function takes just the action, as the host alone chooses what to
                              // pass.
                              void* const arguments[] = {result, &action};
                              const MOXSTATUS status = MOXCALLPROC(server, module, procedure, arguments);
                              EXPECT_EQ(MOXFINDLGFUNCTHREAD(server), 0);
                              return status;
                          });
    const std::string function =
        "Function Events(action As Integer) As Integer\nDlgValue \"check\", 1\nIf action = 2 Then DlgEnd 9\nEnd "
        "Function";
    ASSERT_EQ(start(WithButtons(function, "Print Dialog(values); values.check")), kSuspended);
    EXPECT_EQ(command(12), kSuspended);
    EXPECT_EQ(resume(), 0);
    EXPECT_THAT(calls, testing::ElementsAre("check 1 0", "ok 2 1", "ok 2 1"));
    EXPECT_EQ(output, " 9  1 \n");
    // The thread was already released by the callback, so releasing it again is an error.
    EXPECT_EQ(MOXFINDLGFUNCTHREAD(server), -1020);
}

}  // namespace
}  // namespace kx::test
