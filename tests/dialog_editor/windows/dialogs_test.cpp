// The property dialogs, and the one that shows the errors of a pasted text.
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>

#include "platform/desktop/shell/help.h"
#include "tests/dialog_editor/windows/editor_fixture.h"
#include "tests/support/scratch_folder.h"

namespace kx::dialog_editor {
namespace {

// The label's text has to match exactly, its & included, as in "&Name:"; the field is then the
// label's buddy, the widget that the label's shortcut focuses. A buddy of another type than Widget
// throws std::bad_cast, and a label that the dialog lacks throws std::out_of_range with the label
// as its message.
template <class Widget = QLineEdit>
Widget& Field(QDialog& dialog, const QString& label) {
    for (QLabel* each : dialog.findChildren<QLabel*>()) {
        if (each->text() == label) return dynamic_cast<Widget&>(*each->buddy());
    }
    throw std::out_of_range{label.toStdString()};
}

// Part of the text is enough, so "Error if" finds a button with a longer caption. Of several that
// match, the first one from findChildren is taken, so the part has to be distinct within the
// dialog.
QAbstractButton& Button(QDialog& dialog, const QString& textPart) {
    for (QAbstractButton* each : dialog.findChildren<QAbstractButton*>()) {
        if (each->text().contains(textPart)) return *each;
    }
    throw std::out_of_range{textPart.toStdString()};
}

// Typing sends key events, which a QLineEdit reports as edits by the user; setText would not emit
// textEdited. The field is cleared first, as typing alone would insert into the text that is
// there.
void Retype(QDialog& dialog, const QString& label, const QString& text) {
    Field(dialog, label).clear();
    QTest::keyClicks(&Field(dialog, label), text);
}

class Properties : public EditorTest {
protected:
    /// Edits the selected object, ends with OK and gives its statement, without the position.
    std::string edit(const QString& title, const std::function<void(QDialog&)>& change) {
        // Queued before the command is given: the dialog is modal, so give returns once it has
        // closed, and this lambda runs in between, from the fixture's timer.
        inDialog(title, [&](QDialog& dialog) {
            change(dialog);
            Button(dialog, "OK").click();
        });
        // Cleared so that the expectation below shows that this OK marked the document. A dialog
        // that is cancelled or refused cannot go through here; such tests call inDialog
        // themselves.
        document().modified = false;
        give(Command::Properties);
        EXPECT_TRUE(document().modified);
        std::string statement;
        document().onlySelected()->WriteStatement(statement);
        // The position depends on where the editor puts a control, so it is cut out: "Text 10, 10,
        // 20, 8, "Name:", .label1" becomes "Text "Name:", .label1".
        return QString::fromStdString(statement).remove(QRegularExpression{R"( \d+, \d+, \d+, \d+,)"}).toStdString();
    }

