// Compiled modules: loaded, listed, translated, unloaded, and run with a statement budget, as they are, so that a
// changed module must be refused by its checksum or run to a status.
#include <kx/modules.h>
#include <kx/registration.h>

#include "engine/compiler/output/listing.h"
#include "engine/core/instance/instance.h"
#include "engine/core/interpreter/prepared_procedure.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

/// Every library is there, and each of its entries is a data type's service routine that does nothing.
void PretendLibraries(HMOX instance) {
    static constexpr MOXADTPROC kIdleRoutine = [](int16_t, _TAGMOX_HADT*, int32_t) -> int16_t { return 0; };
    MOXSETDLLFUNCS(
        instance, [](const char*, MOX_HCONTEXT) -> HMOXLIBRARY { return 1; },
        [](HMOXLIBRARY, const char*, MOX_HCONTEXT) { return reinterpret_cast<MOXPROC>(kIdleRoutine); },
        [](HMOXLIBRARY, MOX_HCONTEXT) {});
}

void Describe(HMOX instance, HMOXMODULE module, int16_t procedure) {
    ProcInfo info;
    MOXGETPROCINFO(instance, module, procedure, &info, sizeof info);
    char names[200];
    MOXGETPARAMETERNAMES(instance, module, procedure, names, sizeof names);
    MOXTYPE types[10];
    MOXGETPROCPROTOTYPE(instance, module, procedure, types, std::size(types));
}

void Run(std::string_view input) {
    SandboxedEngine engine;
    PretendLibraries(engine.instance());
    engine.moduleFile() = input;
    HMOXMODULE handle = 0;
    if (MOXLOAD(engine.instance(), SandboxedEngine::kModuleFile, &handle) != 0) return;

    Instance& instance = *Instance::fromHandle(engine.instance());
    ModuleRecord& module = *instance.state<ModuleTable>().find(handle);
    compiler::ListModule(module, "Sub Main\nEnd Sub\n");
    for (uint16_t index = 0; index < module.procedures.size(); ++index) {
        Describe(&instance, handle, static_cast<int16_t>(index));
        ExportStatus([&] { PreparedProcedure::Of(instance, module, index).translate(); });
    }
    Require(MOXUNLOAD(&instance, handle) == 0, "a module that has not run can be unloaded");
    engine.run();
}

/// No test script has a data type, since only a host can register one.
std::string ModuleWithDataType() {
    SandboxedEngine engine;
    const MOX_ADTMEMBER members[] = {{"successor", MOX_TYPE_THIS_ADT, 4}};
    const MOX_ADTROUTINES routines{"nodes", "Manage", MOX_ORDINAL(7), MOX_ORDINAL(8), "Assign"};
    MOXREGISTERADT(engine.instance(), "Node", 0, std::size(members), members, 0, nullptr, 0, &routines);
    Require(engine.compile("Global g As Node\nDim m As Node\nSub Main\nm = g.successor\nEnd Sub\n"),
            "a script with a data type compiles");
    return engine.moduleFile();
}

Inputs Seeds(const Inputs& scripts) {
    Inputs modules = {ModuleWithDataType()};
    for (const std::string& script : scripts) {
        SandboxedEngine engine;
        if (engine.compile(script, modules.size() % 2 == 0 ? "" : "-O")) modules.push_back(engine.moduleFile());
    }
    return modules;
}

}  // namespace

const Target kModuleTarget{"module", Run, Seeds};

}  // namespace kx::fuzz
