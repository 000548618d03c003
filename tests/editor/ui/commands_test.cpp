/*
 * Works the editor through menu commands, key and mouse events and dialogs, then checks the text,
 * selection, printed pages or settings that result. Answers to dialogs and message boxes are laid
 * down with expectDialog and expectMessage before the command that raises them, because they are
 * needed while choose is still under way. Text is compared as the document's own bytes, so a
 * character such as é reads differently in the code page and in UTF-8.
 */
#include <QtTest/qtest_widgets.h>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QListWidget>
#include <QPrinter>
#include <QScrollBar>

#include "tests/editor/ui/editor_fixture.h"
#include "tests/support/program.h"

namespace kx::editor {
namespace {

using testing::HasSubstr;

// The handler captures the strings by copy, because it may be kept until a dialog shows, when
// these parameters are long gone.
auto FillAndConfirm(QString label, QString text, QString button = "OK") {
    return [=](QDialog& dialog) {
        Fill(dialog, label, text);
        Click(dialog, button);
    };
}

TEST_F(EditorTest, KeyboardInputMethodAndClipboard) {
    QTest::keyClicks(&view(), "\tx");
    QTest::keyClick(&view(), Qt::Key_Return);
    // Text still being composed is not part of the document, so "ni" appears in neither comparison
    // below. The tab on the second line comes from Return, which repeats the indent of the line
    // above.
    QInputMethodEvent composing{"ni", {}};
    QApplication::sendEvent(&view(), &composing);
    QInputMethodEvent committing;
    committing.setCommitString("é日");
    // The code page lacks "日": the document becomes UTF-8 if the user agrees, and else takes nothing.
    expectMessage("Convert the script to UTF-8?", "No");
    QApplication::sendEvent(&view(), &committing);
    EXPECT_EQ(edit().text(), "\tx\r\n\t");
    // The refused commit was dropped whole, even the é that the code page has, so the event is
    // sent again.
    expectMessage("lengths count bytes", "Yes");
    QApplication::sendEvent(&view(), &committing);
    EXPECT_EQ(edit().text(), "\tx\r\n\té日");
    EXPECT_EQ(view().inputMethodQuery(Qt::ImCursorRectangle).toRect().top(), edit().layout().font.lineHeight);

    choose(Command::SelectAll);
    choose(Command::Cut);
    EXPECT_EQ(QApplication::clipboard()->text(), "\tx\n\té日");
    // Emptied, the script is still in UTF-8; a new one is in the code page.
    QApplication::clipboard()->setText("€\n");
    choose(Command::Paste);
    EXPECT_EQ(edit().text(), "€\r\n");
    edit().LeditClear();
    choose(Command::Paste);
    EXPECT_EQ(edit().text(), "\x80\r\n");
    // Pasted, a character that the code page lacks makes the document UTF-8, as it does when typed.
    QApplication::clipboard()->setText("é→");
    expectMessage("Convert the script to UTF-8?", "Yes");
    choose(Command::Paste);
    EXPECT_EQ(edit().text(), "€\r\né→");
    // One undo takes back both the paste and the conversion that came with it: € is the single
    // byte 80 again.
    choose(Command::Undo);
    EXPECT_EQ(edit().text(), "\x80\r\n");
}

TEST_F(EditorTest, AScriptKeepsItsEncodingThroughReplaceAndPaste) {
    // Each pair is the same text before and after, first in UTF-8, then in the code page. The
    // literal is broken after \xE9 because a and f are hex digits and would be read as part of the
    // escape.
    const char* cases[][2] = {{"café", "céafè"},
                              {"caf\xE9",
                               "c\xE9"
                               "af\xE8"}};
    for (const auto& [before, after] : cases) {
        edit().load(before);
        expectDialog("Replace", [](QDialog& dialog) {
            Fill(dialog, "Find What:", "é");
            FillAndConfirm("Replace With:", "è", "Replace All")(dialog);
        });
        choose(Command::Replace);
        // Replace All has made cafè; é pasted after the first letter then gives céafè.
        edit().LeditSetSelection({0, 1}, false);
        QApplication::clipboard()->setText("é");
        choose(Command::Paste);
        EXPECT_EQ(edit().text(), after);
    }
    // A replacement that the code page cannot spell makes the document UTF-8 first, if the user agrees; if not, the
    // dialog stays for another replacement.
    edit().load("caf\xE9 \xC9\xBB");
    expectDialog("Replace", [this](QDialog& dialog) {
        Fill(dialog, "Find What:", "f");
        Fill(dialog, "Replace With:", "→");
        expectMessage("Convert the script to UTF-8?", "No");
        Click(dialog, "Replace All");
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(edit().text(), "caf\xE9 \xC9\xBB");
        expectMessage("Convert the script to UTF-8?", "Yes");
        Click(dialog, "Replace All");
    });
    choose(Command::Replace);
    // The bytes C9 BB could form one UTF-8 character, but in this document they are É and », and
    // the conversion must spell each of them out.
    EXPECT_EQ(edit().text(), "ca→é É»");
}

TEST_F(EditorTest, MouseSelectsAndScrollsALongScript) {
    std::string text;
    for (int line = 0; line < 20000; ++line) text += "Print total\n";
    openScript("long.kxs", text);
    const LeditLayout& layout = edit().layout();
    // Turns a row, counted from the first visible line, and a column into a point of the viewport.
    // The 2 puts the point inside the row instead of on its upper edge.
    const auto at = [&](int row, int column) {
        return QPoint(qRound(layout.origin() + column * layout.font.averageWidth), row * layout.font.lineHeight + 2);
    };
    QWidget* viewport = view().viewport();
    view().verticalScrollBar()->setValue(15000);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at(1, 8));
    EXPECT_EQ(edit().LEM_GETSEL(), (LeditRange{{15001, 6}, {15001, 11}}));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, at(2, 1));
    EXPECT_EQ(edit().selectedText(), "total\r\nP");

