/* The script editor's end of its link to a host. A host needs nothing from here.
 *
 * KXEDIT starts the editor with the arguments "-!N" and, for a file, "-fPATH". N is the descriptor of a socket, from
 * which _KXCONNECT makes a client handle. With that handle the calls below, and these of <kx/host.h>, run in the host:
 *
 *     KXCOMPILE  KXCOMPILEBUFFER  KXGETERRORINFO  KXRESETERRORINFO  _KXERRORHASBEENREPORTED  KXRUNSTATE
 *     _KXGETCLIENTNAME  _KXGETCLIENTBINARYVERSION  _KXGETFULLPATHNAME  __KXRPC
 *
 * Give them full paths. _KXGETHMOX is null in the editor; KXISSCRIPT and <kx/storage.h> need no host.
 *
 * A call blocks until the host has answered, and handles no events meanwhile. Those marked "one-way" never block, nor
 * does a change by KXRUNSTATE, which returns the state last heard of; all arrive in order. Once the host has gone,
 * calls fail with KX_NO_CLIENT or leave their buffers as they are, and KXRUNSTATE gives KXRS_STOPPED.
 *
 * Except for the first group, the calls also take a host's own client handle.
 */
#ifndef KX_EDITOR_H
#define KX_EDITOR_H

#include <kx/host.h>

/** Stands for a script thread while that lives; 0 is none. A call given a stale one fails with -1020. */
typedef uint32_t KXTHREADID;

/* ---- The link and the host's requests ---- */

/** The name of the requests as a message, for an editor that posts them on to itself. */
#define KX_EDITOR_MESSAGE "WM_KXEDIT"

enum {
    KXE_RUNSTARTING = 1, /**< `path` is about to run. A `result` other than 0 refuses it, and is the run's failure. */
    KXE_RUNFINISHED = 2, /**< If `failed` is set, KXGETERRORINFO says why. */
    KXE_BREAK = 3,       /**< `state` has changed while `thread` is paused; `code` is MOX_BREAKPOINT or 0. */
    KXE_QUERYCLOSE = 5,  /**< May the editor be closed? `result` 1 or 0. */
    KXE_SHUTDOWN = 6,    /**< Close without asking. The host waits for _KXSETEDITORHWND(0), and not for an answer. */
    KXE_EDITFILE = 7,    /**< Come to the front and open `path`, or a new script if that is empty. */
    KXE_QUERYFILE = 8,   /**< Fill in `path` and `modified`. */
    KXE_FILECHANGED = 9, /**< Never sent: the editor's own. */
    KXE_ACTIVATE = 10,   /**< Beep and come to the front: a modal dialog keeps the host from ending. */
    KXE_HOSTGONE = 11    /**< The link is lost. This comes once, and last. */
};

enum { KX_LONG_PATH_SIZE = 4096 };

typedef struct EditorRequestFrame {
    uint32_t id;     /**< The library's. */
    int16_t request; /**< A KXE_ value. */
    int16_t result;  /**< 0 at first. */
    int16_t failed;
    MOXSTATUS code;
    int16_t state;
    int16_t modified;
    KXTHREADID thread;
    char path[KX_LONG_PATH_SIZE];
} EditorRequestFrame;

/** Takes a request, which it answers with _KXANSWERREQUEST: at once, or later from a copy of the frame. It may call the
 *  host, and it may run an event loop, in which further requests arrive.
 *
 *  It is called only from _KXDISPATCHREQUESTS, but for KXE_QUERYFILE, which can also come inside any call to the host:
 *  answer that one before returning, and call nothing else. */
typedef void (*KXEDITORPROC)(HKXCLIENT client, intptr_t data, EditorRequestFrame* frame);

/** Takes over the socket. KX_BAD_ARGUMENT when `descriptor` is none. */
KX_API MOXSTATUS _KXCONNECT(int descriptor, KXEDITORPROC onRequest, intptr_t data, HKXCLIENT* client) KX_NOEXCEPT;

/** Closes the link, after sending what is still to be sent. The handle is dead afterwards. */
KX_API void _KXDISCONNECT(HKXCLIENT client) KX_NOEXCEPT;

