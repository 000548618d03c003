#include "platform/desktop/shell/tool_tips.h"

#include <QCoreApplication>
#include <QEvent>

namespace kx::platform {

void ToolTipSwitch::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (enabled) {
        QCoreApplication::instance()->removeEventFilter(this);
    } else {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

bool ToolTipSwitch::eventFilter(QObject*, QEvent* event) {
    return event->type() == QEvent::ToolTip;
}

}  // namespace kx::platform
