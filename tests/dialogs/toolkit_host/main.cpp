// A host with an event loop and a toolkit of its own, which runs scripts from inside that loop, as its handlers would:
//
//     toolkit_host qt [OPTION...] SCRIPT...     a Qt application, with a window "Toolkit Host" and its button "Click"
//     toolkit_host glib [OPTION...] SCRIPT...   a GLib main loop, in the default context, that GLib programs share
//     toolkit_host pump [OPTION...] SCRIPT...   a GLib main loop in a context of its own, which only its message pump
//                                               reaches
//
//     --owner WINDOW   the scripts' boxes belong to the X11 window WINDOW, of another program, and the host shows no
//                      window of its own; without it, those of the Qt host belong to its window
//     --edit           starts the editor for the first client, which ends with it
//     --nest           a click while a script runs starts that script again from the click's handler, in the same
//                      client, while the runs nest less than five deep
//
// The scripts run in turn, each in a client of its own; a run that fails says why on the standard error, and the next
// one runs. Its timer ticks every 20 ms. A click is a click on the button, or a byte written to the pipe "clicks" in
// the current folder. Scripts read both counts through HostTicks and HostClicks, how deep the runs nest through
// HostDepth, and the paints of the Qt windows that are not the host's through DialogPaints. While it is idle, its loop
// watches the library's descriptor, as a host's loop should. Once the last script has ended, the host goes on until a
// file "end" appears in the current folder, and then prints the clicks that it handled, unless it had no window of its
// own to click. The Qt host's window closes itself when a file "close" appears, and the host then ends as a Qt program
// does when its last window closes.
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <kx/host.h>
#include <kx/instance.h>
#include <kx/registration.h>
#include <kx/window.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr int kTickMilliseconds = 20;
/// As deep as a client lets runs nest.
constexpr int kDeepestNesting = 5;

struct Options {
    uintptr_t owner = 0;
    bool edits = false;
    bool nests = false;
    std::vector<const char*> scripts;
};

Options options;
int32_t ticks = 0;
int32_t clicks = 0;
int32_t dialogPaints = 0;
uintptr_t ownWindow = 0;
int32_t depth = 0;
HKXCLIENT runningClient = nullptr;
const char* runningScript = nullptr;
bool hasRun = false;
bool hasFailed = false;
GMainContext* ownContext = nullptr;

int32_t HostTicks() {
    return ticks;
}

int32_t HostClicks() {
    return clicks;
}

int32_t HostDepth() {
    return depth;
}

int32_t DialogPaints() {
    return dialogPaints;
}

/// Counts the paints of the windows that are not the host's.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(const QWidget* host) : host_(host) {}

private:
    bool eventFilter(QObject* target, QEvent* event) override {
        const auto* widget = qobject_cast<const QWidget*>(target);
        if (event->type() == QEvent::Paint && widget && widget->window() != host_) ++dialogPaints;
        return false;
    }

    const QWidget* host_;
};

void ReportFailure(HKXCLIENT client) {
    ErrorRecord error;
    if (KXGETERRORINFO(client, &error) == 0) std::fprintf(stderr, "line %u: %s\n", error.line, error.text);
}

/// A run of the script, which may nest in another.
bool Run(HKXCLIENT client, const char* script) {
    ++depth;
    const bool succeeded = KXRUN(client, script, "", 0, 0);
    --depth;
    if (!succeeded) ReportFailure(client);
    return succeeded;
}

void Click() {
    ++clicks;
    std::printf("click %s\n", depth > 0 ? "while the script runs" : "after it");
    std::fflush(stdout);
    if (options.nests && depth > 0 && depth < kDeepestNesting) hasFailed |= !Run(runningClient, runningScript);
}

int16_t Console(const StringDescr* text, StringDescr*) {
    std::printf("%s\n", MOXDESCRTEXT(text));
    std::fflush(stdout);
    return 0;
}

MOXSTATUS OnStatement(HKXCLIENT, intptr_t, MOXSTATUS code) {
    return code;
}

int16_t OwnPump(HKXCLIENT, intptr_t) {
    while (g_main_context_iteration(ownContext, false)) {
    }
    return 0;
}

