/* The windows that scripts show, as far as a host may take part in them: the input box, dialog creation, dialog
 * functions, and keystrokes for other programs.
 *
 * The first window loads the desktop back end. In a host that has a QApplication the windows are its own, and its
 * event loop serves them. In any other they are served whenever the library waits, and by KXDISPATCH. Without a
 * display a script's dialog fails with error 911, as it does where QT_QPA_PLATFORM names offscreen or minimal, on which
 * nobody would see it, in a host's QApplication too; one that the host's own code sends offscreen keeps its windows.
 *
 * With MOX_INSTANCE_SUSPEND_WAITS a thread whose dialog is open returns -1083 after every look at its events. Resume it
 * after each KXDISPATCH, or from a timer, until it returns something else.
 */
#ifndef KX_DIALOGS_H
#define KX_DIALOGS_H

#include <kx/base.h>
#include <kx/values.h>

/** The window of an open dialog; 0 is none. A handle is never used twice. */
typedef uintptr_t HMOXDIALOG;

/** Stores the point size of the dialog font, and its face name with a NUL if that fits (else -1090). */
KX_API MOXSTATUS MOXGETDIALOGFONT(HMOX instance, int16_t* pointSize, char* face, int16_t faceSize) KX_NOEXCEPT;

/* ---- The input box ---- */

enum { MOX_INPUTBOX_HIDDEN = 1 /**< What is typed is not shown. */ };

/** Shows the input box and waits until it is closed, whatever the instance's flags. Every pointer may be null; `x` and
 *  `y` are dialog units from the screen's corner. The caller frees the result with MOXFREEDESCR. It is empty after
 *  Cancel and after any failure. */
KX_API StringDescr MOXINPUTBOX(HMOX instance, const StringDescr* prompt, const StringDescr* title,
                               const StringDescr* defaultText, const int16_t* x, const int16_t* y,
                               uint16_t flags) KX_NOEXCEPT;

/** The same, for a routine that a script has called. With MOX_INSTANCE_SUSPEND_WAITS it may give an empty result with
 *  the thread's suspension requested: the routine then returns, and makes the same call when it is called again. */
KX_API StringDescr MOXINPUTBOXCTX(MOX_HCONTEXT context, const StringDescr* prompt, const StringDescr* title,
                                  const StringDescr* defaultText, const int16_t* x, const int16_t* y,
                                  uint16_t flags) KX_NOEXCEPT;

/** MOXINPUTBOX for callers that cannot take a record by value. What `result` held is freed. */
KX_API void MOXINPUTBOXB(HMOX instance, StringDescr* result, const StringDescr* prompt, const StringDescr* title,
                         const StringDescr* defaultText, const int16_t* x, const int16_t* y,
                         uint16_t flags) KX_NOEXCEPT;

/* ---- Creating dialogs ---- */

/** The messages of a dialog procedure. */
enum {
    MOX_DIALOG_DESTROY = 0x0002, /**< The window is going. Sent to an open dialog, it ends that as Cancel would. */
    MOX_DIALOG_INIT = 0x0110,    /**< The window is made and still hidden; `detail` is the creation parameter. */
    MOX_DIALOG_COMMAND = 0x0111  /**< The user has worked the control `id`. */
};

/** Control ids. Any control but a Cancel button has 10 plus its position among the controls, counting from 1. */
enum { MOX_ID_DEFAULT_BUTTON = 1, MOX_ID_CANCEL = 2 };

/** The `detail` of a command from a list or combo box. */
enum { MOX_COMMAND_SELECTION_CHANGED = 0x10000 };

/** Returns nonzero for a command that it has handled. It must not run scripts. */
typedef int16_t (*MOXDIALOGPROC)(HMOXDIALOG window, uint16_t message, uint16_t id, intptr_t detail);

/** The procedure of every dialog of the engine. A host may call it to press a button. */
KX_API int16_t USERDLG(HMOXDIALOG window, uint16_t message, uint16_t id, intptr_t detail) KX_NOEXCEPT;

enum { MOX_HOOK_SET_FOCUS = 9 };

/** What the engine does when the user moves the focus to the control `id`: it queues MOX_ACTION_TEXT and
 *  MOX_ACTION_FOCUS for the dialog function. It moves no focus itself, and ignores any other code. Returns 0. */
