// Runs the tables that Bison makes of grammar.y.
// The driver is our own for the sake of its error recovery, which skips tokens without leaving the state it is in:
// blank lines and comments inside a Type block, among others, parse only that way.
#pragma once

#include <cstdint>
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
    static constexpr int kNoLookahead = -1;
    /// So many tokens must be shifted after an error before the next one counts as new.
    static constexpr int kRecoveryShifts = 3;

    static constexpr int kGivenUp = -1;

    int nextAction(int state);

    // Each of these gives the state that is then on top, or kGivenUp.
    int push(int state, int onto);
    int shift(int state);
    int reduce(int rule);
    int handleSyntaxError();
    int recover();

    moxScanner& scanner_;
    ScriptActions& actions_;
    std::vector<int16_t> states_;
    std::vector<StackValue> values_;
    int top_ = 0;
    int lookahead_ = kNoLookahead;  ///< As a symbol of the tables.
    StackValue lookaheadValue_;
    int recoveryCount_ = 0;
};

}  // namespace kx::compiler
