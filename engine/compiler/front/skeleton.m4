# What Bison writes for grammar.y: the tokens, the tables and the actions, but no parser.  -*- Autoconf -*-
# Text in double brackets is C++; @{ and @} stand for its square brackets.

m4_include(b4_skeletonsdir/[c.m4])

# $$ and $N.
m4_define([b4_lhs_value], [b4_symbol_value([result], [$1], [$2])])
m4_define([b4_rhs_value], [b4_symbol_value([top@{b4_subtract([$2], [$1])@}], [$3], [$4])])

# kx_table(NAME, NUMBERS)
m4_define([kx_table], [[inline constexpr int16_t $1@{@} = {
]$2[
};
]])

b4_output_begin([tokens.h])
[// Generated from grammar.y.
#pragma once

#include <cstdint>

namespace kx::compiler {

/// A token of one character is that character's code.
enum class Token : int16_t {
]b4_symbol_foreach([b4_token_enum])[};

}  // namespace kx::compiler
]b4_output_end

b4_output_begin([grammar_tables.h])
[// Generated from grammar.y. The tables are read by lalr_parser.cpp, which explains them.
#pragma once

#include <cstdint>

namespace kx::compiler::grammar {

inline constexpr int kAcceptingState = ]b4_final_state_number[;
inline constexpr int kTerminalCount = ]b4_tokens_number[;
inline constexpr int kLastEntry = ]b4_last[;
inline constexpr int kNoRow = ]b4_pact_ninf[;

]kx_table([kSymbolOfToken], [b4_translate])
kx_table([kActionRow], [b4_pact])
kx_table([kDefaultRule], [b4_defact])
kx_table([kGotoRow], [b4_pgoto])
kx_table([kDefaultGoto], [b4_defgoto])
kx_table([kEntry], [b4_table])
kx_table([kEntryKey], [b4_check])
kx_table([kRuleSymbol], [b4_r1])
kx_table([kRuleLength], [b4_r2])[
}  // namespace kx::compiler::grammar
]b4_output_end

b4_output_begin([b4_parser_file_name])
[// Generated from grammar.y, to be compiled into the loop of lalr_parser.cpp: most rules have no action worth a call.
#pragma once
]b4_percent_code_get[
namespace kx::compiler {

__attribute__((always_inline)) inline Reduction ScriptActions::run(int rule, StackValue& result, StackValue* top) {
    switch (rule) {
]b4_user_actions[
    }
    return Reduction::Done;
}

}  // namespace kx::compiler
]b4_output_end
