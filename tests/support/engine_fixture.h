// An engine instance in a scratch folder, for tests that compile and run scripts through the public API.
// The suite links KX220E, or kx_engine if it also looks inside.
#pragma once

#include <gtest/gtest.h>
#include <kx/compile.h>
#include <kx/engine.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace kx::test {

struct CompileMessage {
    int code = 0;  ///< Read as unsigned, like the ids of the texts: 63426 and not -2110.
    int line = 0;
    std::string text;
    std::string source;
};

struct CompileOutcome {
    MOXSTATUS status = 0;
    std::vector<CompileMessage> messages;  ///< Warnings too.

    /// "code@line" for each message, with blanks between them.
    std::string summary() const;
};

class EngineTest : public testing::Test {
protected:
    /// The files that `compile` writes.
    static constexpr const char* kSourceFile = "script.kxs";
    static constexpr const char* kModuleFile = "script.mxe";

    EngineTest();
    ~EngineTest() override;

    HMOX instance() const { return instance_; }
    HMOXTHREAD thread() const { return thread_; }

    /// Compiles `source` into `module`, going on after every error.
    CompileOutcome compile(std::string_view source, const char* options = "", MOXCOMPILEINITPROC onInit = nullptr,
                           const char* module = kModuleFile);

    /// Runs a module's Main and gives what it printed, each line with a line feed behind it. If the run failed, a last
    /// line says "error N".
    std::string runModule(const char* module = kModuleFile);

    /// Compiles and runs a script. One that does not compile gives its messages, each on a line.
    std::string run(std::string_view source, const char* options = "", MOXCOMPILEINITPROC onInit = nullptr);
    /// The same for the statements of a Sub Main.
    std::string runMain(std::string_view statements) { return run(InMain(statements)); }

    /// A script whose Sub Main has these statements, from line 2 on.
    static std::string InMain(std::string_view statements);

    ScratchFolder folder;

private:
    HMOX instance_ = nullptr;
    HMOXTHREAD thread_ = nullptr;
};

}  // namespace kx::test