    QTest::mousePress(viewport, Qt::LeftButton, {}, at(0, 0));
    // This one move below the viewport, with the button held, has to set the view scrolling while
    // the test waits.
    QMouseEvent below{QEvent::MouseMove, QPointF(9, viewport->height() + 99), {}, {}, Qt::LeftButton, {}};
    QApplication::sendEvent(viewport, &below);
    EXPECT_TRUE(await([&] { return view().verticalScrollBar()->value() > 15000; }));
    EXPECT_EQ(edit().LEM_GETSEL().start, (TextPosition{15000, 0}));
}

TEST_F(EditorTest, FindAndReplaceDialogs) {
    edit().replaceSelection("one two\none two\none");
    expectDialog("Find", [](QDialog& dialog) {
        Click(dialog, "Use Pattern Matching");
        Click(dialog, "Wrap Around End of File");
        // The broken pattern raises the message and leaves the dialog open, so the next pattern
        // goes into the same dialog.
        FillAndConfirm("Find What:", "[t", "Find")(dialog);
        FillAndConfirm("Find What:", "o.e", "Find")(dialog);
    });
    expectMessage("Missing ']' in pattern");
    choose(Command::Find);
    choose(Command::FindNext);
    EXPECT_EQ(edit().LEM_GETSEL(), (LeditRange{{1, 0}, {1, 3}}));
    EXPECT_THAT(folder.read("host.ini"), HasSubstr("MatchPattern=1"));

    expectDialog("Replace", [](QDialog& dialog) {
        const auto* history = dialog.findChild<QComboBox*>();
        // The box offers the selected "one" first and the earlier pattern "o.e" next. In the
        // replacement, & stands for the text found, hence <one> below.
        EXPECT_EQ((history->currentText() + ' ' + history->itemText(1)).toStdString(), "one o.e");
        FillAndConfirm("Replace With:", "<&>", "Replace")(dialog);
    });
    // The host's request ends the replacement, which is waiting at its second match.
    expectDialog("Replace Verify", [this](QDialog& dialog) {
        Click(dialog, "Change");
        QTimer::singleShot(0, [this] { tellHost("file?"); });
    });
    choose(Command::Replace);
    EXPECT_EQ(edit().text(), "one two\r\n<one> two\r\none");
    // The answer gives the path and then 1 for unsaved changes. This document has no path, which
    // leaves two spaces.
    EXPECT_TRUE(awaitOutput("file  1"));

    expectDialog("Replace", FillAndConfirm("Find What:", "three", "Replace All"));
    expectMessage("The search item was not found.");
    choose(Command::Replace);
}

