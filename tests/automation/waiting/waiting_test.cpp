// What the host may do from the message pump while a script waits for another program.
#include <kx/dde.h>

#include "engine/core/instance/instance.h"
#include "platform/messages/pump.h"
#include "tests/automation/server_fixture.h"

namespace kx::test {
namespace {

/// Runs an action once, from the next wait.
class Interruption : platform::EventSource {
public:
    // Serving begins with construction, so an Interruption has to be made directly before the call
    // that it is to interrupt.
    explicit Interruption(std::function<void()> action) : action_{std::move(action)} { startServing(-1); }

private:
    bool dispatch() override {
        // Comes before the action, which may itself wait and would otherwise be run again from
        // that inner wait.
        stopServing();
        action_();
        return true;
    }

    std::function<void()> action_;
};

using Waiting = ServerTest;

TEST_F(Waiting, AHaltEndsTheWaitForAServerThatHangs) {
    installClass("odd", "[Class]\nProgID=Odd\nCLSID={00000000-0000-0000-0000-0000000000DD}\nBusName=org.varnel.Test");
    startBus();
    startServer("tests/automation/odd_server.py");
    // The object is made in a run of its own, so that the halt below falls into the wait for Hang
    // and not into the one for CreateObject.
    ASSERT_EQ(run("Global o As Object\n" + InMain(R"(Set o = CreateObject("Odd"))")), "");

    ASSERT_EQ(compile("Global o As Object\n" + InMain("On Error Resume Next : o.Hang : Print Err")).status, 0);
    const Interruption halt{[&] { MOXTHREADHALT(thread()); }};
    // On Error Resume Next does not catch a halt: Print Err is not reached, and the run itself
    // ends with the error.
    EXPECT_EQ(runModule(), "error -1005\n");
}

TEST_F(Waiting, DdeExchangesDoNotNestAndSurviveTheEndOfTheirChannel) {
    startBus();
    startServer("tests/automation/odd_dde_server.py");
    const MOX_HCONTEXT context = Instance::fromHandle(instance())->context.handle();
    const int16_t channel = DDEINITIATE(context, "Sample Notes", "Notes");

    int16_t nestedError = 0;
    const Interruption nested{[&] {
        EXPECT_EQ(DDEEXECUTE(context, channel, "[Clear]"), 0);
        // Read inside the action, because the outer request sets a code of its own when it ends.
        nestedError = DDEAPPRETURNCODE(context);
        DDETERMINATE(context, channel);
    }};
    // The action closes the channel while this request is still waiting on it. The request must
    // end as an ordinary timeout with an empty string.
    EXPECT_EQ(DDEREQUEST(context, channel, "slow").length, 0);
    EXPECT_EQ(nestedError, MOX_DDE_ERROR_REENTERED);
    EXPECT_EQ(DDEAPPRETURNCODE(context), MOX_DDE_ERROR_REQUEST_TIMEOUT);
}

}  // namespace
}  // namespace kx::test
