/*
 * Confines a test's classes, data and session bus to the test's own folder, through environment
 * variables that the constructor sets before anything is installed. The install methods then write
 * class and service files below the same paths. Installing a service starts nothing: the bus
 * daemon runs its program on the first request, whereas startServer runs one at once and so needs
 * startBus before it.
 */
#include "tests/automation/server_fixture.h"

#include <cstdlib>

#include "tests/support/locations.h"

namespace kx::test {
namespace {

constexpr const char* kPython = "/usr/bin/python3";

}  // namespace

ServerTest::ServerTest() {
    setenv("XDG_DATA_HOME", folder.path("home").c_str(), 1);
    // Base directories have to be absolute, so the relative entry is there to be ignored; a test
    // puts a class below it that must not be found.
    setenv("XDG_DATA_DIRS", ("relative:" + folder.path("system")).c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder.path("bus")).c_str(), 1);
    setenv("PYTHONPATH", SourcePath("examples/servers").c_str(), 1);
    setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
}

void ServerTest::startBus() {
    const std::string settings = folder.write(
        "bus.conf", "<busconfig><type>session</type><listen>unix:path=" + folder.path("bus") + "</listen><servicedir>" +
                        folder.path("services") + R"(</servicedir><limit name="service_start_timeout">120000</limit>
        <policy context="default"><allow own="*"/><allow send_destination="*"/><allow receive_sender="*"/></policy>
        </busconfig>)");
    bus_.emplace(std::vector<std::string>{"dbus-daemon", "--nofork", "--print-address", "--config-file", settings});
    // The daemon prints its address once it listens, so connections made after this line find it.
    ASSERT_TRUE(bus_->waitForOutput("unix:")) << bus_->errors();
}

void ServerTest::installService(const std::string& busName, const std::string& program) {
    folder.write("services/" + busName + ".service",
                 "[D-BUS Service]\nName=" + busName + "\nExec=" + kPython + " \"" + SourcePath(program) + "\"\n");
}

void ServerTest::startServer(const std::string& program) {
    server_.emplace(std::vector<std::string>{kPython, SourcePath(program)});
    ASSERT_TRUE(server_->waitForOutput("ready")) << server_->errors();
}

void ServerTest::installClass(const std::string& name, const std::string& settings) {
    folder.write("system/kx/classes/" + name + ".ini", settings);
}

void ServerTest::installShelfInProcess() {
    installClass("shelf", ReadFile(SourcePath("examples/servers/shelf_in_process.ini")));
    folder.write("system/kx/classes/shelf_server.so", ReadFile(BuiltPath("examples/shelf_server.so")));
}

void ServerTest::installShelfOnBus() {
    installClass("shelf", ReadFile(SourcePath("examples/servers/shelf_on_bus.ini")));
    installService("org.varnel.Sample.Shelf", "examples/servers/shelf_server.py");
}

std::string ServerTest::runEach(std::string_view setUp, const std::vector<std::string>& statements) {
    std::string source = std::string{setUp} + "\nOn Error Resume Next\n";
    for (const std::string& statement : statements) {
        // Err is put back to 0 after printing, or the next statement would report the same error
        // again.
        source += statement + "\nIf Err Then Print Err & \" \" & Error$ : Err = 0\n";
    }
    return runMain(source);
}

}  // namespace kx::test