TEST_F(EditorTest, EscapeEndsASearchThatWouldTakeForEver) {
    edit().load(std::string(80, 'a'));
    edit().replaceSelection(" ");
    expectDialog("Find", [](QDialog& dialog) {
        Click(dialog, "Use Pattern Matching");
        // Each a can match either branch, so a matcher that backtracks has up to 2 to the 80th
        // ways to try before it knows that no b follows.
        FillAndConfirm("Find What:", "\\(a|a\\)*b", "Find")(dialog);
    });
    QTimer typist;
    // The search runs inside choose, so the keys have to come from a timer that fires meanwhile.
    // Ticks outside the search do nothing.
    typist.callOnTimeout([this] {
        if (!view().finder().isSearching()) return;
        QTest::keyClicks(&view(), "x");
        QTest::keyClick(&view(), Qt::Key_Escape);
    });
    typist.start(1);
    choose(Command::Find);
    EXPECT_EQ(edit().LEM_GETLINELENGTH(0), 81) << "no other key gets through meanwhile";
}

TEST_F(EditorTest, SaveAsWithPasswordAndSummary) {
    edit().replaceSelection("Sub Main\nEnd Sub");
    expectDialog("File Save As", [](QDialog& dialog) {
        Click(dialog, "Options...");
        FillAndConfirm("File name:", "secret", "Save")(dialog);
    });
    // The first OK asks for the password again, gets "other" and leaves this dialog open. The
    // second is confirmed by "wORD", as case does not count.
    expectDialog("Save Options", [](QDialog& dialog) {
        FillAndConfirm("Protection Password:", "Word")(dialog);
        Click(dialog, "OK");
    });
    expectDialog("Confirm Password", FillAndConfirm("Enter password again to confirm:", "other"));
    expectMessage("Password confirmation failed");
    expectDialog("Confirm Password", FillAndConfirm("Enter password again to confirm:", "wORD"));
    expectDialog("Summary Info", FillAndConfirm("Title:", "Plans"));
    choose(Command::Save);

    choose(Command::New);
    expectDialog("Password", FillAndConfirm("Password:", "wrong"));
    expectMessage("Incorrect password");
    EXPECT_FALSE(app->OpenDocumentFile("secret.kxs"));
    expectDialog("File Open", FillAndConfirm("File name:", "secret", "Open"));
    expectDialog("Password", FillAndConfirm("Password:", "word"));
    choose(Command::Open);
    EXPECT_EQ(app->document().summary().text(platform::summary::kTitle), "Plans");
    EXPECT_EQ(app->frame().windowTitle(), "secret.kxs[*] - Varnel Basic Editor");
}

TEST_F(EditorTest, RevertsAndReloadsOnlyWhenTheUserAgrees) {
    openScript("a.kxs", "Sub Main\nEnd Sub");
    choose(Command::Save);
    app->frame().checkFileOnDisk();  // Our own save and compile are no reason to ask.

    edit().replaceSelection("x");
    // A.KXS names the open file in other letter case, so the editor asks whether to revert. No
    // keeps the change and Yes drops it.
    for (const bool reverts : {false, true}) {
        expectMessage("revert", reverts ? "Yes" : "No");
        app->OpenDocumentFile("A.KXS");
        EXPECT_EQ(app->document().isModified(), !reverts);
    }
    // Setting the write time to the clock's zero makes it differ from that of the save, however
    // soon this write follows.
    std::filesystem::last_write_time(folder.write("a.kxs", "changed"), {});
    expectMessage("changed by another", "Yes");
    app->frame().checkFileOnDisk();
    EXPECT_EQ(edit().text(), "changed");
}

