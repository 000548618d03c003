// A host with an event loop and a toolkit of its own, which runs a script from one of its handlers:
//
//     toolkit_host qt SCRIPT     a Qt application, with a window "Toolkit Host" and its button "Click"
//     toolkit_host glib SCRIPT   a GLib main loop, in the default context, that GLib programs share
//     toolkit_host pump SCRIPT   a GLib main loop in a context of its own, which only its message pump reaches
//
// Its timer ticks every 20 ms. A click is a click on the button, or a byte written to the pipe "clicks" in the
// current folder. Scripts read both counts through HostTicks and HostClicks, and the paints of the Qt windows that are
// not the host's through DialogPaints; the host prints the clicks that it handled while the script ran and after it.
// Once the script has ended, the host goes on until a file "end" appears in the current folder.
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
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int kTickMilliseconds = 20;

int32_t ticks = 0;
int32_t clicks = 0;
int32_t dialogPaints = 0;
bool isRunning = false;
bool hasRun = false;
GMainContext* ownContext = nullptr;

int32_t HostTicks() {
    return ticks;
}

int32_t HostClicks() {
    return clicks;
}

int32_t DialogPaints() {
    return dialogPaints;
}

/// Counts the paints of the windows that are not the host's.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(const QWidget& host) : host_(host) {}

private:
    bool eventFilter(QObject* target, QEvent* event) override {
        const auto* widget = qobject_cast<const QWidget*>(target);
        if (event->type() == QEvent::Paint && widget && widget->window() != &host_) ++dialogPaints;
        return false;
    }

    const QWidget& host_;
};

void Click() {
    ++clicks;
    std::printf("click %s\n", isRunning ? "while the script runs" : "after it");
    std::fflush(stdout);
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

/// Runs the script, and says whether it succeeded.
bool RunScript(const char* script, KXPUMPPROC pump) {
    HKXCLIENT client = nullptr;
    if (KXINITIATE(KXCREATEWINDOW(DEFKXMPROC, "Toolkit Host", 0), 0, OnStatement, Console, pump, &client) != 0)
        return false;
    // So that a dialog function that loops can be stopped, as kxhost does.
    const HMOX instance = _KXGETHMOX(client);
    MOXSETINSTANCEFLAGS(instance, MOXGETINSTANCEFLAGS(instance) | MOX_INSTANCE_TICKS_IN_DIALOGS);
    const MOXTYPE count[] = {MOX_TYPE_LONG};
    KXREGISTERPROC(client, MOX_PROC_ADDRESS, "HostTicks", 0, count, MOX_PROC_ROUTINE(HostTicks), 0);
    KXREGISTERPROC(client, MOX_PROC_ADDRESS, "HostClicks", 0, count, MOX_PROC_ROUTINE(HostClicks), 0);
    KXREGISTERPROC(client, MOX_PROC_ADDRESS, "DialogPaints", 0, count, MOX_PROC_ROUTINE(DialogPaints), 0);
    isRunning = true;
    const bool succeeded = KXRUN(client, script, "", 0, 0);
    isRunning = false;
    hasRun = true;
    ErrorRecord error;
    if (!succeeded && KXGETERRORINFO(client, &error) == 0)
        std::fprintf(stderr, "line %u: %s\n", error.line, error.text);
    KXTERMINATE(client, 0);
    return succeeded;
}

bool HasEnded() {
    return hasRun && !isRunning && access("end", F_OK) == 0;
}

int RunQtHost(int count, char** arguments) {
    QApplication application{count, arguments};
    QPushButton button{"Click"};
    button.setWindowTitle("Toolkit Host");
    button.resize(200, 100);
    QObject::connect(&button, &QPushButton::clicked, Click);
    button.show();
    PaintCounter paints{button};
    application.installEventFilter(&paints);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [] {
        ++ticks;
        if (HasEnded()) QApplication::quit();
    });
    timer.start(kTickMilliseconds);
    int status = 1;
    QTimer::singleShot(0, [&] { status = RunScript(arguments[2], nullptr) ? 0 : 1; });
    application.exec();
    return status;
}

int RunGlibHost(const char* script, bool hasOwnContext) {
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
    attach(g_unix_fd_source_new(pipe, G_IO_IN), G_SOURCE_FUNC(readClicks), nullptr);

    struct Run {
        const char* script;
        bool hasOwnContext;
        int status = 1;
    } run{script, hasOwnContext};
    attach(
        g_idle_source_new(),
        [](void* data) -> gboolean {
            auto& run = *static_cast<Run*>(data);
            run.status = RunScript(run.script, run.hasOwnContext ? OwnPump : nullptr) ? 0 : 1;
            return false;
        },
        &run);
    g_main_loop_run(loop);
    return run.status;
}

}  // namespace

int main(int count, char** arguments) {
    if (count != 3) return 2;
    const std::string_view kind = arguments[1];
    const int status = kind == "qt" ? RunQtHost(count, arguments) : RunGlibHost(arguments[2], kind == "pump");
    std::printf("clicks %d\n", clicks);
    return status;
}
