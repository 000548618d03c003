// Runs the tables that Bison makes of grammar.y.
// The driver is our own for the sake of its error recovery, which skips tokens without leaving the state it is in:
// blank lines and comments inside a Type block, among others, parse only that way.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/compiler/front/stack_value.h"

namespace kx::compiler {

class moxScanner;
class ScriptActions;

/// How the action of a rule ended.
enum class Reduction {
    Done,
    Rejected,  ///< Recover as from a syntax error.
    GaveUp,
};

class moxLalrParser {
public:
    moxLalrParser(moxScanner& scanner, ScriptActions& actions);

    /// Reads the whole text. False if it had to give up before the end, for which there may have been no report.
    bool Parse();

private:
    static constexpr int kMaxDepth = 1500;
    /// So many tokens must be shifted after an error before the next one counts as new.
    static constexpr int kRecoveryShifts = 3;

    /// The tops of the two stacks, which grow together: a state, and the value of the symbol that led to it.
    struct Top {
        int16_t* state;
        StackValue* value;
        const int16_t* deepest;  ///< The last slot for a state.
    };

    /// False if the stack is full.
    bool push(Top& top, int state);
    /// The stacks after the recovery from an error, or nothing if the parse has to give up.
    std::optional<Top> recover(Top top);

    moxScanner& scanner_;
    ScriptActions& actions_;
    std::vector<int16_t> states_;
    std::vector<StackValue> values_;
    StackValue lookaheadValue_;
};

}  // namespace kx::compiler
