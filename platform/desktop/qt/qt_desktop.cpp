// The desktop over Qt Widgets. It joins a host's QApplication, or makes one that lasts as long as the process.
// Making one without a display would abort the host, so the platform is chosen and checked here first; one on which
// nobody sees our windows counts as none.
#include <fcntl.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QMimeData>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <clocale>

#include "platform/desktop/desktop.h"
#include "platform/desktop/qt/qt_dialog_view.h"
#include "platform/desktop/shell/qt_text.h"
#include "platform/desktop/widgets/dialog_font.h"
#include "platform/desktop/widgets/picture_view.h"
#include "platform/desktop/window_system.h"
#include "platform/files/descriptor.h"

namespace kx::platform {

namespace {

constexpr int kHandOverMilliseconds = 2000;
constexpr int kHandOverPollMilliseconds = 10;
/// An icon and the buttons that minimise, maximise and close.
constexpr int kTitleBarButtons = 4;
constexpr int kTitleBarPadding = 4;

class QtDesktop final : public Desktop {
public:
    QtDesktop(WindowSystem* windowSystem, bool ownsApplication)
        : windowSystem_(windowSystem), ownsApplication_(ownsApplication) {}

    std::unique_ptr<DialogView> createDialog(const DialogLayout& layout, DialogListener& listener) override {
        return std::make_unique<QtDialogView>(layout, listener, views_, windowSystem_);
    }

    BaseUnits baseUnits(const FontChoice& font) override { return BaseUnitsOf(DialogFont(font.face, font.pointSize)); }
    BaseUnits systemBaseUnits() override { return BaseUnitsOf(QApplication::font()); }

    int textWidth(const FontChoice& font, std::string_view text) override {
        const QFontMetrics metrics{DialogFont(font.face, font.pointSize)};
        return metrics.size(Qt::TextSingleLine | Qt::TextExpandTabs, ToQString(text)).width();
    }

    int titleWidth(std::string_view caption) override {
        // Window managers write titles in bold, and put an icon and a few buttons beside them, each about as wide as
        // the bar is high. The title font that the desktop gives is the best guess at theirs.
        QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        font.setBold(true);
        const QFontMetrics metrics{font};
        const int barHeight = metrics.height() + kTitleBarPadding;
        return metrics.horizontalAdvance(ToQString(caption)) + (kTitleBarButtons + 1) * barHeight;
    }

    Size screenSize() override {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return {INT16_MAX, INT16_MAX};
        return {screen->availableGeometry().width(), screen->availableGeometry().height()};
    }

    std::optional<std::string> clipboardText() override {
        const QMimeData* data = clipboard().mimeData();
        if (!data || !data->hasText()) return std::nullopt;
        return data->text().replace("\r\n", "\n").replace('\n', "\r\n").toStdString();
    }

    void setClipboardText(std::string_view text) override { clipboard().setText(LinesToQString(text)); }

    std::optional<Bitmap> clipboardPicture() override {
        const QImage image = clipboard().image().convertToFormat(QImage::Format_RGB32);
        if (image.isNull()) return std::nullopt;
        const auto* pixels = reinterpret_cast<const uint32_t*>(image.constBits());
        return Bitmap{{image.width(), image.height()}, {pixels, pixels + image.sizeInBytes() / sizeof *pixels}};
    }

    bool clipboardHasPicture() override {
        const QMimeData* data = clipboard().mimeData();
        return data && data->hasImage();
    }

    void clearClipboard() override { clipboard().clear(); }

    void handOverClipboard() override {
        // A host's own application does this as it ends.
        if (!ownsApplication_ || !clipboard().ownsClipboard()) return;
        if (!windowSystem_ || !windowSystem_->beginSavingClipboard()) return;
        const QDeadlineTimer deadline{kHandOverMilliseconds};
        while (!windowSystem_->isClipboardSaved() && !deadline.hasExpired()) waitForEvent(kHandOverPollMilliseconds);
    }

