// The actions for Begin Dialog ... End Dialog, and for the statements that use a dialog.
#pragma once

#include "engine/compiler/front/actions/action_group.h"

namespace kx::compiler {

class DialogActions : public ActionGroup {
public:
    using ActionGroup::ActionGroup;

    // The words for controls are keywords between these two.
    void beginBlock();
    void endBlock() { scanner_.DisableKeywordGroup(keyword_group::kDialog); }

    void declareType(const Name& name);
    void define(const DialogRectangle& place, ExpressionNode* caption, std::string_view dialogFunction);
    void addControl(const DialogControl& control);
    void rejectControl(ControlKind kind);
    void endDefinition();

    /// What the plain word ComboBox means, which is the host's choice.
    ControlKind defaultComboBox() const;
    ExpressionNode* converted(ParserValue value, TypeHandle type);

    ParserValue show(const Name& record, DialogForm form);
    void getCurrentValues(const Name& record);
};

}  // namespace kx::compiler
