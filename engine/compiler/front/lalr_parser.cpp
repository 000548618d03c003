// All the rows of the action and goto tables are laid over one another in kEntry. The entry of a row for a key (a
// lookahead, or the state below a reduced rule) is at the row's start plus the key, provided that kEntryKey has the key
// there; otherwise the row's default applies.
//
// The driver reads those tables as they are regrouped here at compile time: what one step needs of a state, of a rule
// or of an entry lies together, and the entries are padded so that every row plus every key falls inside them.
#include "engine/compiler/front/lalr_parser.h"

#include <algorithm>
#include <array>

#include "engine/compiler/front/grammar_actions.h"
#include "engine/compiler/front/grammar_tables.h"
#include "engine/compiler/front/scanner.h"

namespace kx::compiler {

namespace {

using namespace grammar;

/// An action above this shifts and goes to that state; one below reduces by the negated rule.
constexpr int kSyntaxError = 0;
constexpr int kNoLookahead = -1;

constexpr int kStateCount = std::size(kActionRow);
constexpr int kRuleCount = std::size(kRuleLength);

constexpr int SymbolOf(Token token) {
    return kSymbolOfToken[static_cast<int>(token)];
}

struct StateEntry {
    int16_t actionRow;    ///< kNoRow if the state always takes its default.
    int16_t defaultRule;  ///< 0 if the default is a syntax error.
};

constexpr std::array<StateEntry, kStateCount> kStates = [] {
    std::array<StateEntry, kStateCount> states{};
    for (int state = 0; state < kStateCount; ++state) states[state] = {kActionRow[state], kDefaultRule[state]};
    return states;
}();

struct RuleEntry {
    int16_t length;
    int16_t gotoRow;      ///< Of the rule's symbol.
    int16_t defaultGoto;  ///< Likewise.
    int16_t unused = 0;   ///< Pads the entry to eight bytes, a step that an index can take.
};

constexpr std::array<RuleEntry, kRuleCount> kRules = [] {
    std::array<RuleEntry, kRuleCount> rules{};
    // Rule 0 is a placeholder, which nothing reduces.
    for (int rule = 1; rule < kRuleCount; ++rule) {
        const int nonTerminal = kRuleSymbol[rule] - kTerminalCount;
        rules[rule] = {kRuleLength[rule], kGotoRow[nonTerminal], kDefaultGoto[nonTerminal]};
    }
    return rules;
}();

struct Entry {
    int16_t key;  ///< -1 where no row has an entry, which no key matches.
    int16_t action;
};

// Keys run up to the last terminal in the action rows, and up to the last state in the goto rows. kNoRow counts as a
// row, since error recovery looks into it.
constexpr int kLowestRow =
    std::min({0, int{kNoRow}, int{*std::ranges::min_element(kActionRow)}, int{*std::ranges::min_element(kGotoRow)}});
constexpr int kHighestIndex = std::max({kLastEntry, *std::ranges::max_element(kActionRow) + kTerminalCount - 1,
                                        *std::ranges::max_element(kGotoRow) + kStateCount - 1});
constexpr int kPadding = -kLowestRow;

/// kEntry and kEntryKey side by side, with room at either end. Row r's entry for key k is at kEntries[kPadding + r +
/// k].
constexpr std::array<Entry, kPadding + kHighestIndex + 1> kEntries = [] {
    std::array<Entry, kPadding + kHighestIndex + 1> entries{};
    std::ranges::fill(entries, Entry{-1, 0});
    for (int index = 0; index <= kLastEntry; ++index) entries[kPadding + index] = {kEntryKey[index], kEntry[index]};
    return entries;
}();

inline int LookUp(int row, int key, int fallback) {
    const Entry& entry = kEntries[kPadding + row + key];
    return entry.key == key ? entry.action : fallback;
}

}  // namespace

// The slot above a full stack takes the value of an empty rule.
moxLalrParser::moxLalrParser(moxScanner& scanner, ScriptActions& actions)
    : scanner_(scanner), actions_(actions), states_(kMaxDepth), values_(kMaxDepth + 1) {}

[[gnu::always_inline]] inline bool moxLalrParser::push(Top& top, int state) {
    if (top.state == top.deepest) [[unlikely]] {
        scanner_.ReportOverflow();
        return false;
    }
    *++top.state = static_cast<int16_t>(state);
    ++top.value;
    return true;
}

// The stacks and the lookahead are kept in locals, where the actions, which are compiled into this loop, cannot reach
// them. A state that always takes its default is left without reading a token, as some actions change what the next
// one will be.
bool moxLalrParser::Parse() {
    Top top{states_.data(), values_.data(), &states_.back()};
    int lookahead = kNoLookahead;  // As a symbol of the tables.
    int recoveryCount = 0;
    while (*top.state != kAcceptingState) {
        const StateEntry& state = kStates[*top.state];
        int action = -state.defaultRule;
        if (state.actionRow != kNoRow) {
            if (lookahead == kNoLookahead) lookahead = SymbolOf(scanner_.Lex(lookaheadValue_));
            action = LookUp(state.actionRow, lookahead, action);
        }

        if (action > kSyntaxError) {
            top.value[1] = lookaheadValue_;
            lookahead = kNoLookahead;
            if (recoveryCount > 0) --recoveryCount;
            if (!push(top, action)) return false;
            continue;
        }
        if (action < kSyntaxError) {
            const int rule = -action;
            const RuleEntry& entry = kRules[rule];
            StackValue* const rightmost = top.value;
            top.state -= entry.length;
            top.value -= entry.length;
            // Looked up first, so that less has to be kept across the action.
            const int next = LookUp(entry.gotoRow, *top.state, entry.defaultGoto);
            const Reduction outcome = actions_.run(rule, top.value[1], rightmost);
            if (outcome == Reduction::Done) [[likely]] {
                if (!push(top, next)) return false;
                continue;
            }
            if (outcome == Reduction::GaveUp) return false;
        } else if (recoveryCount >= kRecoveryShifts) {
            // Right after a recovery, the tokens that do not fit are dropped one by one.
            if (lookahead == SymbolOf(Token::END_OF_INPUT)) return false;
            lookahead = kNoLookahead;
            continue;
        }

        // A syntax error, or a rule that rejected what it was given.
        recoveryCount = kRecoveryShifts;
        const std::optional<Top> recovered = recover(top);
        if (!recovered) return false;
        top = *recovered;
    }
    return true;
}

/// Backs up to the nearest state that has a rule with `error`, and takes that. The lookahead stays.
std::optional<moxLalrParser::Top> moxLalrParser::recover(Top top) {
    while (true) {
        const int action = LookUp(kStates[*top.state].actionRow, SymbolOf(Token::YYerror), kSyntaxError);
        if (action > kSyntaxError) return push(top, action) ? std::optional{top} : std::nullopt;
        if (top.state == states_.data()) return std::nullopt;
        --top.state;
        --top.value;
    }
}

}  // namespace kx::compiler
