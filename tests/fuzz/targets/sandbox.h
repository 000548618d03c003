// Keeps fuzzed scripts from reaching anything outside the process. The engine itself is no sandbox and has no switch
// for this: the harness puts its own services, hooks and clock in the place of the library's.
#pragma once

#include <kx/engine.h>
#include <kx/host.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process/clock.h"

namespace kx {
class Services;
}

namespace kx::fuzz {

/// While one lives, a new instance has no automation, clipboard, DDE, SQL or callbacks, loads no library, calls no
/// native routine, and gives error 70 for every builtin that is not known to be harmless. Its file hooks see only the
/// sandbox's files. Time stands still.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();

    std::map<std::string, std::string> files;

    struct OpenFile {
        std::string* bytes;
        size_t position = 0;
    };
    std::vector<OpenFile> openFiles;  ///< By handle.

private:
    class StoppedClock final : public platform::Clock {
        int64_t microseconds() override { return 0; }
        int64_t coarseMilliseconds() override { return 0; }
        int64_t wallMicroseconds() override { return 1'000'000'000'000'000; }
        bool setWallMicroseconds(int64_t) override { return false; }
    };

    Services& libraryServices_;
    StoppedClock clock_;
    platform::ScopedClock scopedClock_{clock_};
};

/// An instance in a sandbox of its own, with one module.
class SandboxedEngine {
public:
    static constexpr const char* kModuleFile = "script.mxe";
    static constexpr int kStatementBudget = 2000;

    SandboxedEngine();
    ~SandboxedEngine();

    HMOX instance() const { return instance_; }
    std::string& moduleFile() { return sandbox_.files[kModuleFile]; }

    /// Whether it gave a module.
    bool compile(std::string_view source, const char* options = "");

    /// Runs the module's Main until it ends or has used up the budget. Gives the number of the error that stopped it,
    /// or else MOXRUN's result.
    MOXSTATUS run();

private:
    Sandbox sandbox_;
    HMOX instance_ = nullptr;
};

/// A client of the host layer in a sandbox of its own. That layer opens the script files that it is given by path.
class SandboxedClient {
public:
    explicit SandboxedClient(KXSTATEMENTPROC onStatement = [](HKXCLIENT, intptr_t, MOXSTATUS code) { return code; });
    ~SandboxedClient();

    HKXCLIENT get() const { return client_; }
    /// Lets the engine's search find a real file.
    void allow(const std::string& path) { sandbox_.files[path]; }

private:
    Sandbox sandbox_;
    HKXWINDOW window_;
    HKXCLIENT client_ = nullptr;
};

}  // namespace kx::fuzz
