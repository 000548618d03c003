// Moving the values of an application dialog's controls into a record and back, through the host's routines.
#pragma once

#include "engine/compiler/codegen/parser_value.h"

namespace kx {
class moxVarSymbol;
}

namespace kx::compiler {

enum class DialogValues { Current, Defaults };

/// Fills `record`, a variable of an application dialog's type.
void EmitDialogGetValues(moxParser& parser, moxVarSymbol& record, DialogValues which);
void EmitDialogSetValues(moxParser& parser, moxVarSymbol& record);
/// Loads the defaults, assigns each `.field = value` of `assignments` (the last first) and hands the record over.
void CompileDialogFieldAssignments(moxParser& parser, moxVarSymbol& record, ListNode* assignments);

}  // namespace kx::compiler
