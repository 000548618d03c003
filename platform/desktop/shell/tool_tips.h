// The switch behind "Show ToolTips".
#pragma once

#include <QObject>

namespace kx::platform {

/// While it lives and is off, no window of the program shows a tip.
class ToolTipSwitch : public QObject {
public:
    explicit ToolTipSwitch(bool enabled = true) { setEnabled(enabled); }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool enabled_ = true;
};

}  // namespace kx::platform
