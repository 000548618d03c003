#include "dialog_editor/model/tab_order.h"

namespace kx::dialog_editor {

bool TabOrdering::SetTabPosition(Point point, Click click) {
    const int clicked = document_.objects().ControlAt(point);
    if (clicked < 0) return false;
    if (click == Click::StartOver) {
        last_ = 1;
    } else if (click == Click::ResumeHere) {
        last_ = clicked;
    } else if (clicked > last_) {
        // A control from further up leaves a gap behind it, so the last position then stays as it is.
        ++last_;
    }
    document_.objects().MoveEntry(clicked, last_);
    document_.modified |= clicked != last_;
    return true;
}

}  // namespace kx::dialog_editor