KX_API int32_t DLGMESSAGEHOOK(int16_t code, HMOXDIALOG window, uint16_t id) KX_NOEXCEPT;

enum { MOX_PICTURE_RELOAD = 0x0401 };

/** The procedure of the picture control `id`. MOX_PICTURE_RELOAD is DlgSetPicture with that kind and file. It returns
 *  -1, and the old picture stays, for a picture that must not be missing and for no such control; all else gives 0. */
KX_API int32_t MOXBITMAPWNDPROC(HMOXDIALOG window, uint16_t id, uint16_t message, uint16_t kind,
                                const char* file) KX_NOEXCEPT;

/** Makes the window of a dialog, by calling MOXCREATEDIALOGINDIRECT. It may pass a changed copy of the template (whose
 *  layout is in docs/file-formats.md), another owner, and a procedure of its own that hands messages on to `procedure`;
 *  `parameter` must stay as it is. Returning 0 fails the script's statement with error 7. */
typedef HMOXDIALOG (*MOXDLGINDIRECTPROC)(HMOX instance, const void* dialogTemplate, uintptr_t owner,
                                         MOXDIALOGPROC procedure, intptr_t parameter);

/** Has every dialog and box of the instance created through `callback`; null ends that. */
KX_API MOXSTATUS MOXSETDLGINDIRECTCALLBACK(HMOX instance, MOXDLGINDIRECTPROC callback) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETDLGINDIRECTCALLBACK(HMOX instance, MOXDLGINDIRECTPROC* callback) KX_NOEXCEPT;

/** Makes the window that a MOXDLGINDIRECTPROC is asked for; `owner` is a HKXWINDOW or 0. The engine shows the window
 * and destroys it. Returns 0 without a display, for a picture that must not be missing, and outside such a callback. */
KX_API HMOXDIALOG MOXCREATEDIALOGINDIRECT(HMOX instance, const void* dialogTemplate, uintptr_t owner,
                                          MOXDIALOGPROC procedure, intptr_t parameter) KX_NOEXCEPT;

/** A value that the host may keep with a dialog; 0 at first, and for a window that is not open. Both return 0. */
KX_API MOXSTATUS MOXGETDIALOGLONG(HMOXDIALOG window, intptr_t* value) KX_NOEXCEPT;
KX_API MOXSTATUS MOXSETDIALOGLONG(HMOXDIALOG window, intptr_t value) KX_NOEXCEPT;

/** Stores the dialog's context, which leads to its thread, instance and module and lasts while the dialog is open.
 *  1 when `window` is not an open dialog. */
KX_API MOXSTATUS MOXGETDLGCONTEXT(HMOXDIALOG window, MOX_HCONTEXT* context) KX_NOEXCEPT;

/** Stores the id of the control of that name, or of an option group's first button; -1 when there is none.
 *  Returns 0. `unused` is ignored. */
KX_API MOXSTATUS MOXDLGGETCONTROLID(void* unused, HMOXDIALOG window, const char* name, int32_t* id) KX_NOEXCEPT;

/* ---- Dialog functions ---- */

/** Why a dialog function is called, and what its value is then. */
enum {
    MOX_ACTION_INIT = 1,    /**< Before the dialog is shown. */
    MOX_ACTION_COMMAND = 2, /**< The control's new value, or 1 (OK), 2 (Cancel) or a push button's id. A nonzero result
                                 keeps a button from closing the dialog. */
    MOX_ACTION_TEXT = 3,    /**< The length of the control's changed text. */
    MOX_ACTION_FOCUS = 4,   /**< The position of the control that lost the focus, or -1. */
    MOX_ACTION_IDLE = 5     /**< A count. A result of 0 stops these calls until the mouse moves. */
};

/** Takes the place of the dialog function of every user dialog. `procedure` is the one that the definition names, or
 *  -1; `object` is that of the running call. Returns 0 when done, -1005 to halt, -2534 to end the dialog. Anything else
 *  (as a rule -1083) suspends the thread with that status, and the same call is made again when it resumes. */
typedef MOXSTATUS (*MOXDLGFUNCPROC)(MOX_HCONTEXT context, const char* name, int16_t action, int32_t value,
                                    int16_t* result, HMOXMODULE module, int16_t procedure, void* object);

