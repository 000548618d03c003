// The fixture, and the tests that look at the host's own Qt windows.
#include <kx/window.h>

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include "tests/dialogs/bitmap_files.h"
#include "tests/dialogs/dialog_fixture.h"

namespace kx::test {
namespace {

/// A host is not told the length of a template, so it walks through it.
std::string TemplateBytes(const void* dialogTemplate) {
    const char* const start = static_cast<const char*>(dialogTemplate);
    const char* end = start + 15;
    const auto skipText = [&] { end += std::strlen(end) + 1; };
    skipText(), end += 2, skipText();
    for (int count = static_cast<uint8_t>(start[4]); count > 0; --count) {
        end += 14;
        *end == 'M' ? skipText() : void(++end);
        *end == '\xFF' ? void(end += 3) : skipText();
        ++end;
    }
    return {start, end};
}

/// Where a widget paints when it is given `room`: nothing when it paints nothing.
QRect InkOf(QWidget* widget, QSize room) {
    const QSize shown = widget->size();
    widget->resize(room);
    QImage image{room, QImage::Format_ARGB32};
    image.fill(Qt::transparent);
    widget->render(&image, {}, {}, {});
    widget->resize(shown);
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0) ink |= QRect{x, y, 1, 1};
        }
    }
    return ink;
}

QString WithoutWhiteSpace(QString text) {
    return text.remove(QRegularExpression{"\\s"});
}

QWidget* WindowCalled(const char* title) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == title) return window;
    }
    return nullptr;
}

void Press(QWidget* window, int key, const QString& text = {}) {
    QKeyEvent press{QEvent::KeyPress, key, Qt::NoModifier, text};
    QApplication::sendEvent(window->windowHandle(), &press);
}

}  // namespace

DialogTest::DialogTest() {
    static int count = 3;
    static const char* arguments[] = {"host", "-platform", "offscreen", nullptr};
    if (!qApp) new QApplication{count, const_cast<char**>(arguments)};

    windows.clear();
    onTemplate = nullptr;
    MOXSETDLGINDIRECTCALLBACK(
        instance(), [](HMOX host, const void* given, uintptr_t owner, MOXDIALOGPROC procedure, intptr_t parameter) {
            std::string bytes = TemplateBytes(given);
            if (onTemplate) onTemplate(bytes);
            return windows.emplace_back(MOXCREATEDIALOGINDIRECT(host, bytes.data(), owner, procedure, parameter));
        });
}

MOXSTATUS DialogTest::start(std::string_view source, uint32_t moreFlags) {
    output.clear();
    MOXSETUSERIOCALLBACK(instance(), [](const StringDescr* text, StringDescr*) -> MOXSTATUS {
        output.append(MOXDESCRTEXT(text), text->length) += '\n';
        return 0;
    });
    MOXSETINSTANCEFLAGS(instance(), MOX_INSTANCE_SUSPEND_WAITS | moreFlags);
    EXPECT_EQ(compile(source).summary(), "");
    return MOXRUN(thread(), kModuleFile, nullptr);
}

MOXSTATUS DialogTest::command(uint16_t id, uint16_t message) {
    USERDLG(windows.back(), message, id, 0);
    return resume();
}

int DialogTest::shownWindows() {
    const QWidgetList all = QApplication::topLevelWidgets();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [](QWidget* window) { return window->isVisible(); }));
}

