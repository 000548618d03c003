#include "platform/desktop/qt/held_quit.h"

#include <QCoreApplication>
#include <QEvent>
#include <utility>

namespace kx::platform {

void HeldQuit::setDialogShown(bool shown) {
    // A host may have ended its application before the last dialog goes.
    if (shown == isWatching_ || !qApp) return;
    isWatching_ = shown;
    if (shown) {
        qApp->installEventFilter(this);
        return;
    }
    qApp->removeEventFilter(this);
    // Posted, as an application posts the quit that the close of its last window makes: whoever has just dismissed
    // the dialog is not yet done with it.
    if (std::exchange(isHeld_, false)) QCoreApplication::postEvent(qApp, new QEvent{QEvent::Quit});
}

bool HeldQuit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != qApp || event->type() != QEvent::Quit) return false;
    isHeld_ = true;
    // Not yet quit, for whoever asks.
    event->ignore();
    return true;
}

}  // namespace kx::platform
