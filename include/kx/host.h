/* The host-product API: embedding the engine in a few calls. examples/kxhost is a complete host.
 *
 * A host makes a window (<kx/window.h>), starts a client with KXINITIATE, registers what its scripts may use, and then
 * compiles and runs scripts. A script is a text file, or a script file (<kx/storage.h>) that holds its text beside a
 * compiled module for each version of the host.
 *
 * Calls that compile or run return 1 or 0 and leave the reason for KXGETERRORINFO. The others return a status, which is
 * KX_BAD_ARGUMENT for a client that is not live or an argument that is missing.
 */
#ifndef KX_HOST_H
#define KX_HOST_H

#include <kx/debug.h>
#include <kx/engine.h>
#include <kx/storage.h>
#include <kx/window.h>

/** One embedding: an engine instance, the host's callbacks and the state of its runs. */
typedef struct KXCLIENT* HKXCLIENT;

enum {
    KX_BAD_ARGUMENT = -20002,    /**< 45534, read as unsigned. */
    KX_NO_CLIENT = -20003,       /**< 45533 */
    KX_NO_EDITOR = -20005,       /**< 45531 */
    KX_NOT_COMPOUND = -20011,    /**< 45525: the file is no compound file, so it may be a text. */
    KX_NOT_A_SCRIPT = -20012,    /**< 45524: it is a compound file of another class. */
    KX_MALFORMED_TABLE = -20022, /**< 45514 */
    KX_NO_DISPLAY = 911          /**< KXEDIT with no display for the editor, as a box without one */
};

/** The room for a path in the records below. */
enum { KX_PATH_SIZE = 261 };

/* ---- Clients ---- */

/** Is called every 100 ms of a run of KXRUN, KXRUNBUFFER or KXRUNSTORAGE, and all the time while it is paused; never
 *  during a MOXCALLPROC, which has only the instance's own callback (MOXSETCALLBACK). `code` is 0, the number of an
 *  error that no On Error takes, or MOX_SUSPENDED for a Stop statement. Return `code` unless you have something to
 *  say: 0 goes on and so IGNORES an error or a Stop, MOX_HALTED stops the script, and another number ends it with that
 *  error. A Stop passed on pauses a KXRUN that the editor watches, and ends any other run as a success. */
typedef MOXSTATUS (*KXSTATEMENTPROC)(HKXCLIENT client, intptr_t data, MOXSTATUS code);

/** Handles the host's waiting events and returns. Is called in DoEvents, and again and again while the library waits:
 *  for the editor, in boxes and dialogs, in KXDISPATCH. Never between two statements. */
typedef int16_t (*KXPUMPPROC)(HKXCLIENT client, intptr_t data);

/** Starts a client, with the constants TRUE and FALSE and the procedure qzRunScript. `console` and `pump` may be null;
 *  without a console, Print and Input use message boxes, which fail with error 911 where there is no display.
 *  `onStatement` may not: KX_BAD_ARGUMENT then, as for a window that is not live or a null `client`.
 *  The newest client is the process's own: the one meant by calls that name none. */
KX_API MOXSTATUS KXINITIATE(HKXWINDOW window, intptr_t reserved, KXSTATEMENTPROC onStatement, MOXUSERIOPROC console,
                            KXPUMPPROC pump, HKXCLIENT* client) KX_NOEXCEPT;

/** Ends a client, and its editor unless `keepEditor` is set: MOXTERMINATE ends its instance, which releases the
 *  objects and frees the strings that its Globals hold.
 *  Inside a run, or a call that is being served for the editor, it gives -1104 and the client stays. From a routine
 *  that a script calls, or from the client's statement callback, the run is also asked to halt: KXRUN then ends with
 *  MOX_HALTED in the error record, a success, and MOXCALLPROC returns MOX_HALTED, without running another statement.
 *  Call KXTERMINATE again once the run has returned. */
KX_API MOXSTATUS KXTERMINATE(HKXCLIENT client, int16_t keepEditor) KX_NOEXCEPT;

/** The host's own value, which its callbacks and messages are given. To read it, `client` may be null. */
KX_API MOXSTATUS KXSETCLIENTINSTANCEDATA(HKXCLIENT client, intptr_t data) KX_NOEXCEPT;
KX_API MOXSTATUS KXGETCLIENTINSTANCEDATA(HKXCLIENT client, intptr_t* data) KX_NOEXCEPT;

/** The client's engine instance, for the calls of <kx/engine.h>. Its client data is the library's. */
KX_API HMOX _KXGETHMOX(HKXCLIENT client) KX_NOEXCEPT;