    test::ScratchFolder folder;
};

TEST_F(Properties, OfCaptionedControls) {
    for (const auto& [command, title] : {std::pair{Command::Label, "Label Properties"},
                                         {Command::GroupBox, "Group Box Properties"},
                                         {Command::CheckBox, "Check Box Properties"}}) {
        // The command has to leave the new control as the only selected one, since edit opens its
        // properties and writes the statement of onlySelected().
        give(command);
        const std::string statement = edit(title, [](QDialog& dialog) {
            Retype(dialog, "C&aption:", "a & b");
            // 41 characters are typed and the statement is expected to end with 40 of them, the
            // longest name that the dialog lets through.
            Retype(dialog, "&Name:", QString(41, 'n'));
            // Marked as an expression, the caption is written bare, as a & b, without the quotes
            // of a literal one.
            Button(dialog, "&Expression").click();
        });
        EXPECT_THAT(statement, testing::EndsWith(" a & b, ." + std::string(40, 'n')));
    }
    // The value of an expression is not known while designing, so the view shows this placeholder.
    EXPECT_EQ(view().findChild<QCheckBox*>()->text(), "<Expression>");
}

TEST_F(Properties, OpenReadyForTypingOverTheFirstField) {
    give(Command::Label);
    // The keys go to whichever widget has the focus when the dialog opens. The result holds
    // nothing but "Name:", so the caption that the new label came with was selected and got
    // replaced.
    EXPECT_EQ(edit("Label Properties", [](QDialog& dialog) { QTest::keyClicks(dialog.focusWidget(), "Name:"); }),
              "Text \"Name:\", .label1");
}

TEST_F(Properties, OpenOnADoubleClickAndCancelChangesNothing) {
    const std::string before = WholeText(document());
    // No button is clicked here, so the fixture rejects the dialog when the lambda returns, which
    // is the cancel that this test is about.
    inDialog("Push Button Properties", [](QDialog& dialog) { Retype(dialog, "&Name:", "other"); });
    QTest::mouseDClick(frame->windowHandle(), Qt::LeftButton, {}, inWindow(middleOf("okButton")));
    EXPECT_EQ(WholeText(document()), before);
}

TEST_F(Properties, OfTheDialogBoxAndATextBox) {
    // No control has been added or clicked yet, so the command opens the properties of the dialog
    // box itself. The statement that edit returns is ignored in favour of the whole text.
    edit("Dialog Properties", [](QDialog& dialog) {
        Field(dialog, "C&aption:").setText("Café");
        Retype(dialog, "&Name:", "Menu");
        Retype(dialog, "&Function:", "Events");
        Retype(dialog, "&Button Group:", "pressed");
    });
    EXPECT_THAT(WholeText(document()), testing::ContainsRegex("^\tBegin Dialog Menu [0-9, ]+, .Events\r\n"));
    // The document holds one byte a character: é is E9 here, not the two bytes it has in UTF-8.
    EXPECT_EQ(document().dialog()->caption.Text(), "Caf\xE9");
    EXPECT_EQ(document().dialog()->buttonGroup, "pressed");
    give(Command::TextBox);
    EXPECT_EQ(edit("Text Box Properties", [](QDialog& dialog) { Button(dialog, "&Password").click(); }),
              "TextBox NoEcho .textBox1");
}

TEST_F(Properties, OfAPushButtonFollowItsType) {
    // Gives the caption and the name that the dialog shows after the type has changed, with
    // "(fixed)" between them if the caption cannot be edited, as in "OK (fixed) okButton".
    const auto choose = [](QDialog& dialog, const char* type) {
        Field<QComboBox>(dialog, "Button &Type:").setCurrentText(type);
        const QLineEdit& caption = Field(dialog, "C&aption:");
        return caption.text() + (caption.isEnabled() ? " " : " (fixed) ") + Field(dialog, "&Name:").text();
    };
    give(Command::PushButton);
    const auto becomeOk = [&](QDialog& dialog) {
        EXPECT_EQ(choose(dialog, "Cancel"), "Cancel (fixed) cancelButton");
        // Going back to Standard brings back the caption and the name that the button had when the
        // dialog opened.
        EXPECT_EQ(choose(dialog, "Standard"), "Button button1");
        EXPECT_EQ(choose(dialog, "OK"), "OK (fixed) okButton");
    };
    EXPECT_EQ(edit("Push Button Properties", becomeOk), "OKButton .okButton");
    // This time the dialog opens on an OK button, which has no earlier caption to go back to, so
    // Standard keeps "OK" and .okButton and just makes them editable.
    EXPECT_EQ(edit("Push Button Properties", [&](QDialog& dialog) { choose(dialog, "Standard"); }),
              "Button \"OK\", .okButton");
}

TEST_F(Properties, OfAnOptionButtonNameTheNextOnesGroup) {
    // Three buttons in two groups, so that the one added next is optionButton4.
    design("OptionGroup .z\nOptionButton 1,1,9,9,1\nOptionButton 1,1,9,9,1\nOptionGroup .a\nOptionButton 1,1,9,9,1");
    give(Command::OptionButton);
    edit("Option Button Properties", [](QDialog& dialog) {
        auto& group = Field<QComboBox>(dialog, "&Group:");
        // The groups are listed by name, though .z comes first in the design. The third itemText
        // is past the end and so empty, which leaves "az".
        EXPECT_EQ(group.itemText(0) + group.itemText(1) + group.itemText(2), "az");
        group.setEditText("size");
    });
    give(Command::OptionButton);
    // The fifth button was added without a visit to its properties, and still has to follow the
    // fourth into the new group.
    EXPECT_THAT(WholeText(document()), testing::ContainsRegex("OptionGroup .size.*optionButton4.*optionButton5"));
}

TEST_F(Properties, OfAListHoldOneItemALine) {
    const auto contents = [](QDialog & dialog) -> auto& {
        return Field<QPlainTextEdit>(dialog, "&Contents:");
    };
    // Chr$(9) parts the entries in the statement. The field shows them as lines, and a line added
    // there comes back as one more +Chr$(9)+ and a literal.
    design("DropListBox 1,1,40,40,\"a\"+Chr$(9)+\"b\",.d");
    click(middleOf("d"));
    const auto addItem = [&](QDialog& dialog) {
        EXPECT_EQ(contents(dialog).toPlainText(), "a\nb");
        contents(dialog).appendPlainText("c");
    };
    EXPECT_EQ(edit("Drop List Box Properties", addItem), R"(DropListBox "a"+Chr$(9)+"b"+Chr$(9)+"c", .d)");

    // The text goes in at the cursor, before "a". The three entries with their two CR LF pairs
    // take 7 of the 1,024 characters allowed, so 1017 of the 2000 x are kept: the insertion is
    // cut, not what was there.
    edit("Drop List Box Properties", [&](QDialog& dialog) { contents(dialog).insertPlainText(QString(2000, 'x')); });
    EXPECT_EQ(named("d").caption.Text(), std::string(1017, 'x') + "a\r\nb\r\nc");

    // Loaded past the dialog, whose field would have cut it, so that OK meets a caption that is
    // one character too long.
    named("d").caption.LoadText(std::string(1025, 'x'));
    // The order of these two calls is that in which the windows appear: the properties first, then
    // the message that OK brings up. The refused dialog stays open and is then rejected by the
    // fixture.
    inDialog("Drop List Box Properties", [](QDialog& dialog) { Button(dialog, "OK").click(); });
    answer("no more than 1024 characters", QMessageBox::Ok);
    give(Command::Properties);
}

TEST_F(Properties, OfAPictureLoadItFromAFileOrTheClipboard) {
    const auto image = [](int width, int height) {
        QImage red{width, height, QImage::Format_RGB32};
        red.fill(Qt::red);
        return red;
    };
    // The file's picture is 40 by 20 and the clipboard's 30 by 50, so the size after fitting tells
    // which of them was loaded.
    const auto fitted = [&] {
        give(Command::SizeToContent);
        return placeOf("picture1").size();
    };
    // Reads one pixel of the drawn window, in the middle of the control, where both pictures are
    // red.
    const auto showsPicture = [&] {
        return frame->grab().toImage().pixelColor(inWindow(middleOf("picture1"))) == Qt::red;
    };
    const QString file = QString::fromStdString(folder.path("red.bmp"));
    ASSERT_TRUE(image(40, 20).save(file));
    QApplication::clipboard()->setImage(image(30, 50));
    give(Command::Picture);

    edit("Picture Properties", [&](QDialog& dialog) {
        // Queued from within the use of the outer dialog and before the click, since Browse opens
        // its own modal dialog and the click returns after that has closed.
        inDialog("Browse", [&](QDialog& browser) {
            browser.findChild<QLineEdit*>("fileNameEdit")->setText(file);
            browser.accept();
        });
        Button(dialog, "&Browse").click();
        Field<QComboBox>(dialog, "Source:").setCurrentText("Clipboard");
        EXPECT_FALSE(Field(dialog, "&File Name:").isEnabled() || Button(dialog, "&Browse").isEnabled());
        // Back to File after the detour: the name chosen by browsing has to have survived, as the
        // fitted size below is that of the file.
        Field<QComboBox>(dialog, "Source:").setCurrentText("File");
    });
    EXPECT_EQ(fitted(), (Size{40, 20}));

    const auto fromClipboard = [](QDialog& dialog) {
        Field<QComboBox>(dialog, "Source:").setCurrentText("Clipboard");
        Button(dialog, "Error if").click();
    };
    EXPECT_EQ(edit("Picture Properties", fromClipboard), "Picture \"\", 19, .picture1");
    // Emptied before the size is asked for, so the picture must have been taken from the clipboard
    // by the time OK was clicked.
    QApplication::clipboard()->clear();
    EXPECT_EQ(fitted(), (Size{30, 50}));
    EXPECT_TRUE(showsPicture());

    edit("Picture Properties", [](QDialog& dialog) {
        Field<QComboBox>(dialog, "Source:").setCurrentText("File");
        Retype(dialog, "&File Name:", "missing.bmp");
    });
    EXPECT_FALSE(showsPicture());
}

using DialogError = EditorTest;

TEST_F(DialogError, WalksThroughTheErrorsAndRetriesTheCorrectedText) {
    // Two errors: Txt is no control type, and there is no End Dialog.
    QApplication::clipboard()->setText("Begin Dialog D 90, 90\nOKButton 1,2,3,4,.a\nTxt 1,2,3,4,5,.b\n");
    const auto shown = [](QDialog& dialog, const char* afterButton = nullptr) {
        if (afterButton) Button(dialog, afterButton).click();
        return dialog.findChild<QLabel*>("message")->text();
    };
    // The question whether to replace the design comes before the errors are shown, so it is
    // queued first.
    answer("replace", QMessageBox::Yes);
    inDialog("Dialog Error", [&](QDialog& dialog) {
        auto& code = Field<QPlainTextEdit>(dialog, "&Code:");
        EXPECT_EQ(shown(dialog), "Unknown dialog control type");
        // The whole line at fault is selected, so the keys that follow replace it.
        EXPECT_EQ(code.textCursor().selectedText(), "Txt 1,2,3,4,5,.b");
        QTest::keyClicks(&code, "Text 1,2,3,4,5,.b");
        EXPECT_EQ(shown(dialog, "&Next"), "END DIALOG syntax error");
        EXPECT_EQ(shown(dialog, "&Next"), "End of Error List");
        // The list has a stop at either end and goes round: Next from the end leads to the first
        // error, and Previous from the beginning to the last.
        EXPECT_EQ(shown(dialog, "&Next"), "Unknown dialog control type");
        EXPECT_EQ(shown(dialog, "&Previous"), "Beginning of Error List");
        // Replacing the whole text while the list stands at its beginning must not lose the errors
        // that were found.
        code.setPlainText(code.toPlainText().trimmed());
        EXPECT_EQ(shown(dialog, "&Previous"), "END DIALOG syntax error");
        Button(dialog, "&Retry").click();
    });
    // The first retry has mended the Txt line but still lacks End Dialog, so a second dialog of
    // the same title follows. Its use takes the next place in the queue.
    inDialog("Dialog Error", [&](QDialog& dialog) {
        Field<QPlainTextEdit>(dialog, "&Code:").appendPlainText("End Dialog");
        Button(dialog, "&Retry").click();
    });
    give(Command::Paste);
    EXPECT_EQ(Selection(document()), "a b");
}

TEST_F(DialogError, OpensScrolledToTheLineOfTheError) {
    QString text = "Begin Dialog D 90, 90\n";
    for (int line = 2; line < 27; ++line) text += QString{"Text 1,%1,30,8,\"Line %1\"\n"}.arg(line);
    text += "Txt 1,2,3,4,5,.b\nText 1,28,30,8,\"Line 28\"\nEnd Dialog\n";
    QApplication::clipboard()->setText(text);
    answer("replace", QMessageBox::Yes);
    inDialog("Dialog Error", [&](QDialog& dialog) {
        auto& code = Field<QPlainTextEdit>(dialog, "&Code:");
        EXPECT_EQ(code.textCursor().selectedText(), "Txt 1,2,3,4,5,.b");
        EXPECT_EQ(code.textCursor().blockNumber(), 26);
        EXPECT_TRUE(code.viewport()->rect().contains(code.cursorRect()))
            << "line 27 is out of sight at " << code.cursorRect().y();
        Button(dialog, "Cancel").click();
    });
    give(Command::Paste);
}

TEST(Help, LeadsToTheKeywordsAnchor) {
    const test::ScratchFolder folder;
    const std::string page = folder.write("own.html", "");
    // A page of the host's own is kept, and the keyword becomes its anchor in small letters with a
    // hyphen for the space. A .hlp file leads to the language reference instead, where Mid$ loses
    // its $.
    EXPECT_EQ(platform::HelpUrl(page, "Grid Settings").toString().toStdString(), "file://" + page + "#grid-settings");
    EXPECT_THAT(platform::HelpUrl("kx.hlp", "Mid$").toString().toStdString(),
                testing::EndsWith("/share/doc/kx/language-reference.html#mid"));
}

}  // namespace
}  // namespace kx::dialog_editor
