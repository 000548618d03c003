// A procedure as the interpreter runs it: the layout of its frame, its steps, and the way back from a step to the
// statement and the p-code it came from.
//
// Statements leave no step of their own. When one must be seen (a breakpoint, a tick that is due, a posted error),
// the handler of its first step is exchanged for StatementTrap, which does the statement's prologue and then runs
// the handler it replaced.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/heap/heap.h"
#include "engine/core/interpreter/call_site.h"
#include "engine/core/interpreter/step.h"
#include "engine/core/modules/module.h"

namespace kx {

struct PreparedProcedure {
    struct Statement {
        uint16_t offset = 0;  ///< Of its opcode.
        uint16_t line = 0;    ///< Counted from the procedure's first.
        uint32_t firstStep = 0;
        interpreter::Handler handler = nullptr;  ///< The first step's own.
        bool hasBreakpoint = false;
    };

    struct Origin {
        uint16_t offset;  ///< Of the instruction that was being translated; it never decreases.
        uint16_t statement;
    };

    /// The record for a procedure of a loaded module, made on first use. It has no steps until `translate`.
    static PreparedProcedure& Of(Instance& instance, ModuleRecord& module, uint16_t index);

    PreparedProcedure(Instance& owner, ModuleRecord& ownModule, uint16_t ownIndex);

    /// Makes the steps, unless that has been done.
    void translate();

    const ProcTableEntry& entry() const { return module.procedures[index]; }

    /// The statement that a step belongs to. Statement 0 is the procedure's entry, before the first real one.
    size_t statementOf(const interpreter::Step* step) const { return originOf(step).statement; }
    const Origin& originOf(const interpreter::Step* step) const {
        return origins[static_cast<size_t>(step - steps.data())];
    }
    const interpreter::Step* firstStepOf(size_t statement) const { return &steps[statements[statement].firstStep]; }
    /// The statement whose opcode is at that offset.
    std::optional<size_t> statementAt(uint16_t offset) const;
    /// The step at which the code from that offset on begins.
    const interpreter::Step* stepAt(uint16_t offset) const;
    /// The source line of a step.
    uint16_t lineOf(const interpreter::Step* step) const;
    /// The handler that carries a step out, whether or not a trap stands in for it.
    interpreter::Handler handlerOf(const interpreter::Step* step) const;

    /// Traps every statement, or only those with breakpoints.
    void trace(bool on);
    void setBreakpoint(size_t statement, bool on);

    // What a call and a return read comes first.

    const interpreter::Step* firstStep = nullptr;
    /// The frame size, once a call needs to check nothing else; until then, more than any stack has.
    uint32_t entryDemand = kNeverFits;
    uint32_t frameSize = 0;
    uint32_t argumentBytes = 0;

    uint32_t descriptorOffset = 0;  ///< Where the descriptor area begins in the frame.
    uint32_t expressionSize = 0;    ///< The most that its expressions use above the frame.

    /// The offsets of its String and Variant locals, when it has no others that own anything.
    std::vector<int32_t> stringLocals;
    std::vector<int32_t> variantLocals;
    /// It has, so that leaving it takes the general walk instead.
    bool walksLocals = false;

    Instance& instance;
    ModuleRecord& module;
    uint16_t index;

    std::vector<interpreter::Step> steps;
    std::vector<Origin> origins;  ///< For each step.
    std::vector<Statement> statements;
    bool traced = false;
    int breakpointCount = 0;

    // What steps point to.
    std::vector<HeapBlock<void>> constants;
    std::vector<std::unique_ptr<CallSite>> callSites;

    static constexpr uint32_t kNeverFits = 1 << 30;

private:
    void listOwningLocals();
    void patch(size_t statement);
};

}  // namespace kx
