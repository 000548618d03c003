// What a token or a rule of the grammar stands for while it is on the parser's stack.
// The type tags of grammar.y name the members of StackValue.
#pragma once

#include <string_view>

#include "engine/compiler/codegen/declarations.h"
#include "engine/compiler/codegen/dialogs.h"
#include "engine/compiler/codegen/io_statements.h"
#include "engine/compiler/codegen/labels.h"
#include "engine/compiler/codegen/parser_value.h"
#include "engine/compiler/codegen/procedures.h"
#include "engine/core/symbols/builtin_ids.h"
#include "engine/core/values/operator_table.h"

namespace kx::compiler {

/// A name as it was written. The text lies in the source, which is kept to the end of the compile.
struct Name {
    std::string_view text;  ///< Without brackets and suffix, and at most 40 characters.
    TypeHandle suffixType;  ///< The zero handle if there is no suffix.
};

/// The name of the function that a keyword stands for.
inline Name KeywordName(std::string_view text, bool withDollar) {
    return {text, withDollar ? TypeCode::String : TypeCode::None};
}

/// One arm of an If.
struct Branch {
    CodePosition jump;       ///< In a one-line If, the jump over the arm.
    GeneratedLabel openFor;  ///< The For loop that was open at its start, which must be so at its end.
};

struct SelectBlock;

struct CaseBody {
    SelectBlock* select;
    GeneratedLabel openFor;
};

/// A Do or While loop.
struct Loop {
    CodePosition top;
    CodePosition exitJump;         ///< Of a While loop, which has no exit label.
    GeneratedLabel enclosingExit;  ///< Where Exit Do leads outside this loop.
    GeneratedLabel openFor;
};

union StackValue {
    StackValue() {}

    bool flag;
    int number;
    std::string_view text;  ///< That of a string literal lasts only until the next one is scanned.
    Name name;
    TypeHandle type;
    ParserValue value;
    MemberNode* member;
    ExpressionNode* node;
    ListNode* list;
    CodePosition position;
    Operator operation;
    BuiltinId builtin;
    PrintSeparator separator;
    BoundsList bounds;
    ProcedureWord word;
    Branch branch;
    SelectBlock* select;
    CaseBody caseBody;
    Loop loop;
    ControlKind control;
    DialogRectangle place;
};

}  // namespace kx::compiler