/** The pump of a client that was given none. */
KX_API int16_t _KXDEFMESSAGEPUMP(HKXCLIENT client, intptr_t data) KX_NOEXCEPT;

/* ---- Errors ---- */

typedef struct KX_PACKED ErrorRecord {
    int16_t reported; /**< 1 once the editor has shown it. */
    MOXSTATUS code;
    uint16_t line;
    char procedure[41];        /**< The one that was running; empty when the script failed to compile. Spelt in
                                *   Windows-1252, as the engine gives every name. */
    char module[KX_PATH_SIZE]; /**< A compile's source path, or a run's module name; empty for a storage, and for a
                                *   text in memory (KXCOMPILEBUFFER, KXRUNBUFFER). */
    char text[129]; /**< Read like a console line, sequence by sequence. It is converted to UTF-8 as a console line
                     *   is, and cut short at a character to fit. */
} ErrorRecord;

/** Copies the error of the last compile or run. It stays until the next one starts.
 *  Show it after a call that returned 0. After one that returned 1 the code is 0, or the status of a run that was
 *  stopped and so succeeded (MOX_HALTED, MOX_SUSPENDED), and the text is the general one for that code: "Varnel Basic
 *  Error (0) - Description not available" or "Varnel Basic Internal Error (-1005) - Please contact Dravik Technical
 *  Support". Neither is meant for a user: skip it, or say that the run was stopped. */
KX_API MOXSTATUS KXGETERRORINFO(HKXCLIENT client, ErrorRecord* error) KX_NOEXCEPT;
KX_API MOXSTATUS KXRESETERRORINFO(HKXCLIENT client) KX_NOEXCEPT;

/** Copies a text for any code, as far as it fits, and returns its length. A null `client` means the newest, as in
 *  every call that may name none; with no client at all, or no memory for the client's text, the text is the general
 *  one, "Varnel Basic Error (code) - Description not available", which needs no memory, so a text is given whenever
 *  it fits. The text is UTF-8 as the record's is: a script's message is read as a console line, sequence by sequence,
 *  and converted from the code page for a script in Windows-1252. */
KX_API int16_t KXGETERRORTEXT(HKXCLIENT client, MOXSTATUS code, char* buffer, int16_t size) KX_NOEXCEPT;

/* ---- Compiling ---- */

enum {
    KX_COMPILE_DECLARED_CALLS = 0x0001, /**< An unknown procedure is an error, and not the name of another script. */
    KX_COMPILE_REQUIRE_DIM = 0x0002,    /**< So is a variable without a Dim. */
    KX_COMPILE_KEEP_CONTENTS = 0x1000,  /**< A converted file keeps its text as it is, in "Contents". */
    KX_COMPILE_CHECK_ONLY = 0x2000,     /**< Nothing is written, whatever the other options say. */
    KX_COMPILE_CONVERT = 0x4000,        /**< A text file is REPLACED by a script file. Otherwise it is only checked. */
    KX_COMPILE_REMOVE_OTHERS = 0x8000   /**< The modules of other host versions are removed. */
};

/** Compiles a script file into itself, keeping its modification time. A name without an extension gets ".KXS". The
 *  first error ends the compile and removes this host's module. If writing fails, the file is as it was.
 *  A text file is only checked, unless `options` has KX_COMPILE_CONVERT: then it becomes a script file with this
 *  host's module. That is how a host makes a script file of a script that uses its own names, since only the host
 *  that registered them can compile it. */
KX_API int16_t KXCOMPILE(HKXCLIENT client, const char* path, uint32_t options) KX_NOEXCEPT;

/** Compiles a storage of the script class into itself. Committing it is the host's business. */
KX_API int16_t KXCOMPILESTORAGE(HKXCLIENT client, HKXSTORAGE storage, uint32_t options) KX_NOEXCEPT;

/** Checks a text. */
KX_API int16_t KXCOMPILEBUFFER(HKXCLIENT client, const char* text, uint32_t length, uint32_t options) KX_NOEXCEPT;

/** Whether a file is a script file. `reason` (may be null) gets 0, 53, KX_NOT_COMPOUND, KX_NOT_A_SCRIPT or
 *  KX_BAD_ARGUMENT, or -1012 for a compound file that is damaged. `client` is not used. */
KX_API int16_t KXISSCRIPT(HKXCLIENT client, const char* path, int32_t* reason) KX_NOEXCEPT;

