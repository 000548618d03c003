/*
 * Runs the editor inside the test's process and drives it through its widgets, while a separate
 * host process takes commands as datagrams. `restart` joins the two: it starts the host, builds
 * the application, receives the descriptor of the host's link and only then initialises the editor
 * with it. A modal dialog holds up the code that opened it, so a timer looks for one and answers
 * it from the front of `expected_`. A test therefore queues its answers before the action that
 * opens the dialog.
 */
#include "tests/editor/ui/editor_fixture.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "tests/support/locations.h"

namespace kx::editor {
namespace {

// `QApplication` keeps references to the count and the arguments for as long as it lives, so both
// are static. It is made once per process, and later fixtures find it in `qApp`.
void StartQt() {
    static const char* arguments[] = {"editor_ui_tests", "-platform", "offscreen", nullptr};
    static int count = 3;
    if (!qApp) new QApplication{count, const_cast<char**>(arguments)};
    QApplication::setQuitOnLastWindowClosed(false);
}

// Blocks until a datagram comes. The message has no data buffer, only room for control data, and 0
// stands for failure. Close-on-exec keeps the descriptor out of a host that a later `restart`
// launches.
int ReceiveDescriptor(int socket) {
    int descriptor = 0;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof descriptor)]{};
    msghdr message{.msg_control = control, .msg_controllen = sizeof control};
    if (recvmsg(socket, &message, MSG_CMSG_CLOEXEC) < 0 || !CMSG_FIRSTHDR(&message)) return 0;
    memcpy(&descriptor, CMSG_DATA(CMSG_FIRSTHDR(&message)), sizeof descriptor);
    return descriptor;
}

// `findChildren` also descends into dialogs that are children of this one; the comparison of
// windows leaves their widgets out. The first match wins.
template <typename Widget>
Widget* Labelled(QWidget& dialog, const QString& label) {
    for (Widget* widget : dialog.findChildren<Widget*>()) {
        if (widget->window() == &dialog && widget->text().remove('&') == label) return widget;
    }
    ADD_FAILURE() << "nothing is labelled " << label.toStdString();
    return nullptr;
}

}  // namespace

void Click(QWidget& dialog, const QString& label) {
    if (auto* button = Labelled<QAbstractButton>(dialog, label)) button->click();
}

// The label leads to its field through its buddy, which must be a line edit or an editable combo
// box. Inserting over a full selection replaces the old text.
void Fill(QWidget& dialog, const QString& label, const QString& text) {
    const QLabel* found = Labelled<QLabel>(dialog, label);
    if (!found) return;
    const auto* box = qobject_cast<QComboBox*>(found->buddy());
    QLineEdit* field = box ? box->lineEdit() : qobject_cast<QLineEdit*>(found->buddy());
    field->selectAll();
    field->insert(text);
}

// The order matters: the socket is bound before a host exists that could send to it, and the timer
// needs the application. The name is relative, and `bind` fails if the current folder already has
// an "editor".
EditorTest::EditorTest() : socket_(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    const sockaddr_un address{AF_UNIX, "editor"};
    EXPECT_EQ(bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    StartQt();
    dialogWatch_ = std::make_unique<QTimer>();
    dialogWatch_->callOnTimeout([this] { useNewDialog(); });
    dialogWatch_->start(2);
    restart();
}

EditorTest::~EditorTest() {
    EXPECT_EQ(expected_.size(), 0u) << "dialogs that never came";
}

// The old editor goes before the host it is linked to. With the new host the output starts empty,
// so the search position returns to 0.
void EditorTest::restart(std::string_view earlyCommand) {
    app.reset();
    host.emplace(std::vector{test::BuiltPath("tests/editor_test_host")});
    outputSeen_ = 0;
    app = std::make_unique<CKxeditApp>();
    pollfd link{.fd = ReceiveDescriptor(socket_.get()), .events = POLLIN};
    // The command can be sent at once, since the host binds its socket before it first asks for an
    // editor. Waiting for the link to become readable ensures that the editor finds something
    // there when it starts.
    if (!earlyCommand.empty()) {
        tellHost(earlyCommand);
        EXPECT_TRUE(test::WaitUntil([&] { return poll(&link, 1, 0) > 0; }));
    }
    EXPECT_TRUE(app->InitEditorInstance({link.fd}));
}

void EditorTest::useNewDialog() {
    const QPointer dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || dialog->property("isUsed").toBool()) return;
    // The mark outlives this tick, so a dialog that stays open for many ticks uses up one
    // expectation only.
    dialog->setProperty("isUsed", true);

    std::function use = [](QDialog& unexpected) {
        const auto* box = qobject_cast<QMessageBox*>(&unexpected);
        ADD_FAILURE() << "unexpected dialog: " << (box ? box->text() : unexpected.windowTitle()).toStdString();
        unexpected.reject();
    };
    if (!expected_.empty()) {
        // The entry leaves the queue before it runs, so a further dialog opened by `use` gets the
        // next one.
        use = std::move(expected_.front());
        expected_.pop_front();
    }
    // Not from this timer, which must go on ticking if `use` opens a further dialog.
    QTimer::singleShot(0, dialog, [dialog, use] { use(*dialog); });
}

