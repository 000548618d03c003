#include "dialog_editor/ui/run.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QSocketNotifier>

#include "dialog_editor/ui/main_frame.h"
#include "platform/desktop/shell/placement.h"
#include "platform/process/companion.h"
#include "platform/process/installation.h"

namespace kx::dialog_editor {

namespace {

/// Looks for a page in the current folder, beside the program and along PATH. Without one, our own is the help.
std::string FindHelpFile(const QString& name) {
    const QStringList folders =
        QStringList{".", QApplication::applicationDirPath()} + qEnvironmentVariable("PATH").split(':');
    for (const QString& folder : folders) {
        const QFileInfo file{QDir{folder}, name};
        if (file.isFile() && file.suffix().startsWith("htm", Qt::CaseInsensitive))
            return file.absoluteFilePath().toStdString();
    }
    return platform::InstalledPath("share/doc/kx/dialog-editor.html");
}

struct CommandLine {
    QString helpFile;
    platform::Descriptor starter;  ///< to the script editor, if that started us
};

CommandLine ReadCommandLine() {
    CommandLine line;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (platform::Descriptor socket = platform::StarterSocket(argument.toStdString())) {
            line.starter = std::move(socket);
        } else {
            line.helpFile = argument;
        }
    }
    return line;
}

class CKxDlgApp {
public:
    explicit CKxDlgApp(CommandLine line) : frame_(FindHelpFile(line.helpFile)), starter_(std::move(line.starter)) {
        if (starter_) {
            requests_.setSocket(starter_.get());
            requests_.setEnabled(true);
            QObject::connect(&requests_, &QSocketNotifier::activated, [this] { answerStarter(); });
        }
        frame_.onClosed = [this] { leave(); };
        frame_.show();
    }

private:
    void answerStarter() {
        if (!platform::TakeRaiseRequests(starter_)) return hangUp();
        platform::RaiseWindow(frame_);
        if (QWidget* modal = QApplication::activeModalWidget()) platform::RaiseWindow(*modal);
    }

    void hangUp() {
        requests_.setEnabled(false);
        starter_.close();
    }

    /// The clipboard is the only place where a design is saved, and it dies with the program that owns it. So we stay,
    /// unseen and no longer counting as a running editor, until another program has taken it over.
    void leave() {
        hangUp();
        QClipboard* clipboard = QApplication::clipboard();
        const auto quitUnlessNeeded = [clipboard] {
            if (!clipboard->ownsClipboard()) QApplication::exit();
        };
        QObject::connect(clipboard, &QClipboard::dataChanged, &frame_, quitUnlessNeeded);
        quitUnlessNeeded();
    }

    CMainFrame frame_;
    platform::Descriptor starter_;
    QSocketNotifier requests_{QSocketNotifier::Read};
};

}  // namespace

int RunDialogEditor(int argc, char** argv) {
    const QApplication application{argc, argv};
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(IconNamed("dialog-editor"));
    CKxDlgApp editor{ReadCommandLine()};
    return QApplication::exec();
}

}  // namespace kx::dialog_editor
