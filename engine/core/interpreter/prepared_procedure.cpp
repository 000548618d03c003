/*
 * Works out a procedure's frame layout from its first instruction, and after `translate` leads
 * from steps to statements and p-code offsets and back. The lookups rely on `origins` running
 * parallel to `steps`, with offsets that never decrease. Traps are written into the steps
 * themselves, while each statement record keeps the handler to put back.
 */
#include "engine/core/interpreter/prepared_procedure.h"

#include <algorithm>

#include "engine/core/instance/instance.h"
#include "engine/core/interpreter/ticks.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/modules/instruction.h"

namespace kx {

using interpreter::Step;

PreparedProcedure& PreparedProcedure::Of(Instance& instance, ModuleRecord& module, uint16_t index) {
    auto& prepared = module.prepared[index];
    if (!prepared) prepared = std::make_shared<PreparedProcedure>(instance, module, index);
    return *prepared;
}

PreparedProcedure::PreparedProcedure(Instance& owner, ModuleRecord& ownModule, uint16_t ownIndex)
    : instance{owner}, module{ownModule}, index{ownIndex} {
    const auto enter = DecodeInstruction(entry().code, 0);
    // Without a readable first instruction the sizes stay 0 and no local is listed, while
    // `entryDemand` keeps kNeverFits.
    if (!enter) return;
    const auto [descriptorCount, localsSize, argumentSize, releaseAreaSize, unused] = enter->operands;
    frameSize = static_cast<uint32_t>(interpreter::SlotSizeFor(static_cast<size_t>(localsSize)));
    // Pending releases are kept beside the stack, but their area still counts towards error 28.
    if (instance.has(MOX_INSTANCE_COPY_VARIANT_TEXT)) {
        frameSize += static_cast<uint32_t>(interpreter::SlotSizeFor(static_cast<size_t>(releaseAreaSize)));
    }
    argumentBytes = static_cast<uint32_t>(argumentSize);
    // The descriptors end the frame, so this must follow the addition of the release area: 96
    // bytes with 16 of descriptors give 80.
    descriptorOffset = frameSize - static_cast<uint32_t>(descriptorCount) * uint32_t{kDescriptorSlotSize};
    listOwningLocals();
}

void PreparedProcedure::listOwningLocals() {
    for (const VarEntry& local : entry().locals.entries) {
        const bool owns = (local.flags & (storage_flag::kRelease | storage_flag::kInitialise)) != 0;
        if (!local.has(storage_flag::kAutomatic) || !owns) continue;
        if (local.type.is(TypeCode::String) && !local.type.isArray()) {
            // A String's offset counts from the descriptor area, a Variant's from the frame; the
            // sum makes both lists hold frame offsets.
            stringLocals.push_back(static_cast<int32_t>(descriptorOffset + local.offset));
        } else if (local.type.is(TypeCode::Variant) && !local.type.isArray()) {
            variantLocals.push_back(local.offset);
        } else {
            walksLocals = true;
        }
    }
}

void PreparedProcedure::translate() {
    if (firstStep != nullptr) return;
    interpreter::Translator{*this}.run();
    // Saved before `patch` can set a trap, since it restores handlers from here.
    for (Statement& statement : statements) statement.handler = steps[statement.firstStep].run;
    firstStep = steps.data();
    if (expressionSize <= interpreter::EvalStack::kSlack) entryDemand = frameSize;
}

std::optional<size_t> PreparedProcedure::statementAt(uint16_t offset) const {
    const auto found = std::partition_point(statements.begin() + 1, statements.end(),
                                            [&](const Statement& statement) { return statement.offset < offset; });
    // With statements at 6 and 14, offset 10 finds the latter and is refused.
    if (found == statements.end() || found->offset != offset) return std::nullopt;
    return static_cast<size_t>(found - statements.begin());
}

const Step* PreparedProcedure::stepAt(uint16_t offset) const {
    // The last step leaves the procedure, and stands for everything beyond the code.
    const auto found = std::partition_point(origins.begin(), origins.end() - 1,
                                            [&](const Origin& origin) { return origin.offset < offset; });
    // Of several steps from one instruction this is the first: with origins 4, 4, 9, 12, offset 4
    // gives step 0 and offset 5 step 2.
    return &steps[static_cast<size_t>(found - origins.begin())];
}

uint16_t PreparedProcedure::lineOf(const Step* step) const {
    return static_cast<uint16_t>(entry().firstLine + statements[statementOf(step)].line);
}

interpreter::Handler PreparedProcedure::handlerOf(const Step* step) const {
    return step->run == interpreter::StatementTrap ? statements[statementOf(step)].handler : step->run;
}

void PreparedProcedure::trace(bool on) {
    if (traced == on) return;
    traced = on;
    for (size_t statement = 1; statement < statements.size(); ++statement) patch(statement);
}

void PreparedProcedure::setBreakpoint(size_t statement, bool on) {
    // Only a change counts: setting a breakpoint twice adds 1 - 1 = 0. The old flag is needed for
    // this, so it is overwritten afterwards.
    breakpointCount += int{on} - int{statements[statement].hasBreakpoint};
    statements[statement].hasBreakpoint = on;
    patch(statement);
}

void PreparedProcedure::patch(size_t statement) {
    const Statement& record = statements[statement];
    // Ending a trace leaves the trap wherever a breakpoint still wants it.
    steps[record.firstStep].run = traced || record.hasBreakpoint ? interpreter::StatementTrap : record.handler;
}

}  // namespace kx