TEST_F(EditorTest, OptionsTakeEffectAndComeBackUnderTheHostsName) {
    expectDialog("General Options", [](QDialog& dialog) {
        FillAndConfirm("Tab Stops:", "25")(dialog);
        FillAndConfirm("Tab Stops:", "24")(dialog);
    });
    expectMessage("Invalid tab size");
    choose(Command::GeneralOptions);
    expectDialog("Compiler Options", [](QDialog& d) { Click(d, "Require Variable Declaration"), Click(d, "OK"); });
    choose(Command::CompilerOptions);
    expectDialog("Runtime Options",
                 [](QDialog& d) { Click(d, "Automatically Save Script Before Running"), Click(d, "OK"); });
    choose(Command::RuntimeOptions);
    expectDialog("Font", [](QDialog& dialog) {
        static_cast<QFontDialog&>(dialog).setCurrentFont({"Liberation Mono", 14});
        Click(dialog, "OK");
    });
    choose(Command::Font);
    expectDialog("Color", [](QDialog& dialog) {
        QWidget* background = dialog.findChildren<QWidget*>("kxcolorgrid").last();
        for (const auto key : {Qt::Key_Left, Qt::Key_Down, Qt::Key_Up}) QTest::keyClick(background, key);
        Click(dialog, "OK");
    });
    choose(Command::Color);
    // Cancel has to discard the defaults, or the colour checked after the restart would not be the
    // one chosen above.
    expectDialog("Color", [](QDialog& dialog) { Click(dialog, "Defaults"), Click(dialog, "Cancel"); });
    choose(Command::Color);
    app->frame().setGeometry(30, 40, 700, 400);

    restart();
    EXPECT_EQ(edit().layout().tabSize, 24);
    EXPECT_EQ(view().displayFont().family() + QString::number(view().displayFont().pointSize()), "Liberation Mono14");
    EXPECT_EQ(view().viewport()->grab().toImage().pixel(100, 100), qRgb(0, 0, 128));
    EXPECT_EQ(app->frame().size(), QSize(700, 400));

    // Both options are off by now: an undeclared variable passes the check, and Start asks about
    // saving instead of just doing it.
    edit().replaceSelection("Sub Main\nundeclared = 1\nEnd Sub");
    expectMessage("complete");
    choose(Command::CheckSyntax);
    expectMessage("Changes to Untitled must be saved", "No");
    choose(Command::Start);
}

TEST_F(EditorTest, PrintsWithHeaderFooterAndLineNumbers) {
    std::string text;
    for (int line = 1; line <= 100; ++line) text += "row" + std::to_string(line) + '\n';
    openScript("p.kxs", text);
    // Prints to a PDF and returns its text as one line, each run of white space made a single
    // space. The file is removed so that a later call cannot read old pages. Its bare name works
    // only while the folder is the current directory.
    const auto printed = [&] {
        view().printer().printer().setOutputFileName(QString::fromStdString(folder.path("out.pdf")));
        expectDialog("Print", FillAndConfirm("Footer:", "Sheet &p", "Print"));
        choose(Command::Print);
        const std::string pages = test::RunProgram({"pdftotext", "-layout", "out.pdf", "-"}).output;
        std::filesystem::remove("out.pdf");
        return QString::fromStdString(pages).simplified().toStdString();
    };
    EXPECT_THAT(printed(), testing::AllOf(testing::StartsWith("File: " + folder.path("p.kxs") + " 1 row1 2 row2"),
                                          HasSubstr("Sheet 1 File:"), HasSubstr("100 row100 101 Sheet 2")));
    edit().LEM_SETSEL({{49, 2}, {50, 1}});
    EXPECT_THAT(printed(), testing::EndsWith("p.kxs 1 row50 2 row51 Sheet 1"));
}

}  // namespace
}  // namespace kx::editor