void EditorTest::expectDialog(const QString& title, std::function<void(QDialog&)> use) {
    expected_.push_back([title, use](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), title.toStdString());
        // With the wrong title `use` would look for widgets that may not be there, so the dialog
        // is rejected instead.
        dialog.windowTitle() == title ? use(dialog) : dialog.reject();
    });
}

void EditorTest::expectMessage(const std::string& part, const QString& button) {
    expected_.push_back([part, button](QDialog& dialog) {
        const auto* box = qobject_cast<QMessageBox*>(&dialog);
        EXPECT_THAT((box ? box->text() : dialog.windowTitle()).toStdString(), testing::HasSubstr(part));
        Click(dialog, button);
        // If no button had the label, the dialog is still open and would block the test for good.
        if (dialog.isVisible()) dialog.done(0);
    });
}

void EditorTest::choose(Command command) {
    QAction& action = app->frame().commands().action(command);
    EXPECT_TRUE(action.isEnabled()) << action.text().toStdString();
    action.trigger();
}

void EditorTest::openScript(const std::string& name, std::string_view text) {
    app->document().startNewScript();
    edit().load(text);
    app->settings().promptsForSummary = false;
    ASSERT_TRUE(app->document().OnSaveDocument(folder.path(name), FileFormat::Script));
    ASSERT_TRUE(app->document().load(folder.path(name)));
    app->frame().updateCommands();
}

void EditorTest::setBreakpoint(int line) {
    edit().LeditSetSelection({line - 1, 0}, false);
    choose(Command::ToggleBreakpoint);
}

bool EditorTest::await(const std::function<bool()>& condition) {
    return test::WaitUntil([&] {
        QApplication::processEvents();
        return condition();
    });
}

// With the output "ended 0\nended 0\n", a first wait for "ended 0" matches at 0 and moves the
// position to 7; a second matches at 8. A failed wait leaves the position as it was.
bool EditorTest::awaitOutput(const std::string& text) {
    size_t found = 0;
    if (!await([&] { return (found = host->output().find(text, outputSeen_)) != text.npos; })) {
        ADD_FAILURE() << "the host has printed: " << host->output() << host->errors();
        return false;
    }
    outputSeen_ = found + text.size();
    return true;
}

int EditorTest::lineWith(LineMark mark) {
    for (int line = 0; line < edit().lineCount(); ++line) {
        if (edit().LEM_GETMARK(line) == mark) return line + 1;
    }
    return 0;
}

int EditorTest::awaitPause() {
    return await([this] { return lineWith(LineMark::Traced) != 0; }) ? lineWith(LineMark::Traced) : 0;
}

void EditorTest::tellHost(std::string_view command) {
    const sockaddr_un address{AF_UNIX, "host"};
    sendto(socket_.get(), command.data(), command.size(), 0, reinterpret_cast<const sockaddr*>(&address),
           sizeof address);
}

}  // namespace kx::editor
