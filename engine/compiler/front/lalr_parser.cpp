// All the rows of the action and goto tables are laid over one another in kEntry. The entry of a row for a key (a
// lookahead, or the state below a reduced rule) is at the row's start plus the key, provided that kEntryKey has the key
// there; otherwise the row's default applies.
#include "engine/compiler/front/lalr_parser.h"

#include "engine/compiler/front/grammar_actions.h"
#include "engine/compiler/front/grammar_tables.h"
#include "engine/compiler/front/scanner.h"

namespace kx::compiler {

namespace {

using namespace grammar;

/// An action above this shifts and goes to that state; one below reduces by the negated rule.
constexpr int kSyntaxError = 0;

constexpr int SymbolOf(Token token) {
    return kSymbolOfToken[static_cast<int>(token)];
}

int LookUp(int row, int key, int fallback) {
    const int index = row + key;
    return index >= 0 && index <= kLastEntry && kEntryKey[index] == key ? kEntry[index] : fallback;
}

}  // namespace

// The slot above a full stack takes the value of an empty rule.
moxLalrParser::moxLalrParser(moxScanner& scanner, ScriptActions& actions)
    : scanner_(scanner), actions_(actions), states_(kMaxDepth), values_(kMaxDepth + 1) {}

inline int moxLalrParser::nextAction(int state) {
    const int byDefault = -kDefaultRule[state];
    if (kActionRow[state] == kNoRow) return byDefault;
    if (lookahead_ == kNoLookahead) lookahead_ = SymbolOf(scanner_.Lex(lookaheadValue_));
    return LookUp(kActionRow[state], lookahead_, byDefault);
}

inline int moxLalrParser::push(int state, int onto) {
    if (onto + 1 == kMaxDepth) {
        scanner_.ReportOverflow();
        return kGivenUp;
    }
    top_ = onto + 1;
    states_[onto + 1] = static_cast<int16_t>(state);
    return state;
}

inline int moxLalrParser::shift(int state) {
    values_[top_ + 1] = lookaheadValue_;
    lookahead_ = kNoLookahead;
    if (recoveryCount_ > 0) --recoveryCount_;
    return push(state, top_);
}

[[gnu::always_inline]] inline int moxLalrParser::reduce(int rule) {
    const int below = top_ - kRuleLength[rule];
    const Reduction outcome = actions_.run(rule, values_[below + 1], &values_[top_]);
    if (outcome != Reduction::Done) [[unlikely]] {
        top_ = below;
        return outcome == Reduction::Rejected ? recover() : kGivenUp;
    }
    const int nonTerminal = kRuleSymbol[rule] - kTerminalCount;
    return push(LookUp(kGotoRow[nonTerminal], states_[below], kDefaultGoto[nonTerminal]), below);
}

bool moxLalrParser::Parse() {
    int state = states_[top_];
    while (state != kAcceptingState && state != kGivenUp) {
        const int action = nextAction(state);
        state = action < kSyntaxError ? reduce(-action) : action > kSyntaxError ? shift(action) : handleSyntaxError();
    }
    return state == kAcceptingState;
}

/// Right after a recovery, the tokens that do not fit are dropped one by one.
int moxLalrParser::handleSyntaxError() {
    if (recoveryCount_ < kRecoveryShifts) return recover();
    if (lookahead_ == SymbolOf(Token::END_OF_INPUT)) return kGivenUp;
    lookahead_ = kNoLookahead;
    return states_[top_];
}

/// Backs up to the nearest state that has a rule with `error`, and takes that. The lookahead stays.
int moxLalrParser::recover() {
    recoveryCount_ = kRecoveryShifts;
    for (; top_ >= 0; --top_) {
        const int action = LookUp(kActionRow[states_[top_]], SymbolOf(Token::YYerror), kSyntaxError);
        if (action > kSyntaxError) return push(action, top_);
    }
    return kGivenUp;
}

}  // namespace kx::compiler
