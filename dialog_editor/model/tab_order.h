// One pass of "Set Tab Order": each control that the user clicks is put after the one clicked before.
#pragma once

#include "dialog_editor/model/document.h"

namespace kx::dialog_editor {

class TabOrdering {
public:
    enum class Click {
        Next,        ///< The control comes next.
        StartOver,   ///< The control comes first.
        ResumeHere,  ///< The control stays, and the next one follows it.
    };

    explicit TabOrdering(CKxDlgDoc& document) : document_(document) {}

    /// False when there is no control at the point.
    bool SetTabPosition(Point point, Click click);

private:
    CKxDlgDoc& document_;
    int last_ = 0;  ///< The index of the control that was placed last; at first that of the dialog box.
};

}  // namespace kx::dialog_editor