/** It applies to the dialogs whose definitions run from now on; null ends that. */
KX_API MOXSTATUS MOXSETDLGFUNCCALLBACK(HMOX instance, MOXDLGFUNCPROC callback) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETDLGFUNCCALLBACK(HMOX instance, MOXDLGFUNCPROC* callback) KX_NOEXCEPT;

/** Makes the Dlg statements that `thread` runs act on the dialog that the context's thread shows; -2463 when that shows
 *  none. The thread stays the host's. */
KX_API MOXSTATUS MOXINIDLGFUNCTHREAD(MOX_HCONTEXT context, HMOXTHREAD thread) KX_NOEXCEPT;

/** Undoes that; -1020 when the thread serves no dialog. */
KX_API MOXSTATUS MOXFINDLGFUNCTHREAD(HMOXTHREAD thread) KX_NOEXCEPT;

/* What a waiting dialog leaves with its thread, as MOXGETTHREADSTATECALLBACK shows. Not for hosts to call. */
KX_API MOXSTATUS CALLDLGFUNCSUSPENDCB(int16_t reason, MOX_HCONTEXT context, intptr_t call) KX_NOEXCEPT;
KX_API MOXSTATUS CALLDLGFUNCKILLROUTINE(MOX_HCONTEXT context, intptr_t call) KX_NOEXCEPT;
KX_API MOXSTATUS DLGRUNKILLROUTINE(MOX_HCONTEXT context, intptr_t run) KX_NOEXCEPT;
KX_API MOXSTATUS MBOXKILLROUTINE(MOX_HCONTEXT context, intptr_t box) KX_NOEXCEPT;
KX_API MOXSTATUS IBOXKILLROUTINE(MOX_HCONTEXT context, intptr_t box) KX_NOEXCEPT;

/* ---- Other programs. Under Wayland these reach X11 programs only. ---- */

typedef int16_t SENDKEYSERR;
enum {
    MOX_KEYS_MISSING_BRACE = 1,
    MOX_KEYS_UNKNOWN_KEY = 2,         /**< Also a character that the keyboard has no key for. */
    MOX_KEYS_MISSING_PARENTHESIS = 3, /**< Also nesting deeper than 100. */
    MOX_KEYS_BAD_COUNT = 4,           /**< Not 1 to 32,767. */
    MOX_KEYS_NO_KEYBOARD = 6          /**< No X11 display, or one without the XTEST extension. */
};

/** The SendKeys statement. The keys are typed from the message pump, after those of earlier calls; with `wait` this
 *  call pumps until they all are. A failure discards all that have not been typed yet. */
KX_API SENDKEYSERR SENDKEYS(MOX_HCONTEXT context, const char* keys, int16_t wait) KX_NOEXCEPT;

enum { MOX_PLAYBACK_PEEK = 1, MOX_PLAYBACK_SKIP = 2, MOX_PLAYBACK_STOP = 5 };
enum { MOX_KEY_DOWN = 0x100, MOX_KEY_UP = 0x101, MOX_SYSTEM_KEY_DOWN = 0x104, MOX_SYSTEM_KEY_UP = 0x105 };

typedef struct KX_PACKED MOX_KEYEVENT {
    uint16_t message; /**< A MOX_KEY_ or MOX_SYSTEM_KEY_ value; 0 when no key is waiting. */
    uint16_t key;     /**< The X11 key code times 256, plus the key's own number: 13 Enter, 16 Shift, 65 A ... */
    uint16_t repeatCount;
    uint32_t time; /**< In milliseconds. */
} MOX_KEYEVENT;

/** Lets a host take the waiting keys itself: PEEK fills `event` with the next one, SKIP drops that one, and STOP drops
 *  them all. Returns 0. */
KX_API int32_t JRNLPLAYBACKHOOK(int16_t code, uint16_t unused, MOX_KEYEVENT* event) KX_NOEXCEPT;

typedef struct MOX_DIALOGSEARCH {
    uintptr_t result;
    uintptr_t target;
} MOX_DIALOGSEARCH;

/** One step of AppActivate's search for the dialog that keeps `target` busy. If the X11 window `window` takes input and
 *  has `target` among its owners, stores it as the result and returns 0; else returns 1, for "go on". */
KX_API int16_t SEARCHFORDLG(uintptr_t window, MOX_DIALOGSEARCH* search) KX_NOEXCEPT;

#endif