/* ---- Running ----
 * A run that is stopped or suspended counts as a success, and its status is left in the error record. Runs nest five
 * deep (20032). When the outermost ends, the instance's files are closed and EVERY module of the instance is unloaded,
 * those that the host loaded itself with MOXLOAD included: their handles then give -1053, until they are loaded
 * again. */

enum { KX_RUN_PAUSED = 1 };

/** Runs a script's Main; `arguments` (may be null) is its Command$. A script without a module for this host is first
 *  compiled with KX_COMPILE_DECLARED_CALLS and KX_COMPILE_REQUIRE_DIM, and a writable script file keeps the result. */
KX_API int16_t KXRUN(HKXCLIENT client, const char* path, const char* arguments, int16_t reserved,
                     uint16_t flags) KX_NOEXCEPT;

/** The same for a storage. The editor is not told of such a run, and cannot pause it. */
KX_API int16_t KXRUNSTORAGE(HKXCLIENT client, HKXSTORAGE storage, const char* arguments) KX_NOEXCEPT;

/** Compiles a text, with the same two options, and runs it. */
KX_API int16_t KXRUNBUFFER(HKXCLIENT client, const char* text, uint32_t length) KX_NOEXCEPT;

/** Raises an error in the innermost script that is running; MOX_HALTED stops it. Does nothing when none is.
 *  While that script is in its statement callback it takes no other code: return the error from there instead. */
KX_API MOXSTATUS KXSIGNAL(HKXCLIENT client, MOXSTATUS code) KX_NOEXCEPT;

/** The states of a KXRUN, each with those it can change to. */
enum {
    KXRS_RUNNING = 1,  /**< Paused, stopped. */
    KXRS_PAUSED = 2,   /**< Any. */
    KXRS_STOPPED = 4,  /**< Running, paused. */
    KXRS_STEPINTO = 8, /**< Paused, stopped; and so for the other two. */
    KXRS_STEPOVER = 16,
    KXRS_STEPOUT = 32,
    KXRS_QUERY = 4096 /**< No state: only asks. */
};

/** Changes the run state, if that change is possible, and returns the state before. */
KX_API int16_t KXRUNSTATE(HKXCLIENT client, int16_t request) KX_NOEXCEPT;

/* ---- The script editor ----
 * It is a program of its own, which works for one client. The library serves it in KXDISPATCH and during runs, and
 * tells it of every KXRUN. For its Start and Stop commands to work, handle KXM_RUN and KXM_STOP. While the library
 * waits for the editor it calls the client's pump; if the editor dies the wait ends, and a paused script goes on. */

/** Starts the editor, with a file unless `path` is null, and does not wait for it. If it is there already it comes to
 *  the front and opens the file. 45529 when it is not installed; 45530 or 45528 when it cannot be started;
 *  KX_NO_DISPLAY when there is no display that its window could be seen on, the same test that makes a message box
 *  fail (QT_QPA_PLATFORM=offscreen or minimal counts as none). The program is KXED220E of the library's own tree,
 *  unless the environment variable KX_EDITOR names another, which is started whatever the display. */
KX_API MOXSTATUS KXEDIT(HKXCLIENT client, const char* path) KX_NOEXCEPT;

/** The editor's main window; 0 when there is no editor, or it has not yet announced itself. */
KX_API uintptr_t KXGETEDITORHWND(HKXCLIENT client) KX_NOEXCEPT;

/** Asks the editor whether it may be closed, which lets its user save; 1 if so, or if there is none. While it shows a
 *  modal dialog it only comes to the front and the answer is 0, unless `force` is set. */
KX_API int16_t KXOKAYTOTERMINATE(HKXCLIENT client, int16_t force) KX_NOEXCEPT;

/** Closes the editor, discarding its changes, and waits until it has closed. */
KX_API void KXSHUTDOWNEDITOR(HKXCLIENT client) KX_NOEXCEPT;

/** Copies the path of the editor's script, and whether it has unsaved changes. KX_NO_EDITOR when there is none; -1 for
 *  a size of 0, and 64 when the path does not fit. */
KX_API MOXSTATUS KXQUERYEDITFILE(HKXCLIENT client, char* path, int16_t size, uint8_t* modified) KX_NOEXCEPT;

/** Returns 0, and does nothing else. */
KX_API MOXSTATUS KXREFRESHEDITFILE(int16_t, int16_t, int16_t) KX_NOEXCEPT;

