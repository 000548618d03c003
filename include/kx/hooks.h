/* Fitting an instance to its host: event callbacks, search paths, the console, libraries and texts.
 * Each setting holds from the next use on. A null routine removes the one that was installed.
 */
#ifndef KX_HOOKS_H
#define KX_HOOKS_H

#include <kx/base.h>
#include <kx/values.h>

/* ---- Event callbacks ---- */

/** The kinds of callback. Kinds 5 to 7 are accepted and never called. */
enum {
    MOX_CALLBACK_RESOLVE_NAME = 0,    /**< A MOXRESOLVERPROC. */
    MOX_CALLBACK_CHECK_CALL = 1,      /**< A MOXCHECKCALLPROC. */
    MOX_CALLBACK_THREAD_CREATED = 2,  /**< A MOXEVENTPROC, with the new thread's context. */
    MOX_CALLBACK_MODULE_LOADED = 3,   /**< A MOXEVENTPROC; the context tells which module. */
    MOX_CALLBACK_MODULE_UNLOADING = 4 /**< The same, just before the module goes. */
};

/** What a resolver is asked for. Procedures, variables and constants share their names. */
enum { MOX_RESOLVE_TYPE = 1, MOX_RESOLVE_PROCEDURE = 2 };

/** A resolver's answers. */
enum {
    MOX_NAME_UNKNOWN = 0, /**< If all say so, they are not asked again: in this compile, or for a type ever. */
    MOX_NAME_FOUND = 1,   /**< It has just been registered; later resolvers are not asked. */
    MOX_NAME_NOT_YET = 2  /**< Ask again at the next lookup. */
};

/** Is asked for a name that the instance does not know, so that a host may register its names on demand. */
typedef int16_t (*MOXRESOLVERPROC)(const char* name, int16_t what, MOX_HCONTEXT context);

/** A call that is being compiled. */
typedef struct MOXCALLDESCRIPTION {
    const char* typeName; /**< The class or data type through which the call goes, or null. */
    MOXTYPE type;         /**< Its handle, or 15. */
    const char* name;     /**< The routine's name as the script wrote it. */
} MOXCALLDESCRIPTION;

/** Sees each call of a routine that was registered for it, and refuses one by posting an error on the context.
 *  `arguments` lie last first: a constant's value, an object's class (in a variant without a pointer), a hidden
 * Integer, which may be changed, or null for anything else. */
typedef void (*MOXCHECKCALLPROC)(const MOXCALLDESCRIPTION* call, int16_t argumentCount,
                                 MOX_TAGVARIANT* const* arguments, MOX_HCONTEXT context);

/** Hears of an event. An answer other than 0 keeps it from the callbacks registered later. */
typedef int16_t (*MOXEVENTPROC)(int16_t kind, MOX_HCONTEXT context);

typedef struct MOXCALLBACKENTRY {
    int16_t kind;
    MOXPROC callback;
} MOXCALLBACKENTRY;

/** Adds callbacks, which are called in the order of their registration and stay as long as the instance.
 *  A kind outside 0 to 7 gives -2488; the entries before it have been added. */
KX_API MOXSTATUS MOXREGISTERCALLBACKS(HMOX instance, int16_t count, const MOXCALLBACKENTRY* entries) KX_NOEXCEPT;

/* ---- Search paths: directories separated by ";", or null for none ---- */

/** Where the compiler looks for include files. */
KX_API MOXSTATUS MOXSETSOURCEPATH(HMOX instance, const char* path) KX_NOEXCEPT;
/** Where the loader looks for compiled modules, after the current directory. */
KX_API MOXSTATUS MOXSETBINARYPATH(HMOX instance, const char* path) KX_NOEXCEPT;
/** These copy as much of the path as fits `size` with its NUL, cut at a whole character of UTF-8. */
KX_API MOXSTATUS MOXGETSOURCEPATH(HMOX instance, char* buffer, int16_t size) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETBINARYPATH(HMOX instance, char* buffer, int16_t size) KX_NOEXCEPT;

/* ---- Files: the hooks themselves are in <kx/file_system.h> ---- */

typedef struct InstanceInfo {
    int16_t hasOwnFileSystem; /**< 1 when any file-system hook is not the engine's own plain routine. */
    int16_t reserved;
} InstanceInfo;

/** Copies at most `size` bytes of the instance's InstanceInfo. */
KX_API MOXSTATUS MOXGETINSTANCEINFO(HMOX instance, InstanceInfo* info, int16_t size) KX_NOEXCEPT;

/* ---- The console ---- */

/** Takes a line of Print or Write, with a null `reply`; or the prompt of an Input, and then fills `reply` with
 *  MOXSETSTRINGDESCR. Both stay the engine's. The line is UTF-8, read sequence by sequence: a script in Windows-1252
 * has its lines converted to UTF-8, and a script in UTF-8 has each byte that is no part of UTF-8 converted as a
 * character of Windows-1252, but for the five bytes that Windows-1252 leaves unassigned, which come as they are, as
 * they go into a file name. A line too long for one string comes in pieces, each cut at a character and never inside a
 * CR LF. The reply may be UTF-8, as what the user typed: a script in Windows-1252 gets it converted to the code page,
 * with one replacement for each character that the code page lacks, as it gets all text from outside. The answer -1083
 *  suspends the thread, and the call is made again when it resumes; others are ignored. Without such a routine the
 *  engine shows message and input boxes.
 */
