// The dialog editor's main window on an offscreen display, worked with mouse and keyboard events.
#pragma once

#include <QtTest/qtest_widgets.h>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTimer>
#include <deque>

#include "dialog_editor/ui/design_view.h"
#include "dialog_editor/ui/main_frame.h"
#include "dialog_editor/ui/messages.h"
#include "tests/dialog_editor/designs.h"

// GoogleTest finds this by the type of its argument, so it has to be in the global namespace,
// where QString is. Without it a failed comparison would not show the text legibly.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kx::dialog_editor {

// Runs the real main window within the test's own process. A test queues what to do with coming
// modal dialogs and then acts; the poll serves them from inside the event loop that the dialog
// runs.
class EditorTest : public testing::Test {
protected:
    // Polls every millisecond, before the first window is made, so that a dialog is also met if
    // showing the window opens one.
    EditorTest() {
        poll_.callOnTimeout([this] { serveDialog(); });
        poll_.start(1);
        restart();
    }

    // A use that is left over means that an expected dialog did not open, which a test would
    // otherwise pass over in silence.
    ~EditorTest() override { EXPECT_TRUE(users_.empty()) << "A dialog did not appear."; }

    // The old window is destroyed before the new one is made, so the two do not exist together.
    void restart() {
        frame.reset();
        frame = std::make_unique<CMainFrame>("help.html");
        frame->show();
        activate();
    }

    CKxDlgView& view() { return frame->view(); }
    CKxDlgDoc& document() { return view().document(); }
    CDlgControl& named(std::string_view name) { return Named(document(), name); }
    Rect placeOf(std::string_view name) { return named(name).GetScreenRect(); }
    Point middleOf(std::string_view name) {
        const Rect rect = named(name).windowRect();
        return {rect.left + rect.width() / 2, rect.top + rect.height() / 2};
    }

    // The document is changed behind the view's back, hence the refresh. The dialog itself ends up
    // selected and the document unmodified, whatever was loaded.
    void design(std::string_view statements) {
        Load(document(), InDialog(statements));
        document().selectDialog();
        document().modified = false;
        view().refresh();
    }

    bool isEnabled(Command command) { return frame->action(command)->isEnabled(); }
    // A disabled action would ignore trigger without a word. The assertion leaves just this
    // function, so the test goes on after the failure.
    void give(Command command) {
        ASSERT_TRUE(isEnabled(command));
        frame->action(command)->trigger();
    }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        activate();
        QTest::keyClick(frame->windowHandle(), key, modifiers);
    }

    /// The mouse's points are those of the design.
    QPoint inWindow(Point point) {
        // A point at (10, 10) with an origin of (4, 20) is at (14, 30) in the view, and mapTo adds
        // the place of the view in the frame.
        const Point origin = ClientOrigin(document().metrics());
        return view().mapTo(frame.get(), QPoint{point.x + origin.x, point.y + origin.y});
    }
    void click(Point point, Qt::KeyboardModifiers modifiers = {}, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(frame->windowHandle(), button, modifiers, inWindow(point));
    }
    // x and y are distances from the starting point. The end is kept in mouse_, so that release
    // happens where the move stopped.
    void dragWithoutRelease(Point from, int x, int y) {
        QTest::mousePress(frame->windowHandle(), Qt::LeftButton, {}, inWindow(from));
        mouse_ = inWindow({from.x + x, from.y + y});
        QTest::mouseMove(frame->windowHandle(), mouse_);
    }
    void release() { QTest::mouseRelease(frame->windowHandle(), Qt::LeftButton, {}, mouse_); }
    void drag(Point from, int x, int y) {
        dragWithoutRelease(from, x, y);
        release();
    }

    /// Says what to do with the next modal dialog, which must have this title. It is cancelled if that leaves it open.
    void inDialog(const QString& title, std::function<void(QDialog&)> use) {
        // First in, first served: calls have to be in the order in which the dialogs open, and
        // before the action that opens them.
        users_.push_back({title, std::move(use)});
    }

    // For message boxes with the application's title. Another kind of dialog makes the cast throw
    // std::bad_cast.
    void answer(const QString& questionPart, QMessageBox::StandardButton button) {
        inDialog(kApplicationTitle, [=](QDialog& dialog) {
            auto& box = dynamic_cast<QMessageBox&>(dialog);
            EXPECT_TRUE(box.text().contains(questionPart)) << box.text().toStdString();
            box.button(button)->click();
        });
    }

private:
    struct DialogUser {
        QString title;
        std::function<void(QDialog&)> use;
    };

    // Used as the first argument of application_, so the variable is set before QApplication reads
    // it. The count is static because QApplication keeps a reference to it.
    static int& Offscreen() {
        static int argumentCount = 1;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return argumentCount;
    }

    void activate() {
        frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get(), 60'000));
    }

    void serveDialog() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->property("served").toBool()) return;
        // Set at once, as the poll comes round again long before the dialog has been dealt with.
        dialog->setProperty("served", true);
        // Not from this timer, which could then not serve a dialog that this one opens.
        QTimer::singleShot(0, dialog, [this, dialog] {
            // With nothing queued, the empty title does not match that of a titled dialog: the
            // test fails, and the dialog is cancelled rather than left to block it.
            const DialogUser user = users_.empty() ? DialogUser{} : users_.front();
            // Taken off before it is used, so that a dialog opened by the use meets the next
            // entry. The copy in user stays valid meanwhile.
            if (!users_.empty()) users_.pop_front();
            EXPECT_EQ(dialog->windowTitle(), user.title);
            if (dialog->windowTitle() == user.title) user.use(*dialog);
            if (dialog->isVisible()) dialog->reject();
        });
    }

    // Declared before application_, which keeps pointers to them for as long as it lives.
    char programName_[5] = "test";
    char* arguments_[2] = {programName_, nullptr};
    QApplication application_{Offscreen(), arguments_};
    QPoint mouse_;
    QTimer poll_;
    std::deque<DialogUser> users_;

protected:
    // Declared last and so destroyed first, while the QApplication that its widgets need still
    // exists.
    std::unique_ptr<CMainFrame> frame;
};

}  // namespace kx::dialog_editor
