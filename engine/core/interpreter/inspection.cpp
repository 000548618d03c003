#include "engine/core/interpreter/inspection.h"

#include <algorithm>

#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/prepared_procedure.h"
#include "engine/core/values/object_handle.h"

namespace kx {

std::vector<ActiveProcedure> ActiveProcedures(const moxThread& thread) {
    std::vector<ActiveProcedure> active;
    if (!thread.machine.hasFrame()) return active;
    const interpreter::Step* step = thread.machine.registers.current;
    for (interpreter::CallFrame* frame = &thread.machine.frame(); frame != nullptr; frame = frame->callerFrame()) {
        const PreparedProcedure& procedure = *frame->procedure;
        active.push_back({.module = &procedure.module,
                          .procedure = procedure.index,
                          .line = procedure.lineOf(step),
                          .object = ObjectOfHandle(frame->object),
                          .locals = frame->locals(),
                          .descriptors = frame->locals() + procedure.descriptorOffset,
                          .moduleData = PointerAt<std::byte>(frame->moduleData)});
        if (frame->returnTo != nullptr) step = frame->returnTo - 1;
    }
    return active;
}

bool SetStatementBreakpoint(Instance& instance, ModuleRecord& module, uint16_t procedure, uint16_t offset, bool on) {
    if (procedure >= module.procedures.size()) return false;
    PreparedProcedure& prepared = PreparedProcedure::Of(instance, module, procedure);
    prepared.translate();
    const auto statement = prepared.statementAt(offset);
    if (statement) prepared.setBreakpoint(*statement, on);
    return statement.has_value();
}

bool ModuleHasBreakpoints(const ModuleRecord& module) {
    return std::any_of(module.prepared.begin(), module.prepared.end(),
                       [](const auto& procedure) { return procedure && procedure->breakpointCount > 0; });
}

}  // namespace kx
