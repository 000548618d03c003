// Showing an application dialog, and moving its values into a record and back, through the host's routines.
#pragma once

#include "engine/compiler/codegen/dialogs.h"
#include "engine/compiler/codegen/parser_value.h"

namespace kx {
class moxVarSymbol;
}

namespace kx::compiler {

enum class DialogValues { Current, Defaults };

/// The value of the function form is the result of the host's routine if that is a number, else 0.
ParserValue ShowApplicationDialog(moxParser& parser, moxVarSymbol& record, DialogForm form);
/// Fills `record`, a variable of an application dialog's type.
void EmitDialogGetValues(moxParser& parser, moxVarSymbol& record, DialogValues which);
void EmitDialogSetValues(moxParser& parser, moxVarSymbol& record);
/// Loads the defaults, assigns each `.field = value` of `assignments` (the last first) and hands the record over.
void CompileDialogFieldAssignments(moxParser& parser, moxVarSymbol& record, ListNode* assignments);

}  // namespace kx::compiler
