// The assignment statements. Targets are unresolved references.
#pragma once

#include "engine/compiler/codegen/parser_value.h"

namespace kx::compiler {

enum class AssignmentForm {
    Implicit,    ///< `target = source`, which may also be an operator method or a call, as in `P (x) = y`.
    Explicit,    ///< Let, and Set, whose target is marked `wantsObject`.
    RecordCopy,  ///< LSet with a record as its source.
};

/// `further` holds the arguments that follow the source after a comma.
void CompileObjectAssignment(moxParser& parser, ParserValue target, ExpressionNode* source, ListNode* further,
                             AssignmentForm form);

enum class Justification { Left, Right };
void CompileLsetRset(moxParser& parser, ParserValue target, ExpressionNode* source, Justification side);

/// `Mid(target, start[, length]) = source`; start and length are Integers, and length may be null.
void CompileMidAssignment(moxParser& parser, ParserValue target, ExpressionNode* start, ExpressionNode* length,
                          ExpressionNode* source);

}  // namespace kx::compiler