/** A descriptor that is readable while _KXDISPATCHREQUESTS has work, until _KXDISCONNECT; only poll it. */
KX_API int _KXREQUESTDESCRIPTOR(HKXCLIENT client) KX_NOEXCEPT;

/** Delivers the requests that have arrived, oldest first. It does not wait for any. */
KX_API void _KXDISPATCHREQUESTS(HKXCLIENT client) KX_NOEXCEPT;

/** Lets the host go on. Answering a request that needs no answer does nothing. One-way. */
KX_API void _KXANSWERREQUEST(HKXCLIENT client, const EditorRequestFrame* frame) KX_NOEXCEPT;

/** Says whether the editor shows a modal dialog, for KXOKAYTOTERMINATE. One-way. */
KX_API void _KXSETEDITORMODAL(HKXCLIENT client, int16_t isModal) KX_NOEXCEPT;

/* ---- The host ---- */

/** Announces the editor's main window (its X11 id, or any number but 0), or with 0 that the editor closes. The host
 *  then clears the breakpoints and continues a paused run. Returns 0, or -1 for no client. One-way. */
KX_API int16_t _KXSETEDITORHWND(HKXCLIENT client, uintptr_t window) KX_NOEXCEPT;

/** Whether the host and its window still exist. */
KX_API int16_t _ISKXCLIENTALIVE(HKXCLIENT client) KX_NOEXCEPT;

/** The host window; it means something only in the host. */
KX_API HKXWINDOW _KXGETCLIENTHWND(HKXCLIENT client) KX_NOEXCEPT;

/** Copies the title of the host window, as far as it fits. */
KX_API void _KXGETCLIENTTITLE(HKXCLIENT client, char* buffer, int16_t size) KX_NOEXCEPT;

/** Brings the host's main window to the front, if it has one and the desktop allows it. One-way. */
KX_API void _KXRAISECLIENT(HKXCLIENT client) KX_NOEXCEPT;

/** Likewise puts it directly behind the editor's, without activating it. One-way. */
KX_API void _KXPLACECLIENTBEHIND(HKXCLIENT client) KX_NOEXCEPT;

/** These let the host change a default. They return its window procedure's answer, or 0 when it has gone. */
KX_API intptr_t _KXGETCLIENTFONT(HKXCLIENT client, KXFONT* font) KX_NOEXCEPT;
KX_API intptr_t _KXGETEDITORPLACEMENT(HKXCLIENT client, KXPLACEMENT* placement) KX_NOEXCEPT;

/** The buffer holds the default, and gets the host's answer. A path that would have to be cut stays the default. */
KX_API void _KXGETHELPFILENAME(HKXCLIENT client, char* buffer, int16_t size) KX_NOEXCEPT;
KX_API void _KXGETINIFILENAME(HKXCLIENT client, char* buffer, int16_t size) KX_NOEXCEPT;
KX_API void _KXGETCURRENTDIR(HKXCLIENT client, char* buffer, int16_t size) KX_NOEXCEPT;

/* ---- Runs ---- */

/** Asks the host to run a script; `flags` as for KXRUN. Returns 0 when the request has been posted. -1 while an earlier
 *  one waits or a run is in progress, and for a path or arguments of KX_PATH_SIZE bytes or more. */
KX_API int16_t _KXRUN(HKXCLIENT client, const char* path, const char* arguments, uint32_t flags) KX_NOEXCEPT;

/** Asks the host to stop its script; not 0 when the request is on its way. One-way. */
KX_API int16_t _KXSTOP(HKXCLIENT client) KX_NOEXCEPT;

/** The thread of the innermost run; -1020 when nothing runs. */
KX_API MOXSTATUS _KXGETCURRENTTHREAD(HKXCLIENT client, KXTHREADID* thread) KX_NOEXCEPT;

/** A ThreadInfo with ids for threads. */
typedef struct KXTHREADINFO {
    HMOXMODULE module;
    int16_t procedure;
    uint16_t line;
    int16_t state;
    int16_t depth;
    KXTHREADID callerThread;
    KXTHREADID nestedThread;
} KXTHREADINFO;

/** These are the MOX calls of the same names, on the client's instance. Loading, unloading and setting breakpoints go
 *  through __KXRPC. */
