// The desktop: dialogs, fonts and the clipboard. Its back end brings a whole toolkit with it, so it is loaded only when
// a script first needs one of them. From then on the pump serves it.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/dialog_view.h"
#include "platform/desktop/screen.h"

namespace kx::platform {

class WindowSystem;

class Desktop {
public:
    /// False once a host has destroyed the toolkit's application that we share. Nothing else may be called then.
    virtual bool isAlive() const = 0;

    /// The new dialog is hidden.
    virtual std::unique_ptr<DialogView> createDialog(const DialogLayout& layout, DialogListener& listener) = 0;

    virtual BaseUnits baseUnits(const FontChoice& font) = 0;
    /// Those of the font in which the desktop writes its own labels.
    virtual BaseUnits systemBaseUnits() = 0;
    /// The width in pixels of one line.
    virtual int textWidth(const FontChoice& font, std::string_view text) = 0;
    /// How wide in pixels a window must be for the window manager to show this caption whole in its title bar.
    virtual int titleWidth(std::string_view caption) = 0;
    /// The pixels that windows may take on the main screen.
    virtual Size screenSize() = 0;
    /// What the toolkit calls the platform that it shows on, as in "xcb" or "offscreen".
    virtual std::string platformName() const = 0;

    /// Lines end with CR LF here, and with LF for other programs.
    virtual std::optional<std::string> clipboardText() = 0;
    virtual void setClipboardText(std::string_view text) = 0;
    virtual std::optional<Bitmap> clipboardPicture() = 0;
    virtual bool clipboardHasPicture() = 0;
    virtual void clearClipboard() = 0;
    /// What we have put on the clipboard dies with this process, unless a clipboard manager takes it now.
    virtual void handOverClipboard() = 0;

    /// A dialog has just come or gone, and keys typed now might reach the wrong window.
    virtual bool isFocusSettling() = 0;

    // For the pump.

    /// Handles the waiting events, and says whether a dialog had any. Without `handlesEvents` it only passes on the
    /// input that the dialogs hold: a call inside an earlier one in the same run, as a host's notifier on the pump's
    /// descriptor makes it, must not handle the events that the outer call is handling already.
    virtual bool dispatch(bool handlesEvents) = 0;
    /// Shows what has changed in the dialogs, and handles no event of anybody else's.
    virtual void repaintDialogs() = 0;
    virtual void sleep(int descriptor, int milliseconds) = 0;
    /// Something on the screen or the clipboard depends on `dispatch`, and no event loop of the host's stands in.
    virtual bool needsDispatching() = 0;
    /// The toolkit's application is the host's, and so are most of the events that `dispatch` handles.
    virtual bool belongsToHost() const = 0;

protected:
    ~Desktop() = default;
};

/// The back end's export "KxOpenDesktop". `windowSystem` is null without an X11 display. A host's own application is
/// joined whatever it shows on, since the host sees and can work our windows there; an application of our own is
/// made only on a `screen`.
using OpenDesktopFunction = Desktop*(WindowSystem* windowSystem, Screen screen);

/// The desktop, opened on first use; null without a display or the back end.
Desktop* OpenDesktop();

/// The desktop, for a window that waits for a user: null where nobody would see it, so also in a host's own
/// application that QT_QPA_PLATFORM has sent where nothing is shown. One that the host's own code sent there is the
/// host's to see and work.
Desktop* OpenDesktopForUser();

/// The desktop if it has been opened.
Desktop* OpenedDesktop();

/// Lets the pump reach the host's own toolkit, if it has one, before any dialog has needed the desktop: it joins a
/// host's Qt application, or serves the GLib main loop that is running us. A host without either loads nothing.
void JoinHostsToolkit();

}  // namespace kx::platform
