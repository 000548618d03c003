// Source text: compiled, and run in the sandbox, both as it is and optimised.
#include <kx/modules.h>

#include "engine/core/values/errors.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

void Run(std::string_view input) {
    for (const char* options : {"", "-O -w1 -ZA"}) {
        SandboxedEngine engine;
        if (!engine.compile(input, options)) return;
        HMOXMODULE module = 0;
        const Error loaded = ToError(MOXLOAD(engine.instance(), SandboxedEngine::kModuleFile, &module));
        Require(loaded != Error::BadModule && loaded != Error::Internal, "the loader accepts what the compiler wrote");
        if (!Failed(loaded)) engine.run();
    }
}

Inputs Seeds(const Inputs& scripts) {
    return scripts;
}

}  // namespace

const Target kSourceTarget{"source", Run, Seeds};

}  // namespace kx::fuzz