typedef int16_t (*MOXUSERIOPROC)(const StringDescr* text, StringDescr* reply);
typedef int16_t (*MOXUSERIOEXPROC)(const StringDescr* text, StringDescr* reply, MOX_HCONTEXT context);

/** The form in which the routine is a MOXUSERIOEXPROC; in form 0 it is a MOXUSERIOPROC. */
enum { MOX_USERIO_EXTENDED = 1 };

KX_API MOXSTATUS MOXSETUSERIOCALLBACK(HMOX instance, MOXUSERIOPROC callback) KX_NOEXCEPT;
KX_API MOXSTATUS MOXSETUSERIOCALLBACKEX(HMOX instance, MOXPROC callback, uint16_t form) KX_NOEXCEPT;
/** -2555 while the extended form is installed. */
KX_API MOXSTATUS MOXGETUSERIOCALLBACK(HMOX instance, MOXUSERIOPROC* callback) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETUSERIOCALLBACKEX(HMOX instance, MOXPROC* callback, uint16_t* form) KX_NOEXCEPT;

/** Takes what scripts print to channel -1, with the statement's four flag bits. */
typedef void (*MOXEMITPROC)(const StringDescr* text, uint16_t flags);

KX_API MOXSTATUS MOXSETEMITCALLBACK(HMOX instance, MOXEMITPROC callback) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETEMITCALLBACK(HMOX instance, MOXEMITPROC* callback) KX_NOEXCEPT;

/* ---- Libraries ---- */

/** Whatever the load hook likes, except 0. */
typedef intptr_t HMOXLIBRARY;

/** An entry's ordinal, in the place of its name. */
#define MOX_ORDINAL(number) ((const char*)(uintptr_t)(uint16_t)(number))
#define MOX_IS_ORDINAL(entry) ((uintptr_t)(entry) <= 0xFFFF)

/** Gives 0 when the library cannot be loaded. Each success is matched by one call of the free hook. The name is as the
 *  system spells it: converted to UTF-8 from a script in Windows-1252, and as its bytes from one in UTF-8. */
typedef HMOXLIBRARY (*MOXLOADLIBRARYPROC)(const char* name, MOX_HCONTEXT context);
/** Gives null when the library has no such entry. */
typedef MOXPROC (*MOXGETPROCADDRPROC)(HMOXLIBRARY library, const char* entry, MOX_HCONTEXT context);
typedef void (*MOXFREELIBRARYPROC)(HMOXLIBRARY library, MOX_HCONTEXT context);

/** The engine reaches every library through these three. Change them before any library has been loaded. */
KX_API MOXSTATUS MOXSETDLLFUNCS(HMOX instance, MOXLOADLIBRARYPROC loadLibrary, MOXGETPROCADDRPROC getProcedure,
                                MOXFREELIBRARYPROC freeLibrary) KX_NOEXCEPT;
/** Each pointer may be null. */
KX_API MOXSTATUS MOXGETDLLFUNCS(HMOX instance, MOXLOADLIBRARYPROC* loadLibrary, MOXGETPROCADDRPROC* getProcedure,
                                MOXFREELIBRARYPROC* freeLibrary) KX_NOEXCEPT;

/* ---- Texts ----
 * The engine's texts come from the resource routine when there is one, else from the resource library, else from its
 * own table. */

/** Is asked for the text of an error that has none. Writes at most `size` bytes, the NUL included, and returns the
 *  text's length, or 0. */
typedef int16_t (*MOXERRORTEXTPROC)(MOXSTATUS number, char* buffer, int16_t size);

KX_API MOXSTATUS MOXSETERRORTEXTCALLBACK(HMOX instance, MOXERRORTEXTPROC callback) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETERRORTEXTCALLBACK(HMOX instance, MOXERRORTEXTPROC* callback) KX_NOEXCEPT;

/** A resource library exports `const MOXSTRINGENTRY MOXSTRINGTABLE[]`, ended by a null text. An error's id is its
 *  number read as unsigned. */
typedef struct MOXSTRINGENTRY {
    uint16_t id;
    const char* text;
} MOXSTRINGENTRY;

/** Loads a resource library through the library hooks, in place of the last, and reads the dialog settings again.
 *  With null, or a library that cannot be loaded, the engine's own table is in force. Returns 0 either way. */
KX_API MOXSTATUS MOXSETRESOURCEFILE(HMOX instance, const char* library) KX_NOEXCEPT;

/** Supplies a text like a MOXERRORTEXTPROC. `hostNumber` is not the text's id but its place, from 1 to 550, in the list
 *  of resources/host_text_numbers.def: "OK" is 17. */
typedef int16_t (*MOXRESOURCEPROC)(HMOX instance, int16_t hostNumber, char* buffer, int16_t size);

KX_API MOXSTATUS MOXSETRESOURCEROUTINE(HMOX instance, MOXRESOURCEPROC routine) KX_NOEXCEPT;
KX_API MOXRESOURCEPROC MOXGETRESOURCEROUTINE(HMOX instance) KX_NOEXCEPT;

/* ---- Locks ---- */

/** Script storage never moves, so these have nothing to do. They ignore their arguments and return 0. */
KX_API MOXSTATUS MOXLOCKPARAM(MOX_HCONTEXT context, ...) KX_NOEXCEPT;
KX_API MOXSTATUS MOXLOCKVARIABLE(MOX_HCONTEXT context, ...) KX_NOEXCEPT;

#endif
