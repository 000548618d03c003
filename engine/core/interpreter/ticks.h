// When the host gets to see a running script: ticks, breakpoints, Stop, untrapped errors.
//
// Code normally runs without regard for statements. Loops and calls spend a budget, and when it is gone, or the host
// has been called, the interpreter looks up: if a tick is due, an error is waiting or statements are being counted,
// it traces the active procedures, so that their next statement does its prologue. A prologue that finds nothing more
// to wait for takes the traps out again.
#pragma once

#include <kx/thread.h>

#include <cstdint>

#include "engine/core/interpreter/step.h"
#include "engine/core/values/errors.h"

namespace kx {

class Instance;

/// The host's statement callback and its period: `instance.state<StatementCallback>()`.
class StatementCallback {
public:
    explicit StatementCallback(Instance& instance) : instance_{instance} {}

    /// Takes effect at the next statement of every thread.
    void setPeriod(int16_t period);
    int16_t period() const { return period_; }

    bool countsStatements() const { return period_ < 0 || period_ == 1; }
    /// Whether the period is one of time, and has passed.
    bool isOverdue() const;
    /// Counts a statement; true if it gets a tick.
    bool countStatement();
    /// After a tick: a period of time begins now.
    void restartClock();

    MOXPROC routine = nullptr;
    int16_t form = MOX_CALLBACK_PLAIN;

private:
    int32_t statementsPerTick() const { return period_ < 0 ? -period_ : 1; }

    Instance& instance_;
    int16_t period_ = 0;
    int32_t countdown_ = 1;
    int64_t deadline_ = 0;
};

namespace interpreter {

/// Renews the budget, or has the thread stop at its next statement.
void LookUp(moxThread& thread);

/// The same between steps. A request for suspension that is still open then came from something that cannot be called
/// again, such as a class's _new, and is kept for the next statement.
void LookUpBetweenSteps(moxThread& thread);

/// Stands in for the first handler of a statement that must be seen.
void StatementTrap(const Step* step, std::byte* frame, std::byte* top, moxThread& thread);

/// Reports to the host and gives its answer. A request to suspend comes back as Error::SuspendedInReport, except from
/// a Stop statement. Without a callback the answer is the reason.
Error CallStatementCallback(moxThread& thread, Error reason);

/// The same, and an answer other than 0 ends the run.
void InvokeStatementCallback(moxThread& thread, Error reason);

}  // namespace interpreter
}  // namespace kx