KX_API MOXSTATUS _KXGETTHREADINFO(HKXCLIENT client, KXTHREADID thread, KXTHREADINFO* info) KX_NOEXCEPT;
KX_API MOXSTATUS _KXFINDMODULE(HKXCLIENT client, const char* name, HMOXMODULE* module) KX_NOEXCEPT;
KX_API MOXSTATUS _KXGETMODULENAME(HKXCLIENT client, HMOXMODULE module, char* name) KX_NOEXCEPT;
KX_API MOXSTATUS _KXGETBREAKPOINT(HKXCLIENT client, int16_t slot, BreakpointLocation* location) KX_NOEXCEPT;

/* ---- Variables ----
 * What the innermost procedure of the paused thread sees; -1020 unless a script is paused. A variable is named by a
 * path, which is followed afresh at each call. Constants and names that begin with "_" are left out. */

typedef struct KXVARIABLEPATH {
    uint16_t scope; /**< MOX_VAR_PARAMETER, MOX_VAR_LOCAL, MOX_VAR_MODULE or MOX_VAR_GLOBAL. */
    const char* name;
    /** Each step is the number of a child, from 0: a record's member, or an array's element, first index fastest. */
    const uint16_t* steps;
    uint16_t stepCount;
} KXVARIABLEPATH;

/** No more bytes of a script's text than this are shown: a longer one is cut at a whole character of its script's
 *  encoding, and so perhaps a few bytes short of this, before it is made UTF-8. */
enum { KX_LONGEST_VALUE_TEXT = 5000 };

typedef struct KXVARIABLE {
    /** Not 0 only from _KXGETVALUES: -1045 when the path leads nowhere, and then nothing else is set; or why a value
     *  could not be made a text. */
    MOXSTATUS status;
    const char* name; /**< UTF-8, as a path may give it back. Empty for an array's element. */
    MOXTYPE type;     /**< With its array and optional flags; a child's has no optional flag. */
    uint16_t scope;
    int16_t included; /**< As in VarInfo. A child has its variable's scope and mark. */

    uint16_t childCount;         /**< The members of a record, or the elements of an array. */
    uint16_t dimensionCount;     /**< 0 for an array without storage, and for anything but an array. */
    const MOX_TAGBOUNDS* bounds; /**< One for each dimension. */

    /* The value, from _KXGETVALUES only. */
    uint16_t variantType; /**< Of a Variant, without MOX_VT_BYREF. */
    double number;        /**< Of an Integer, Long, Single or Double. */
    /** Of a string, a Currency, or a Variant that is not Empty, Null, an object or missing. Never null. It is UTF-8,
     *  read in the paused script's encoding: from a script in Windows-1252 every byte is its character of the code
     *  page, and from one in UTF-8 each well-formed sequence is itself and each other byte its character of the code
     *  page. */
    const char* text;
    uint16_t textLength;
    uint16_t wholeLength; /**< Above `textLength` when the text has been cut; at most 65535. */
} KXVARIABLE;

/** Is called for each variable, in order, once the whole answer is there. What `variable` points to lasts until it
 *  returns. */
typedef void (*KXVARIABLEPROC)(intptr_t data, const KXVARIABLE* variable);

/** Lists the variables of the scopes whose bits are given: the parameters, after a function's result; the locals; the
 *  module's; the Globals. */
KX_API MOXSTATUS _KXLISTVARIABLES(HKXCLIENT client, uint16_t scopes, KXVARIABLEPROC each, intptr_t data) KX_NOEXCEPT;

/** Lists the members of a record or the elements of an array; -1045 when the path leads nowhere. */
KX_API MOXSTATUS _KXLISTCHILDREN(HKXCLIENT client, const KXVARIABLEPATH* path, KXVARIABLEPROC each,
                                 intptr_t data) KX_NOEXCEPT;

/** Describes what each of `count` paths leads to, with its value or, for an array, its present bounds. */
KX_API MOXSTATUS _KXGETVALUES(HKXCLIENT client, const KXVARIABLEPATH* paths, uint16_t count, KXVARIABLEPROC each,
                              intptr_t data) KX_NOEXCEPT;

#endif