TEST_F(DialogTest, ADialogIsCentredOnTheHostsWindowAndKeepsInputFromIt) {
    QLineEdit host;
    host.setGeometry(100, 100, 500, 400);
    host.show();
    const HKXWINDOW owner =
        KXCREATEWINDOW([](HKXWINDOW, uint16_t, uint16_t, intptr_t) -> intptr_t { return 0; }, "", host.winId());
    MOXSETHWNDPARENT(thread(), owner);

    ASSERT_EQ(start(InMain("MsgBox \"<b>a & b</b>\", 0, \"Box\"")), kSuspended);
    QWidget* const box = WindowCalled("Box");
    ASSERT_TRUE(box);
    EXPECT_LT((QRect{box->pos(), box->size()}.center() - host.frameGeometry().center()).manhattanLength(), 3);
    EXPECT_EQ(box->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    Press(&host, Qt::Key_A, "a");
    Press(box, Qt::Key_Escape);
    EXPECT_EQ(resume(), kSuspended);
    Press(box, Qt::Key_Return);
    EXPECT_EQ(resume(), 0);
    Press(&host, Qt::Key_B, "b");
    EXPECT_EQ(host.text().toStdString(), "b");
    KXDESTROYWINDOW(owner);
}

TEST_F(DialogTest, AHostThatRunsNoScriptShowsTheInputBoxAndItsTimersGoOn) {
    MOXSETINSTANCEFLAGS(instance(), MOX_INSTANCE_SUSPEND_WAITS);
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* const box = WindowCalled("Varnel Basic");
        if (!box) return;
        EXPECT_EQ(box->findChild<QLineEdit*>()->echoMode(), QLineEdit::Password);
        box->findChild<QLineEdit*>()->setText(QString::fromUtf8("caf\xC3\xA9"));
        Press(box, Qt::Key_Return);
    });
    user.start(1);
    // What the answer held is freed, unless it is a copy of a text that is free already.
    HMOXTHREAD thread = nullptr;
    ASSERT_EQ(MOXCREATETHREAD(instance(), &thread), 0);
    StringDescr answer = MOXCREATESZDESCR(thread, "freed");
    StringDescr copy = answer;
    MOXFREEDESCR(&copy);
    MOXINPUTBOXB(instance(), &answer, nullptr, nullptr, nullptr, nullptr, nullptr, MOX_INPUTBOX_HIDDEN);
    StringDescr first = MOXCREATESZDESCR(thread, "first"), second = MOXCREATESZDESCR(thread, "other");
    EXPECT_STREQ(MOXDESCRTEXT(&answer), "caf\xC3\xA9");
    EXPECT_STREQ(MOXDESCRTEXT(&first), "first");
    for (StringDescr* each : {&answer, &first, &second}) MOXFREEDESCR(each);
    MOXKILLTHREAD(thread);
}

TEST_F(DialogTest, KeysTypedAheadMeetTheDialogAsItsFunctionLeavesIt) {
    ASSERT_EQ(start(R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    If control = "next" And action = 2 Then DlgFocus "second": Events = 1
End Function
Sub Main
    Begin Dialog Form 100, 60, "Form", .Events
        TextBox 0, 0, 50, 12, .first
        TextBox 0, 20, 50, 12, .second
        PushButton 0, 40, 40, 14, "Next", .next
        OKButton 50, 40, 40, 14
    End Dialog
    Dim values As Form
    Dialog values
    Print values.first; "|"; values.second
End Sub)"),
              kSuspended);
    QWidget* const form = WindowCalled("Form");
    while (!form->isActiveWindow()) resume();
    Press(form, Qt::Key_A, "a");
    Press(form, Qt::Key_Return);
    Press(form, Qt::Key_B, "b");
    EXPECT_EQ(resume(), kSuspended);
    EXPECT_EQ(command(14), 0);
    EXPECT_EQ(output, "a|b\n");
}

TEST_F(DialogTest, TheMouseWakesIdleCallsAndNoDialogOpensWhileTheFocusMoves) {
    ASSERT_EQ(start(R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    On Error Resume Next
    If action = 4 Then MsgBox "": Print "E" & Err
    If action = 5 Then Print value & "": Events = value = 1
End Function
Sub Main
    Begin Dialog Form 100, 60, "Form", .Events
        OKButton 0, 40, 40, 14
        CancelButton 50, 40, 40, 14
    End Dialog
    Dim values As Form
    Dialog values
End Sub)"),
              kSuspended);
    QWidget* const form = WindowCalled("Form");
    while (!form->isActiveWindow() || output.empty()) resume();
    QMouseEvent move{QEvent::MouseMove, QPointF{1, 1}, QPointF{1, 1}, Qt::NoButton, Qt::NoButton, Qt::NoModifier};
    QApplication::sendEvent(form->windowHandle(), &move);
    for (int turns = 0; turns < 10; ++turns) resume();
    Press(form, Qt::Key_Tab);
    resume();
    EXPECT_EQ(output, "0\n1\n2\nE161\n");
}