/// Runs one script in a client of its own.
void RunScript(const char* script, KXPUMPPROC pump, bool edits) {
    HKXCLIENT client = nullptr;
    const HKXWINDOW window = KXCREATEWINDOW(DEFKXMPROC, "Toolkit Host", options.owner ? options.owner : ownWindow);
    if (KXINITIATE(window, 0, OnStatement, Console, pump, &client) != 0) {
        hasFailed = true;
        return;
    }
    // So that a dialog function that loops can be stopped, as kxhost does.
    const HMOX instance = _KXGETHMOX(client);
    MOXSETINSTANCEFLAGS(instance, MOXGETINSTANCEFLAGS(instance) | MOX_INSTANCE_TICKS_IN_DIALOGS);
    const MOXTYPE count[] = {MOX_TYPE_LONG};
    KXREGISTERPROC(client, MOX_PROC_ADDRESS, "HostTicks", 0, count, MOX_PROC_ROUTINE(HostTicks), 0);
    KXREGISTERPROC(client, MOX_PROC_ADDRESS, "HostClicks", 0, count, MOX_PROC_ROUTINE(HostClicks), 0);
    KXREGISTERPROC(client, MOX_PROC_ADDRESS, "HostDepth", 0, count, MOX_PROC_ROUTINE(HostDepth), 0);
    KXREGISTERPROC(client, MOX_PROC_ADDRESS, "DialogPaints", 0, count, MOX_PROC_ROUTINE(DialogPaints), 0);
    if (edits && KXEDIT(client, nullptr) != 0) std::fprintf(stderr, "the editor did not start\n");
    runningClient = client;
    runningScript = script;
    hasFailed |= !Run(client, script);
    KXTERMINATE(client, 0);
    KXDESTROYWINDOW(window);
}

void RunScripts(KXPUMPPROC pump) {
    bool edits = options.edits;
    for (const char* script : options.scripts) RunScript(script, pump, std::exchange(edits, false));
    hasRun = true;
}

bool HasEnded() {
    return hasRun && access("end", F_OK) == 0;
}

void RunQtHost(int count, char** arguments) {
    QApplication application{count, arguments};
    std::optional<QPushButton> button;
    if (!options.owner) {
        button.emplace("Click");
        button->setWindowTitle("Toolkit Host");
        button->resize(200, 100);
        QObject::connect(&*button, &QPushButton::clicked, Click);
        button->show();
        ownWindow = button->winId();
    }
    PaintCounter paints{button ? &*button : nullptr};
    application.installEventFilter(&paints);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&button, isClosed = false]() mutable {
        ++ticks;
        // Once, as a host's own code would.
        if (button && !isClosed && access("close", F_OK) == 0) {
            isClosed = true;
            button->close();
        }
        if (HasEnded()) QApplication::quit();
    });
    timer.start(kTickMilliseconds);
    const QSocketNotifier library{KXDESCRIPTOR(), QSocketNotifier::Read};
    QObject::connect(&library, &QSocketNotifier::activated, [] { KXDISPATCH(0); });
    QTimer::singleShot(0, [] { RunScripts(nullptr); });
    QApplication::exec();
}

void RunGlibHost(bool hasOwnContext) {
    ownContext = hasOwnContext ? g_main_context_new() : nullptr;
    GMainLoop* loop = g_main_loop_new(ownContext, false);

    const auto attach = [](GSource* source, GSourceFunc handler, void* data) {
        g_source_set_callback(source, handler, data, nullptr);
        g_source_attach(source, ownContext);
        g_source_unref(source);
    };
    const GSourceFunc tick = [](void* loop) -> gboolean {
        ++ticks;
        if (HasEnded()) g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return true;
    };
    attach(g_timeout_source_new(kTickMilliseconds), tick, loop);
    mkfifo("clicks", 0600);
    // Open for writing too, so that the pipe never reads as closed when a writer has gone.
    static int pipe = open("clicks", O_RDWR | O_NONBLOCK);
    const GUnixFDSourceFunc readClicks = [](int, GIOCondition, void*) -> gboolean {
        for (char byte; read(pipe, &byte, 1) == 1;) Click();
        return true;
    };
    // As GDK's source of input events does, so that a click's handler may run a loop of its own.
    GSource* const clickSource = g_unix_fd_source_new(pipe, G_IO_IN);
    g_source_set_can_recurse(clickSource, true);
    attach(clickSource, G_SOURCE_FUNC(readClicks), nullptr);
    const GUnixFDSourceFunc serveLibrary = [](int, GIOCondition, void*) -> gboolean {
        KXDISPATCH(0);
        return true;
    };
    attach(g_unix_fd_source_new(KXDESCRIPTOR(), G_IO_IN), G_SOURCE_FUNC(serveLibrary), nullptr);
    attach(
        g_idle_source_new(),
        [](void* hasOwnContext) -> gboolean {
            RunScripts(hasOwnContext ? OwnPump : nullptr);
            return false;
        },
        hasOwnContext ? &ownContext : nullptr);
    g_main_loop_run(loop);
}

}  // namespace

int main(int count, char** arguments) {
    if (count < 3) return 2;
    const std::string_view kind = arguments[1];
    int next = 2;
    for (; next < count && arguments[next][0] == '-'; ++next) {
        const std::string_view option = arguments[next];
        if (option == "--owner" && next + 1 < count) {
            options.owner = std::strtoul(arguments[++next], nullptr, 10);
        } else if (option == "--edit") {
            options.edits = true;
        } else if (option == "--nest") {
            options.nests = true;
        } else {
            return 2;
        }
    }
    options.scripts.assign(arguments + next, arguments + count);
    if (options.scripts.empty()) return 2;
    kind == "qt" ? RunQtHost(count, arguments) : RunGlibHost(kind == "pump");
    if (!options.owner) std::printf("clicks %d\n", clicks);
    return hasFailed ? 1 : 0;
}
