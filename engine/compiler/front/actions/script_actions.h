// Everything that an action in grammar.y can name.
#pragma once

#include "engine/compiler/codegen/constants.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/front/actions/assignment_actions.h"
#include "engine/compiler/front/actions/branch_actions.h"
#include "engine/compiler/front/actions/declaration_actions.h"
#include "engine/compiler/front/actions/dialog_actions.h"
#include "engine/compiler/front/actions/expression_actions.h"
#include "engine/compiler/front/actions/io_actions.h"
#include "engine/compiler/front/actions/loop_actions.h"
#include "engine/compiler/front/actions/procedure_actions.h"
#include "engine/compiler/front/actions/reference_actions.h"
#include "engine/compiler/front/actions/statement_actions.h"
#include "engine/compiler/front/actions/type_actions.h"
#include "engine/compiler/front/lalr_parser.h"

namespace kx::compiler {

class ScriptActions : private ActionGroup {
public:
    using ActionGroup::ActionGroup;

    /// Runs the action of `rule`, whose last value is at `top`. Its first one is `result`, which the action may
    /// replace. Bison generates this function.
    Reduction run(int rule, StackValue& result, StackValue* top);

private:
    ProcedureActions procedures{parser_, scanner_};
    DeclarationActions declarations{parser_, scanner_};
    TypeActions types{parser_, scanner_};
    StatementActions statements{parser_, scanner_};
    AssignmentActions assignments{parser_, scanner_};
    BranchActions branches{parser_, scanner_};
    LoopActions loops{parser_, scanner_};
    ReferenceActions references{parser_, scanner_};
    ExpressionActions expressions{parser_, scanner_};
    IoActions io{parser_, scanner_};
    DialogActions dialogs{parser_, scanner_};
};

}  // namespace kx::compiler