TEST_F(DialogTest, AHostReloadsAPictureAndReportsTheFocus) {
    folder.write("square.bmp", RedSquareFile());
    ASSERT_EQ(start(R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    If action = 4 Then Print control
End Function
Sub Main
    Begin Dialog Form 200, 100, "Form", .Events
        Picture 0, 0, 40, 40, "none", 0
        TextBox 50, 0, 40, 14, .first
        TextBox 50, 20, 40, 14, .other
        OKButton 0, 80, 40, 14
    End Dialog
    Dim values As Form
    Dialog values
End Sub)"),
              kSuspended);
    constexpr uint16_t kPicture = 11, kOtherBox = 13, kMustExist = 16;
    EXPECT_EQ(MOXBITMAPWNDPROC(windows.back(), kPicture, MOX_PICTURE_RELOAD, kMustExist, "square.bmp"), 0);
    EXPECT_EQ(MOXBITMAPWNDPROC(windows.back(), kPicture, MOX_PICTURE_RELOAD, kMustExist, "none"), -1);
    EXPECT_EQ(MOXBITMAPWNDPROC(windows.back(), kOtherBox, MOX_PICTURE_RELOAD, 0, "square.bmp"), -1);
    const QImage picture = WindowCalled("Form")->findChild<QWidget*>()->grab().toImage();
    EXPECT_EQ(picture.pixelColor(picture.rect().center()), Qt::red);

    output.clear();
    DLGMESSAGEHOOK(MOX_HOOK_SET_FOCUS, windows.back(), kOtherBox);
    EXPECT_EQ(command(MOX_ID_DEFAULT_BUTTON), 0);
    EXPECT_EQ(output, "other\n");
}

