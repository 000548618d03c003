// The assignment statements. Their targets are unresolved references, unless it says otherwise.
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

/// Stores `source` into a target that has been resolved for a store.
void CompileAssignment(moxParser& parser, ParserValue target, ExpressionNode& source);

enum class Justification { Left, Right };
void CompileLsetRset(moxParser& parser, ParserValue target, ExpressionNode* source, Justification side);

/// `Mid(target, start[, length]) = source`; start and length are Integers, and length may be null.
void CompileMidAssignment(moxParser& parser, ParserValue target, ExpressionNode* start, ExpressionNode* length,
                          ExpressionNode* source);

}  // namespace kx::compiler
