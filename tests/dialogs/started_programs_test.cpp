// What scripts start, in a Qt host whose own loop watches the library's descriptor: the library reaps each program
// once it has ended, though nothing but that loop calls it any more.
#include <kx/window.h>

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/program.h"

namespace kx::test {
namespace {

/// Runs the host's loop until none of `children` is left to reap, or some seconds have passed.
bool ServeUntilReaped(const std::vector<pid_t>& children) {
    const auto allReaped = [&] { return std::none_of(children.begin(), children.end(), IsUnreaped); };
    QEventLoop loop;
    QSocketNotifier work{KXDESCRIPTOR(), QSocketNotifier::Read};
    QObject::connect(&work, &QSocketNotifier::activated, [&] {
        KXDISPATCH(0);
        if (allReaped()) loop.quit();
    });
    QTimer::singleShot(20'000, &loop, &QEventLoop::quit);
    loop.exec();
    return allReaped();
}

TEST_F(DialogTest, ProgramsThatScriptsStartAreReapedByTheHostsOwnLoop) {
    // With a box shown first, the toolkit's loop is also the library's, and it goes round inside KXDISPATCH.
    ASSERT_EQ(start(InMain("MsgBox \"first\"")), kSuspended);
    ASSERT_EQ(command(MOX_ID_DEFAULT_BUTTON), 0);
    ASSERT_EQ(start(InMain("Shell \"sleep 0.2\"\nShell \"sleep 0.5\"")), 0);
    const std::vector<pid_t> children = ChildProcesses();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_TRUE(ServeUntilReaped(children));
}

}  // namespace
}  // namespace kx::test