    bool isFocusSettling() override {
        const auto awaitsFocus = [](const QtDialogView* view) { return view->isAwaitingFocus(); };
        return !views_.focusReturn.hasExpired() || std::any_of(views_.all.begin(), views_.all.end(), awaitsFocus);
    }

    bool dispatch(bool handlesEvents) override {
        const uint64_t reportsBefore = views_.reports;
        deliverHeldInput();
        // A host's notifier on the pump's own descriptor leads straight back here, for GLib's dispatcher serves
        // notifiers whatever the flags say. Then the outer call is handling the events already, and the pump goes on
        // to the sources after us, which are what keeps the descriptor readable.
        if (handlesEvents) QApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
        // In a host's application that would also delete what the host is still using; its own loop sees to ours.
        if (ownsApplication_) QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // What the events just handled have told may be what held input waits for.
        deliverHeldInput();
        return views_.reports != reportsBefore;
    }

    void repaintDialogs() override {
        for (QtDialogView* view : views_.all) view->repaint();
    }

    void sleep(int descriptor, int milliseconds) override {
        // A copy, since Qt allows a descriptor only one notifier and the host may have that one.
        const Descriptor copy{fcntl(descriptor, F_DUPFD_CLOEXEC, 0)};
        const QSocketNotifier readable{copy.get(), QSocketNotifier::Read};
        waitForEvent(milliseconds);
    }

    bool needsDispatching() override {
        return ownsApplication_ && (!views_.all.empty() || QApplication::clipboard()->ownsClipboard());
    }

    bool belongsToHost() const override { return !ownsApplication_; }

    std::string platformName() const override { return QGuiApplication::platformName().toStdString(); }

    bool isAlive() const override { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

private:
    void deliverHeldInput() {
        const auto delivers = [](QtDialogView* view) { return view->deliverHeldInput(); };
        while (std::any_of(views_.all.begin(), views_.all.end(), delivers)) {
        }
    }

    static void waitForEvent(int milliseconds) {
        QTimer timeUp;
        if (milliseconds >= 0) timeUp.start(milliseconds);
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    /// Qt learns from events who owns the clipboard, and a script may have let none through for a long time.
    static QClipboard& clipboard() {
        QClipboard& clipboard = *QApplication::clipboard();
        clipboard.ownsClipboard();  // A round trip, so that the news is in.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        return clipboard;
    }

    WindowSystem* windowSystem_;
    bool ownsApplication_;
    OpenViews views_;
};

bool HasPlatformPlugin(const QString& name) {
    const QDir plugins{QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms"};
    return !plugins.entryList({"libq" + name + "*.so"}).empty();
}

/// What the toolkit calls the screen, if it can show windows there.
const char* ToolkitPlatform(Screen screen) {
    const char* platform = screen == Screen::X11 ? "xcb" : screen == Screen::Wayland ? "wayland" : nullptr;
    return platform && HasPlatformPlugin(platform) ? platform : nullptr;
}

void MakeApplication(const char* platform) {
    static int count = 3;
    static char* arguments[] = {program_invocation_short_name, const_cast<char*>("-platform"),
                                const_cast<char*>(platform), nullptr};
    // Qt sets the C locale from the environment, and that is the host's to decide.
    const std::string hostLocale = std::setlocale(LC_ALL, nullptr);
    new QApplication{count, arguments};
    std::setlocale(LC_ALL, hostLocale.c_str());
}

}  // namespace

extern "C" [[gnu::visibility("default")]] Desktop* KxOpenDesktop(WindowSystem* windowSystem, Screen screen) {
    if (const QCoreApplication* hosts = QCoreApplication::instance()) {
        const bool hasWidgets = qobject_cast<const QApplication*>(hosts) && hosts->thread() == QThread::currentThread();
        return hasWidgets ? new QtDesktop{windowSystem, false} : nullptr;
    }
    const char* platform = ToolkitPlatform(screen);
    if (!platform) return nullptr;
    MakeApplication(platform);
    return new QtDesktop{windowSystem, true};
}

}  // namespace kx::platform
