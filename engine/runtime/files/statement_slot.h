// Where a Print or Input statement keeps its state: in the running frame, from its first builtin call to its last.
// A thread keeps the state of the last statement for the next, so that a loop of them allocates nothing.
#pragma once

#include <memory>

#include "engine/core/instance/thread.h"

namespace kx::runtime {

template <class State, StatementKind kKind>
class StatementSlot {
public:
    /// A state for a new statement. It may be a used one, which the caller resets.
    static State& begin(moxThread& thread) {
        auto& slot = thread.statementState(kKind);
        slot = std::move(thread.attached<StatementSlot>().spare_);
        if (!slot) slot = std::make_unique<State>();
        return static_cast<State&>(*slot);
    }

    static State& current(moxThread& thread) {
        StatementState* state = thread.statementState(kKind).get();
        // Only a damaged module, or a jump into the middle of a statement, gets here without one.
        if (!state) thread.raise(Error::Internal);
        return static_cast<State&>(*state);
    }

    static void end(moxThread& thread) {
        thread.attached<StatementSlot>().spare_ = std::move(thread.statementState(kKind));
    }

private:
    std::unique_ptr<StatementState> spare_;
};

}  // namespace kx::runtime
