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

inline int moxLalrParser::nextAction() {
    const int state = states_[top_];
    const int byDefault = -kDefaultRule[state];
    if (kActionRow[state] == kNoRow) return byDefault;
    if (lookahead_ == kNoLookahead) lookahead_ = SymbolOf(scanner_.Lex(lookaheadValue_));
    return LookUp(kActionRow[state], lookahead_, byDefault);
}

inline bool moxLalrParser::push(int state) {
    if (top_ + 1 == kMaxDepth) {
        scanner_.ReportOverflow();
        return false;
    }
    states_[++top_] = static_cast<int16_t>(state);
    return true;
}

inline bool moxLalrParser::shift(int state) {
    values_[top_ + 1] = lookaheadValue_;
    lookahead_ = kNoLookahead;
    if (recoveryCount_ > 0) --recoveryCount_;
    return push(state);
}

[[gnu::always_inline]] inline bool moxLalrParser::reduce(int rule) {
    StackValue* last = &values_[top_];
    top_ -= kRuleLength[rule];
    switch (actions_.run(rule, values_[top_ + 1], last)) {
        case Reduction::Done: break;
        case Reduction::Rejected: return recover();
        case Reduction::GaveUp: return false;
    }
    const int nonTerminal = kRuleSymbol[rule] - kTerminalCount;
    return push(LookUp(kGotoRow[nonTerminal], states_[top_], kDefaultGoto[nonTerminal]));
}

bool moxLalrParser::Parse() {
    while (states_[top_] != kAcceptingState) {
        const int action = nextAction();
        const bool goesOn = action < kSyntaxError   ? reduce(-action)
                            : action > kSyntaxError ? shift(action)
                                                    : handleSyntaxError();
        if (!goesOn) return false;
    }
    return true;
}

/// Right after a recovery, the tokens that do not fit are dropped one by one.
bool moxLalrParser::handleSyntaxError() {
    if (recoveryCount_ < kRecoveryShifts) return recover();
    if (lookahead_ == SymbolOf(Token::END_OF_INPUT)) return false;
    lookahead_ = kNoLookahead;
    return true;
}

/// Backs up to the nearest state that has a rule with `error`, and takes that. The lookahead stays.
bool moxLalrParser::recover() {
    recoveryCount_ = kRecoveryShifts;
    for (; top_ >= 0; --top_) {
        const int action = LookUp(kActionRow[states_[top_]], SymbolOf(Token::YYerror), kSyntaxError);
        if (action > kSyntaxError) return push(action);
    }
    return false;
}

}  // namespace kx::compiler
