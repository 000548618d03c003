// What a debugger may ask of the interpreter: the active procedures of a thread, and breakpoints.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kx {

class Instance;
class moxThread;
struct ModuleRecord;

struct ActiveProcedure {
    ModuleRecord* module;
    uint16_t procedure;
    uint16_t line;           ///< The source line of the statement it is in.
    void* object;            ///< "Me" in an object module.
    std::byte* locals;       ///< The frame pointer. Parameters lie below it, as module_format.h says.
    std::byte* descriptors;  ///< The frame's descriptor area.
    std::byte* moduleData;   ///< The module's variables; in an object module, the object's.
};

/// The thread's frames, innermost first; none for an idle thread.
std::vector<ActiveProcedure> ActiveProcedures(const moxThread& thread);

/// The innermost of them, and how many there are. Neither allocates: a debugger asks at every statement, and a lack of
/// memory must not turn into a failure to tell where a thread is.
std::optional<ActiveProcedure> InnermostProcedure(const moxThread& thread);
size_t CallDepth(const moxThread& thread);

/// Sets or clears the breakpoint on the statement whose opcode lies at `offset` in the procedure's code; false if no
/// statement begins there. It may be called at any time, and lasts until the module is unloaded.
bool SetStatementBreakpoint(Instance& instance, ModuleRecord& module, uint16_t procedure, uint16_t offset, bool on);

/// Whether any statement of the module has a breakpoint.
bool ModuleHasBreakpoints(const ModuleRecord& module);

}  // namespace kx