/* ---- Registering names ----
 * A table is one block that may be constant data: what its entries refer to lies in it, at offsets from its start.
 * A walk stops at the first failure, and `count` (may be null) gets the number of entries taken, that one included.
 * A String value is a NUL-terminated text. */

/** A constant or variable. An empty name ends a table. */
typedef struct KX_PACKED KXVALUEENTRY {
    char name[40];
    MOXTYPE type;
    uint16_t flags; /**< Of a variable. */
    union KX_PACKED {
        int16_t integer; /**< A constant of these three types has its value here. */
        int32_t longInteger;
        float single;
        uint16_t offset; /**< Of any other value; 0 for a variable that has none. */
    } value;
} KXVALUEENTRY;

/** A procedure in a library, which is found by its ordinal. An empty name ends a table. */
typedef struct KX_PACKED KXPROCENTRY {
    char name[41];
    int16_t parameterCount;
    uint16_t typesOffset; /**< Of the MOXTYPEs of the result and of each parameter. */
    uint16_t unused;
    char library[13];
    int16_t ordinal;
    uint16_t flags;
} KXPROCENTRY;

/** A grouped table, which may be of any size, is this header and then the groups, end to end without padding. */
typedef struct KXGROUPEDTABLE {
    uint32_t largestGroup; /**< No group's `size` is above it. */
    int32_t groupCount;
} KXGROUPEDTABLE;

/** A group is this header and then its entries. Offsets in it count from `entryCount`. */
typedef struct KXGROUP {
    uint32_t size; /**< The bytes from `entryCount` to the next group. */
    int32_t entryCount;
} KXGROUP;

/** The flags of a variable. */
enum {
    KX_VARIABLE_GLOBAL = 1, /**< All scripts share it, and it is created with the value, if there is one. */
    KX_VARIABLE_MODULE = 2  /**< Each script has its own. */
};

/** In a member table, for the name, the parameters or a parameter's name: an offset in place of the pointer. */
#define KX_OFFSET(offset) ((const void*)(uintptr_t)(uint16_t)(offset))

/** A constant that every script sees, as MOXREGISTERCONST with MOX_SCOPE_MODULE gives it. `value` points at the value
 *  as the type stores it (an int16_t for MOX_TYPE_INTEGER, a double for MOX_TYPE_DOUBLE, a MOX_TAGVARIANT, ...), but
 *  for MOX_TYPE_STRING it is the NUL-terminated text itself, a `const char*`, which is copied. `unused` is ignored.
 *  KX_BAD_ARGUMENT for a null name or value; otherwise what MOXREGISTERCONST gives. */
KX_API MOXSTATUS KXREGISTERCONST(HKXCLIENT client, const char* name, MOXTYPE type, uint16_t unused,
                                 const void* value) KX_NOEXCEPT;
KX_API MOXSTATUS KXREGISTERCONSTS(HKXCLIENT client, const KXVALUEENTRY* table, int16_t* count) KX_NOEXCEPT;
/** A grouped table of Integer constants. */
KX_API MOXSTATUS KXREGISTERCONSTSEX(HKXCLIENT client, const KXGROUPEDTABLE* table, int16_t* count) KX_NOEXCEPT;

/** As MOXREGISTERDLLPROCEX. `parameterCount` counts each entry of `types` after the result, MOX_TYPE_CONTEXT and
 *  the other parameters that scripts do not see included. What the routine is given, and how it replaces a
 *  by-reference argument, is said there. */
KX_API MOXSTATUS KXREGISTERPROC(HKXCLIENT client, uint16_t flags, const char* name, int16_t parameterCount,
                                const MOXTYPE* types, const char* library, int16_t ordinal) KX_NOEXCEPT;
KX_API MOXSTATUS KXREGISTERPROCS(HKXCLIENT client, const KXPROCENTRY* table, int16_t* count) KX_NOEXCEPT;

/** `flags` is the scope, MOX_SCOPE_GLOBAL or MOX_SCOPE_MODULE, as for MOXREGISTERVAR (else -2477). Registering a
 *  global variable again stores its new value, and still returns -2110. `value` may be null. MOXGETGLOBAL reads a
 *  Global back.
 *  A global variable gets `*value` as MOXCREATEGLOBALEX stores it, except that a String's value is a NUL-terminated
 *  text: a text or a Variant is copied and stays the host's, and an object's pointer hands its one reference over to
 *  the Global, as for KXCREATEDEFAULTOBJECT. */
KX_API MOXSTATUS KXREGISTERVAR(HKXCLIENT client, const char* name, MOXTYPE type, uint16_t flags,
                               const void* value) KX_NOEXCEPT;
