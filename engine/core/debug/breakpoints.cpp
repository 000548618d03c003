#include "engine/core/debug/breakpoints.h"

#include <kx/debug.h>

#include <algorithm>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/interpreter/inspection.h"
#include "engine/core/modules/instruction.h"

namespace kx {
namespace {

static_assert(sizeof(BreakpointLocation) == 6);

struct BreakpointEntry {
    ModuleHandle module;
    uint16_t line;
    uint16_t procedure;
    uint16_t offset;  ///< Of the statement's opcode.

    bool operator==(const BreakpointEntry&) const = default;
};

bool BeginsStatement(Op op) {
    return op == Op::STATEMENT_B || op == Op::STATEMENT_W || op == Op::BREAKPT_B || op == Op::BREAKPT_W;
}

std::optional<BreakpointEntry> FindStatement(const ModuleRecord& module, uint16_t line, bool takesNextLine) {
    const auto procedure = std::find_if(module.procedures.begin(), module.procedures.end(), [&](const auto& each) {
        return each.firstLine <= line && line <= each.lastLine;
    });
    if (procedure == module.procedures.end()) return std::nullopt;

    for (const Instruction& instruction : Instructions(procedure->code)) {
        if (!BeginsStatement(instruction.op)) continue;
        const auto found = static_cast<uint16_t>(procedure->firstLine + instruction.operands[0]);
        if (found < line) continue;
        if (found > line && !takesNextLine) break;
        return BreakpointEntry{module.handle, found, static_cast<uint16_t>(procedure - module.procedures.begin()),
                               static_cast<uint16_t>(instruction.offset)};
    }
    return std::nullopt;
}

class BreakpointTable {
public:
    explicit BreakpointTable(Instance& instance) : instance_{instance} {}

    Error get(size_t slot, BreakpointLocation& location) const {
        if (slot >= slots_.size()) return Error::NoSuchBreakpoint;
        if (!slots_[slot]) return Error::UnusedBreakpoint;
        location = {slots_[slot]->module, slots_[slot]->line};
        return Error::None;
    }

    Error set(size_t slot, const BreakpointLocation& location, bool takesNextLine) {
        const ModuleRecord* module = instance_.state<ModuleTable>().find(location.module);
        if (!module) return Error::BadModuleHandle;
        const auto entry = FindStatement(*module, location.line, takesNextLine);
        slots_.reserve(slot + 1);
        if (!entry || !mark(*entry, true)) return Error::NoStatementOnLine;
        if (slot >= slots_.size()) slots_.resize(slot + 1);
        replace(slot, entry);
        return Error::None;
    }

    Error clear(size_t slot) {
        if (slot >= slots_.size()) return Error::NoSuchBreakpoint;
        replace(slot, std::nullopt);
        compact();
        return Error::None;
    }

    void drop(ModuleHandle module) {
        for (auto& entry : slots_) {
            if (entry && entry->module == module) entry.reset();
        }
        compact();
    }

private:
    bool mark(const BreakpointEntry& entry, bool on) {
        ModuleRecord* module = instance_.state<ModuleTable>().find(entry.module);
        return module && SetStatementBreakpoint(instance_, *module, entry.procedure, entry.offset, on);
    }

    void replace(size_t slot, std::optional<BreakpointEntry> entry) {
        const auto old = std::exchange(slots_[slot], entry);
        if (old && std::find(slots_.begin(), slots_.end(), old) == slots_.end()) mark(*old, false);
    }

    void compact() {
        while (!slots_.empty() && !slots_.back()) slots_.pop_back();
    }

    Instance& instance_;
    std::vector<std::optional<BreakpointEntry>> slots_;  ///< Up to the highest in use.
};

}  // namespace

void DropModuleBreakpoints(Instance& instance, ModuleHandle module) {
    if (auto* table = instance.findState<BreakpointTable>()) table->drop(module);
}

}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXSETBREAKPOINT(HMOX handle, int16_t slot, const BreakpointLocation* location, int16_t,
                                              uint16_t flags) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (slot < 0 || slot >= MOX_BREAKPOINT_SLOTS) return Error::NoSuchBreakpoint;
        BreakpointTable& table = instance.state<BreakpointTable>();
        if (flags & MOX_BREAKPOINT_CLEAR) return table.clear(slot);
        return location ? table.set(slot, *location, flags & MOX_BREAKPOINT_NEXT_LINE) : Error::InvalidProcedureCall;
    });
}

MOXSTATUS kx::host::entries::MOXGETBREAKPOINT(HMOX handle, int16_t slot, BreakpointLocation* location, int16_t) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (slot < 0) return Error::NoSuchBreakpoint;
        return location ? instance.state<BreakpointTable>().get(slot, *location) : Error::InvalidProcedureCall;
    });
}
