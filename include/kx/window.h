/* Host windows: how the library addresses its host.
 *
 * A host window shows nothing. It is a procedure and a queue: the library sends a message by calling the procedure, and
 * posts one by queueing it. The queue is emptied whenever the library waits or runs a script, and by KXDISPATCH.
 *
 * A host with an event loop of its own watches KXDESCRIPTOR and calls KXDISPATCH when it is readable. A host that only
 * runs scripts needs nothing but the window.
 */
#ifndef KX_WINDOW_H
#define KX_WINDOW_H

#include <kx/base.h>

/** A host window; 0 is none. A handle is never used twice, so one that outlives its window does no harm. */
typedef uintptr_t HKXWINDOW;

/** Takes every message for a window. Pass what you do not handle to DEFKXMPROC, which can itself be the procedure. */
typedef intptr_t (*KXWINDOWPROC)(HKXWINDOW window, uint16_t message, uint16_t code, intptr_t argument);

/** Makes a host window; 0 when that fails. `title` (may be null) is the host's name as its user knows it.
 *  `desktopWindow` is the X11 id of the host's own main window, which dialogs then stay in front of, or 0. */
KX_API HKXWINDOW KXCREATEWINDOW(KXWINDOWPROC procedure, const char* title, uintptr_t desktopWindow) KX_NOEXCEPT;

/** Ends a window and drops what is queued for it. Returns 0 when there is no such window. */
KX_API int16_t KXDESTROYWINDOW(HKXWINDOW window) KX_NOEXCEPT;

/** The number of a named message, such as KX_HOST_MESSAGE; the same for the life of the process. */
KX_API uint16_t KXMESSAGENUMBER(const char* name) KX_NOEXCEPT;

/** Has `message` sent to the window, with the descriptor as its argument, whenever the library waits or dispatches and
 *  `descriptor` is readable. This is how a signal handler or another thread reaches a host whose script is waiting, in
 * a dialog for instance. A window watches one descriptor; pass -1 before closing it. Returns 0 when that fails. */
KX_API int16_t KXWATCHDESCRIPTOR(HKXWINDOW window, int descriptor, uint16_t message) KX_NOEXCEPT;

/** A descriptor that is readable while KXDISPATCH has work. Only poll it; do not read or close it. */
KX_API int KXDESCRIPTOR(void) KX_NOEXCEPT;

/** Delivers the waiting messages of all host windows, and serves the script editor and the scripts' windows. When
 *  there is nothing to do it first waits for up to `milliseconds`: 0 not at all, -1 without limit. */
KX_API void KXDISPATCH(int milliseconds) KX_NOEXCEPT;

#endif
