// A quit of the host's application that waits for our dialogs. Told to quit, by the close of its last window or by
// quit(), the application first closes every window that is left; a dialog closes only through its own buttons, and
// its refusal would call the quit off for good. So the quit waits while a dialog is on the screen, and once the last
// one has gone the application quits as it would have without them.
#pragma once

#include <QObject>

namespace kx::platform {

class HeldQuit final : public QObject {
public:
    /// Says whether a dialog is on the screen now. When none is, a quit that waited goes ahead.
    void setDialogShown(bool shown);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool isWatching_ = false;
    bool isHeld_ = false;
};

}  // namespace kx::platform
