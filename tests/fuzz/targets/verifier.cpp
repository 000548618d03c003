// Modules as a writer that got them wrong would leave them: each input is sealed again, so that its checksum holds and
// only the verifier stands between it and the interpreter. Each is decoded and verified, and nothing runs: whatever its
// tables and its code say, the verifier must come to an answer.
#include <span>
#include <vector>

#include "engine/core/modules/module_checksum.h"
#include "engine/core/modules/module_decoder.h"
#include "engine/core/modules/verifier.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

void Run(std::string_view input) {
    std::vector<uint8_t> file(input.begin(), input.end());
    size_t size = 0;
    if (Failed(MeasureModule(file, size)) || size > file.size()) return;
    const std::span<const uint8_t> pieces[] = {std::span{file}.first(size)};
    module_file::SealModule(file, pieces);
    ModuleContents contents;
    if (Failed(DecodeModule(file, contents))) return;
    VerifyModule(contents);
}

Inputs Seeds(const Inputs& scripts) {
    Inputs modules;
    for (const std::string& script : scripts) {
        SandboxedEngine engine;
        if (engine.compile(script, modules.size() % 2 == 0 ? "" : "-O")) modules.push_back(engine.moduleFile());
    }
    return modules;
}

}  // namespace

const Target kVerifierTarget{"verifier", Run, Seeds};

}  // namespace kx::fuzz
