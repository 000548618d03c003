// A Qt program with an event loop of its own, which runs scripts from inside that loop, as clicks on one of its buttons
// would, for a window that it is given. The scripts' boxes then join its application.
//
//     qt_loop_host WINDOW SCRIPT...    runs the scripts in turn; a run that stops on an error is halted, and the next
//                                      one runs
#include <kx/engine.h>
#include <kx/host.h>
#include <kx/self_test.h>
#include <kx/window.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int count, char** arguments) {
    const QApplication application{count, arguments};
    if (count < 3) return 2;
    HMOX instance = nullptr;
    HMOXTHREAD thread = nullptr;
    if (MOXINITIATE(&instance, 0) != 0 || MOXCREATETHREAD(instance, &thread) != 0) return 2;
    MOXSETHWNDPARENT(thread, KXCREATEWINDOW(DEFKXMPROC, nullptr, std::strtoul(arguments[1], nullptr, 10)));
    MOXSETUSERIOCALLBACK(instance, [](const StringDescr* text, StringDescr*) -> MOXSTATUS {
        std::printf("%s\n", MOXDESCRTEXT(text));
        std::fflush(stdout);
        return 0;
    });
    MOXSTATUS failure = 0;
    int next = 2;
    QTimer button;
    QObject::connect(&button, &QTimer::timeout, [&] {
        if (next == count) return QApplication::quit();
        const std::string module = "run" + std::to_string(next) + ".mxe";
        MOXSTATUS status = MOXCOMPILE(instance, arguments[next++], module.c_str(), ERRPROC, nullptr, nullptr, nullptr);
        if (status == 0) status = MOXRUN(thread, module.c_str(), nullptr);
        if (status != 0) MOXTHREADHALT(thread), failure = status;
    });
    button.start(0);
    QApplication::exec();
    return MOXTERMINATE(instance) != 0 || failure != 0;
}
