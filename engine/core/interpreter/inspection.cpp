#include "engine/core/interpreter/inspection.h"

#include <algorithm>

#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/prepared_procedure.h"
#include "engine/core/values/object_handle.h"

namespace kx {

namespace {

ActiveProcedure Describe(interpreter::CallFrame& frame, const interpreter::Step* step) {
    const PreparedProcedure& procedure = *frame.procedure;
    return {.module = &procedure.module,
            .procedure = procedure.index,
            .line = procedure.lineOf(step),
            .object = ObjectOfHandle(frame.object),
            .locals = frame.locals(),
            .descriptors = frame.locals() + procedure.descriptorOffset,
            .moduleData = PointerAt<std::byte>(frame.moduleData)};
}

}  // namespace

std::vector<ActiveProcedure> ActiveProcedures(const moxThread& thread) {
    std::vector<ActiveProcedure> active;
    if (!thread.machine.hasFrame()) return active;
    const interpreter::Step* step = thread.machine.registers.current;
    for (interpreter::CallFrame* frame = &thread.machine.frame(); frame != nullptr; frame = frame->callerFrame()) {
        active.push_back(Describe(*frame, step));
        if (frame->returnTo != nullptr) step = frame->returnTo - 1;
    }
    return active;
}

std::optional<ActiveProcedure> InnermostProcedure(const moxThread& thread) {
    if (!thread.machine.hasFrame()) return std::nullopt;
    return Describe(thread.machine.frame(), thread.machine.registers.current);
}

size_t CallDepth(const moxThread& thread) {
    if (!thread.machine.hasFrame()) return 0;
    size_t depth = 0;
    for (const interpreter::CallFrame* frame = &thread.machine.frame(); frame != nullptr; frame = frame->callerFrame())
        ++depth;
    return depth;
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