KX_API MOXSTATUS KXREGISTERVARS(HKXCLIENT client, const KXVALUEENTRY* table, int16_t* count) KX_NOEXCEPT;

/** Gives scripts an object under a global name: a Global of the class `type`, as by KXREGISTERVAR. `object` points to
 *  the object's pointer, WHOSE ONE REFERENCE THE GLOBAL TAKES OVER: the engine calls no _addRef for it, and releases
 *  it (_decRef) when the Global is freed or replaced, at the latest in KXTERMINATE. So a host that goes on using the
 *  object takes a reference of its own first, and releases that when it is done; and the object of a class without
 *  _decRef must live until KXTERMINATE. Giving the Global the object that it holds already changes nothing, and then
 *  the reference stays the host's, as it does when the call fails.
 *  KX_BAD_ARGUMENT for an empty name or a null `object`; -2110 when the name was registered before, and the object
 *  has been stored all the same. */
KX_API MOXSTATUS KXCREATEDEFAULTOBJECT(HKXCLIENT client, const char* name, MOXTYPE type,
                                       const void* object) KX_NOEXCEPT;

/** As MOXREGISTERCLASS and MOXREGISTERMETHOD, for tables that may use KX_OFFSET. */
KX_API MOXSTATUS KXREGISTERCLASS(HKXCLIENT client, const char* name, int16_t memberCount,
                                 const HostMethodEntry* members, uint16_t flags, MOXTYPE* type) KX_NOEXCEPT;
/** From a grouped table of HostMethodEntry. Without any group no class is made, and `type` gets 0. */
KX_API MOXSTATUS KXREGISTERCLASSEX(HKXCLIENT client, const char* name, const KXGROUPEDTABLE* table, uint16_t flags,
                                   MOXTYPE* type) KX_NOEXCEPT;
KX_API MOXSTATUS KXREGISTERMETHODS(HKXCLIENT client, MOXTYPE type, int16_t memberCount,
                                   const HostMethodEntry* members) KX_NOEXCEPT;

/* ---- Engine calls under this API's names ---- */

KX_API void KXFLOATSIGNALHANDLER(int signal, int subCode) KX_NOEXCEPT;
KX_API MOXSTATUS KXGETARRAYINFO(const MOX_TAGARRAY* array, ArrayInfo* info, int16_t size) KX_NOEXCEPT;
KX_API MOXSTATUS KXGETARRAYBOUNDS(const MOX_TAGARRAY* array, MOX_TAGBOUNDS* bounds, int16_t capacity) KX_NOEXCEPT;
KX_API MOXSTATUS KXGETARRAYELEMENT(const MOX_TAGARRAY* array, const int16_t* indexes, int16_t count,
                                   void** element) KX_NOEXCEPT;

/** MOXINPUTBOX for the process's client; empty when there is none. */
KX_API StringDescr KXINPUTBOX(const StringDescr* prompt, const StringDescr* title, const StringDescr* defaultText,
                              const int16_t* x, const int16_t* y, uint16_t flags) KX_NOEXCEPT;

/* ---- The message to the host's window ---- */

/** The name of the message, for KXMESSAGENUMBER. */
#define KX_HOST_MESSAGE "WM_KX"

/** Its codes, each with what the argument points to. */
enum {
    KXM_RUN = 1,             /**< KXRUNBLOCK, posted: the editor asks the host to call KXRUN. */
    KXM_GETFONT = 2,         /**< KXFONT: the editor's font, which the host may change. */
    KXM_GETPLACEMENT = 4,    /**< KXPLACEMENT: the place of the editor's window, likewise. */
    KXM_GETHELPFILE = 8,     /**< KXPATHBLOCK: the editor's help file, likewise. */
    KXM_EDITORWINDOW = 16,   /**< KXEDITORBLOCK: the editor has opened or closed. */
    KXM_GETINIFILE = 32,     /**< KXPATHBLOCK: the editor's settings file, which the host may change. */
    KXM_GETERRORTEXT = 64,   /**< KXERRORTEXTBLOCK: the host may give a text for one of its own codes. */
    KXM_GETCURRENTDIR = 128, /**< KXPATHBLOCK: the folder that the editor starts in. */
    KXM_GETCLIENTNAME = 256, /**< KXCLIENTNAMEBLOCK, asked once: nothing compiles or runs without a version. Fill it
                              *   and do not pass it on: DEFKXMPROC writes a version of its own into it. The answer
                              *   is ignored. */
    KXM_STOP = 512,          /**< HostMessageBlock, posted: the editor asks the host to stop the script. */
    KXM_RPCLOAD = 4096,      /**< RpcFrame: MOXLOAD, for the editor. */
    KXM_RPCUNLOAD = 4097,    /**< RpcFrame: MOXUNLOAD. */
    KXM_RPCBREAKPOINT = 4098 /**< RpcFrame: MOXSETBREAKPOINT. */
};

