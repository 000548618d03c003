// An instance whose scripts see only the classes that the test installs, and only a bus that the test starts.
#pragma once

#include <optional>
#include <string>

#include "tests/support/engine_fixture.h"
#include "tests/support/virtual_display.h"

namespace kx::test {

class ServerTest : public EngineTest {
protected:
    ServerTest();

    /// A program that is installed as a service starts when it is first asked for.
    void startBus();
    void stopBus() { bus_.reset(); }
    void installService(const std::string& busName, const std::string& program);
    /// Starts a Python server of the source tree, and waits until it is there.
    void startServer(const std::string& program);

    void installClass(const std::string& name, const std::string& settings);
    void installShelfInProcess();
    void installShelfOnBus();

    /// Runs statements one at a time, and prints the number and text of each error.
    std::string runEach(std::string_view setUp, const std::vector<std::string>& statements);

private:
    std::optional<BackgroundProgram> bus_;
    std::optional<BackgroundProgram> server_;
};

}  // namespace kx::test