TEST_F(DialogTest, APictureIsFittedAndADamagedOneIsMissing) {
    folder.write("square.bmp", RedSquareFile());
    folder.write("short.bmp", RedSquareFile().substr(0, 20000));
    ASSERT_EQ(start(InMain(R"(
    Begin Dialog Form 200, 100, "Form"
        Picture 0, 0, 90, 40, "SQUARE.BMP", 16
        Picture 100, 0, 90, 40, "short.bmp", 0
        OKButton 0, 80, 40, 14
    End Dialog
    Dim values As Form
    Dialog values)")),
              kSuspended);
    QList<QImage> pictures;
    for (QWidget* control : WindowCalled("Form")->findChildren<QWidget*>()) {
        control->resize(100, 50);
        pictures.push_back(control->grab().toImage());
    }
    const auto isRed = [&](int x, int y) { return pictures[0].pixelColor(x, y) == Qt::red; };
    EXPECT_TRUE(isRed(25, 0) && isRed(74, 49));
    EXPECT_FALSE(isRed(24, 25) || isRed(75, 25));

    const QRgb background = pictures[1].pixel(3, 3);
    int ink = 0;
    for (int x = 3; x < 97; ++x) ink += pictures[1].pixel(x, 25) != background;
    EXPECT_GT(ink, 20);
    EXPECT_NE(pictures[1].pixel(0, 3), background);
}

TEST_F(DialogTest, APictureIsNamedInItsModulesEncoding) {
    // Chr$(233) names the file by that byte in a UTF-8 script, and by "é" in a Windows-1252 one; the other file of
    // each pair is damaged, and shows no picture.
    for (const auto& [marker, whole, damaged] :
         {std::tuple{"", "\xE9.bmp", "é.bmp"}, std::tuple{"' \xE9\n", "é.bmp", "\xE9.bmp"}}) {
        folder.write(whole, RedSquareFile());
        folder.write(damaged, RedSquareFile().substr(0, 20000));
        ASSERT_EQ(start(std::string{marker} + InMain(R"(
    Begin Dialog Form 200, 100, "Form"
        Picture 0, 0, 90, 40, Chr$(233) & ".bmp", 16
        OKButton 0, 80, 40, 14
    End Dialog
    Dim values As Form
    Dialog values)")),
                  kSuspended)
            << whole;
        QWidget* const picture = WindowCalled("Form")->findChildren<QWidget*>().front();
        picture->resize(100, 50);
        EXPECT_EQ(picture->grab().toImage().pixelColor(50, 25), Qt::red) << whole;
        EXPECT_EQ(command(MOX_ID_DEFAULT_BUTTON), 0);
    }
}

TEST_F(DialogTest, AWindowThatTheHostDeletesCancelsItsDialog) {
    ASSERT_EQ(start(InMain("Print \"[\" & InputBox(\"\", \"Box\", \"default\") & \"]\"")), kSuspended);
    delete WindowCalled("Box");
    EXPECT_EQ(resume(), 0);
    EXPECT_EQ(output, "[]\n");
}

TEST_F(DialogTest, AnEditableComboBoxReportsAChoiceOnlyFromItsList) {
    ASSERT_EQ(start(R"(
Function Events(control As String, action As Integer, value As Long) As Integer
    If action < 5 Then Print action & ":" & control & ":" & value & ":" & DlgValue("combo")
End Function
Sub Main
    Begin Dialog Form 100, 80, "Form", .Events
        DropComboBox 0, 0, 60, 40, "one" + Chr$(9) + "two", .combo
        TextBox 0, 50, 60, 12, .other
        OKButton 70, 50, 20, 14
    End Dialog
    Dim values As Form
    Dialog values
    Print values.combo
End Sub)"),
              kSuspended);
    QWidget* const form = WindowCalled("Form");
    while (!form->isActiveWindow() || output.empty()) resume();
    const std::pair<std::vector<std::pair<int, QString>>, const char*> steps[] = {
        {{{Qt::Key_Tab, ""}}, "4:other:0:-1\n"},
        {{{Qt::Key_Backtab, ""}, {Qt::Key_T, "t"}, {Qt::Key_W, "w"}, {Qt::Key_O, "o"}, {Qt::Key_Tab, ""}},
         "4:combo:1:-1\n3:combo:3:-1\n4:other:0:-1\n"},
        {{{Qt::Key_Backtab, ""}, {Qt::Key_Down, ""}, {Qt::Key_Tab, ""}},
         "4:combo:1:-1\n2:combo:0:0\n3:combo:3:0\n4:other:0:0\n"},
        {{{Qt::Key_Backtab, ""}, {Qt::Key_O, "o"}, {Qt::Key_N, "n"}, {Qt::Key_E, "e"}, {Qt::Key_Tab, ""}},
         "4:combo:1:0\n4:other:0:0\n"},
        {{{Qt::Key_Backtab, ""}, {Qt::Key_T, "t"}, {Qt::Key_W, "w"}, {Qt::Key_O, "o"}, {Qt::Key_Tab, ""}},
         "4:combo:1:0\n3:combo:3:-1\n4:other:0:-1\n"},
    };
    for (const auto& [keys, reports] : steps) {
        output.clear();
        for (const auto& [key, text] : keys) {
            Press(form, key, text);
            for (int turns = 0; turns < 3; ++turns) resume();
        }
        EXPECT_EQ(output, reports);
    }
    output.clear();
    EXPECT_EQ(command(MOX_ID_DEFAULT_BUTTON), 0);
    EXPECT_EQ(output, "2:OK:1:-1\ntwo\n");
}

TEST_F(DialogTest, AMessageBoxShowsItsTitleWholeAndStaysOnTheScreen) {
    const std::pair<const char*, const char*> cases[] = {
        {"\"Hi\"", "Varnel Basic"},
        {"\"Who?\"", "No name"},
        {"String$(2000, \"w\")", "Long"},
        {"String$(300, \"w\") & \" \" & String$(300, \"i\") & Chr$(10) & \"end\"", "Wide"},
        {"String$(1000, Chr$(10))", "Tall"},
    };
    QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    titleFont.setBold(true);
    const QFontMetrics titleMetrics{titleFont};
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& [prompt, title] : cases) {
        ASSERT_EQ(start(InMain(std::string{"MsgBox "} + prompt + ", 0, \"" + title + "\"")), kSuspended);
        QWidget* const box = WindowCalled(title);
        ASSERT_TRUE(box) << title;
        EXPECT_GE(box->width(), titleMetrics.horizontalAdvance(title) + 4 * titleMetrics.height()) << title;
        EXPECT_TRUE(screen.contains(box->geometry())) << title;
        EXPECT_TRUE(box->rect().contains(box->findChild<QPushButton*>()->geometry())) << title;
        // All of it is shown, unless there are more lines than the screen has room for.
        const auto* label = box->findChild<QLabel*>();
        const QRect text = label->fontMetrics().boundingRect(label->rect(), Qt::TextWrapAnywhere, label->text());
        if (std::string_view{title} != "Tall") {
            EXPECT_LE(text.height(), label->height()) << title;
        }
        Press(box, Qt::Key_Return);
        EXPECT_EQ(resume(), 0) << title;
    }
}

// Given more room than it has, a message's label still paints only inside it: it breaks no line that was measured
// whole, and so needs no line more than the box has. All of the text is there.
TEST_F(DialogTest, AMessageBoxLabelShowsTheLinesThatWereMeasured) {
    const std::string sentence =
        "A re-entrant, thread-safe, well-tested and long-lived routine is a joy to call; "
        "a half-baked, ill-fitting and short-sighted one is not. ";
    std::string hyphens;
    for (int i = 0; i < 64; ++i) hyphens += "extraordinarily-";
    const std::tuple<const char*, std::string, std::string> cases[] = {
        {"Hyphens", "For i = 1 To 64: s = s & \"extraordinarily-\": Next", hyphens},
        {"Sentences", "s = \"" + sentence + sentence + sentence + "\"", sentence + sentence + sentence},
        {"Slashes", "s = \"either/or and/or\" & Chr$(9) & \"in/out \" & String$(300, \"/\")",
         "either/or and/or\tin/out " + std::string(300, '/')},
    };
    for (const auto& [title, setup, prompt] : cases) {
        ASSERT_EQ(start(InMain("Dim s As String, i As Integer\n" + setup + "\nMsgBox s, 0, \"" + title + "\"")),
                  kSuspended)
            << title;
        QWidget* const box = WindowCalled(title);
        ASSERT_TRUE(box) << title;
        auto* const label = box->findChild<QLabel*>();
        EXPECT_EQ(WithoutWhiteSpace(label->text()), WithoutWhiteSpace(QString::fromStdString(prompt))) << title;
        // Taller, it could show lines that it broke itself; wider, lines that it would otherwise have cut off.
        const QRect taller = InkOf(label, label->size() + QSize{0, 10 * label->fontMetrics().lineSpacing()});
        const QRect wider = InkOf(label, label->size() + QSize{200, 0});
        EXPECT_FALSE(taller.isEmpty()) << title;
        EXPECT_LT(taller.bottom(), label->height()) << title;
        EXPECT_LT(wider.right(), label->width()) << title;
        Press(box, Qt::Key_Return);
        EXPECT_EQ(resume(), 0) << title;
    }
}

}  // namespace kx::test