/** The start of every block. */
typedef struct HostMessageBlock {
    uint16_t size;
    uint16_t receiverFrees; /**< If it is 1, pass the message to DEFKXMPROC when you are done: that frees the block. */
    HKXCLIENT client;
    intptr_t data;
} HostMessageBlock;

typedef struct KXRUNBLOCK {
    HostMessageBlock header;
    uint32_t flags;
    char path[KX_PATH_SIZE];
    char arguments[KX_PATH_SIZE];
} KXRUNBLOCK;

typedef struct KXPATHBLOCK {
    HostMessageBlock header;
    char path[KX_PATH_SIZE];
} KXPATHBLOCK;

typedef struct KXEDITORBLOCK {
    HostMessageBlock header;
    uintptr_t window; /**< 0 when the editor has closed. */
} KXEDITORBLOCK;

typedef struct KXERRORTEXTBLOCK {
    HostMessageBlock header;
    MOXSTATUS code;
    char text[128];
} KXERRORTEXTBLOCK;

typedef struct KXCLIENTNAMEBLOCK {
    HostMessageBlock header;
    char product[32];
    char version[60]; /**< At most 24 characters. Change it whenever what you register changes. */
} KXCLIENTNAMEBLOCK;

/** The font of the values in the editor's variables window. */
typedef struct KXFONT {
    char face[64];
    int16_t points;
    int16_t weight; /**< 400 is normal, 700 bold. */
    int16_t italic;
} KXFONT;

enum { KX_SHOW_NORMAL = 1, KX_SHOW_MINIMIZED = 2, KX_SHOW_MAXIMIZED = 3 };

/** A coordinate or extent that is left to the desktop. */
enum { KX_PLACE_DEFAULT = -0x8000 };

typedef struct KXPLACEMENT {
    int32_t show;                     /**< A KX_SHOW_ value. */
    int32_t left, top, width, height; /**< Of the window when it is neither minimised nor maximised. */
} KXPLACEMENT;

/** An engine call for the host to make. Each code has the arguments of its call, and leaves the others 0. */
typedef struct RpcFrame {
    uint16_t code;
    uint16_t reserved;
    HMOX instance;
    const char* path;   /**< Load. */
    HMOXMODULE* loaded; /**< Load. */
    HMOXMODULE module;  /**< Unload. */
    int16_t slot;       /**< Breakpoint, as are the next three. */
    const BreakpointLocation* location;
    int16_t locationSize;
    uint16_t flags;
    int32_t result; /**< -1 until the receiver stores the call's status. */
} RpcFrame;

/** Sends an RpcFrame and returns its result; -1 for no client or another code. The arguments are those of the code's
 *  call, from the instance on; in the editor the instance is null, and stands for the client's. */
KX_API int32_t __KXRPC(HKXCLIENT client, int code, int reserved, ...) KX_NOEXCEPT;

/** The default window procedure: it answers KXM_GETCURRENTDIR, gives the version "Generic Client 0x040A", makes the
 *  call of an RpcFrame and frees the blocks that are the receiver's. It runs and stops nothing. */
KX_API intptr_t DEFKXMPROC(HKXWINDOW window, uint16_t message, uint16_t code, intptr_t argument) KX_NOEXCEPT;

/** These copy the host's answer to KXM_GETCLIENTNAME: its product name, and the name of its compiled streams. */
KX_API void _KXGETCLIENTNAME(HKXCLIENT client, char* buffer, int16_t size) KX_NOEXCEPT;
KX_API void _KXGETCLIENTBINARYVERSION(HKXCLIENT client, char* buffer, int16_t size) KX_NOEXCEPT;

/** Stores the path of the source of a module that an error or a stop names; empty if it is longer than KX_PATH_SIZE. */
KX_API void _KXGETFULLPATHNAME(HKXCLIENT client, const char* module, char* path) KX_NOEXCEPT;

/** Marks the last error as shown to the user. */
KX_API void _KXERRORHASBEENREPORTED(HKXCLIENT client) KX_NOEXCEPT;

#endif
