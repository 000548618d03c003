/* Native libraries, callbacks and SQL: how the engine finds a shared object and its entries, and what a shared object
 * does so that its routines can be bound by ordinal. <kx/invoke.h> says how arguments are passed.
 */
#ifndef KX_NATIVE_H
#define KX_NATIVE_H

#include <kx/base.h>
#include <kx/hooks.h>
#include <kx/values.h>

/* ---- Ordinals ----
 * A shared object has names for its entries and no numbers. One whose routines are bound by ordinal (KXREGISTERPROC,
 * MOXREGISTERDLLPROC, a Declare whose Alias is a number) exports a table, in any order and ended by a null routine:
 *
 *     MOX_ORDINAL_TABLE = {{1, (MOXPROC)Area}, {2, (MOXPROC)Perimeter}, {0, NULL}};
 *
 * The routines themselves need not be exported. Compiled scripts store the ordinals, so never give one a new meaning.
 */

typedef struct MOXORDINALENTRY {
    uint16_t ordinal;
    MOXPROC routine;
} MOXORDINALENTRY;

/** Begins the definition of a library's table, which is exported as MOXORDINALTABLE. */
#define MOX_ORDINAL_TABLE                           \
    KX_API const MOXORDINALENTRY MOXORDINALTABLE[]; \
    const MOXORDINALENTRY MOXORDINALTABLE[]

/* ---- The library hooks that every instance starts with ----
 * A host that installs its own with MOXSETDLLFUNCS passes on to these what it does not handle, and always the library
 * MOX_ENGINE_LIBRARY. They make no use of the context, which may be null. */

/** The name under which compiled scripts know the engine itself: its own procedures by ordinal, its API by name. */
#define MOX_ENGINE_LIBRARY "KX220E.DLL"

/** Loads a shared object as dlopen does: a name with "/" or "\" is a path, and any other is looked for where the
 *  dynamic linker looks, which is not in the current directory. The name is tried as it is written; for "X.DLL", or
 *  "X" without any extension, then "X.so" and "libX.so", and then those in lower case.
 *
 *  "USER", "KERNEL" and "GDI", in any case and with or without ".DLL", are libraries that are always there and have no
 * entries. Gives 0 for a failure, and for a null or empty name or one of more than 127 characters. */
KX_API HMOXLIBRARY MOXILOADLIBRARY(const char* name, MOX_HCONTEXT context) KX_NOEXCEPT;

/** The entry of exactly that name, else that of the name in capitals; for MOX_ORDINAL(n), the one in the library's own
 *  table. Null when there is none. */
KX_API MOXPROC MOXIGETPROCADDR(HMOXLIBRARY library, const char* entry, MOX_HCONTEXT context) KX_NOEXCEPT;

/** Undoes one successful MOXILOADLIBRARY. Does nothing for 0. */
KX_API void MOXIFREELIBRARY(HMOXLIBRARY library, MOX_HCONTEXT context) KX_NOEXCEPT;

/** The engine's exit procedure. It has nothing to do, since instances own everything, and returns 1. */
KX_API int16_t WEP(void) KX_NOEXCEPT;

/* ---- The class CallBack, whose objects make a script procedure callable from native code ---- */

/** Registers the class, as every new instance does. Gives MOXREGISTERCLASS's failure: -2123 the second time. */
KX_API MOXSTATUS MOXIREGISTERCALLBACK(HMOX instance) KX_NOEXCEPT;

/** What a host's routine gets when a script passes it a CallBack. It lasts as long as it has references, and no longer
 *  than its instance. */
typedef struct MOXCALLBACKOBJECT {
    const struct MOXCALLBACKROUTINES* routines;
    MOXSTATUS status; /**< Of the last native call: 0, or why its caller got 0. */
} MOXCALLBACKOBJECT;

/** Those that take a context post their errors on it. */
typedef struct MOXCALLBACKROUTINES {
    /** The bound procedure; the module is 0 when there is none. Each pointer may be null. */
    void (*GetTarget)(MOXCALLBACKOBJECT* self, HMOX* instance, HMOXMODULE* module, int16_t* procedure);
    void (*AddRef)(MOXCALLBACKOBJECT* self);
    void (*Release)(MOXCALLBACKOBJECT* self);
    /** The address that native code calls, which stays the same when another procedure is bound. 0 for a context
     *  without a thread, and with error 51 when nothing is bound. */
    int32_t (*GetHandle)(MOXCALLBACKOBJECT* self, MOX_HCONTEXT context);
    /** Binds a procedure of the running module. Fails with -1017 or 13, and changes nothing then. */
    void (*SetFunctionName)(MOXCALLBACKOBJECT* self, MOX_HCONTEXT context, const StringDescr* name);
    /** The property Handle: a serial number that is never 0. */
    int16_t (*GetSelector)(MOXCALLBACKOBJECT* self);
} MOXCALLBACKROUTINES;

/* ---- SQL ---- */

/** Registers the eight SQL functions, as every new instance does whose text 263 is empty. It loads nothing: the ODBC
 *  driver manager is looked for once, at the first call of one of them. */
KX_API void SQLINIT(HMOX instance) KX_NOEXCEPT;

/** Closes the instance's connections, as its end does. */
KX_API void SQLTERMINATE(HMOX instance) KX_NOEXCEPT;

/* The functions themselves, with the parameters that the language reference gives them. No pointer may be null, and
 * the arrays hold Variants. Each returns a Long; without a driver manager, the Integer -1 with error 912 posted on the
 * context. */

KX_API MOX_TAGVARIANT SQLOPEN(const StringDescr* connectionStr, StringDescr* outputStr, int16_t prompt,
                              MOX_HCONTEXT context) KX_NOEXCEPT;
KX_API MOX_TAGVARIANT SQLCLOSE(int32_t connection, MOX_HCONTEXT context) KX_NOEXCEPT;
KX_API MOX_TAGVARIANT SQLEXECQUERY(int32_t connection, const StringDescr* query, MOX_HCONTEXT context) KX_NOEXCEPT;
KX_API MOX_TAGVARIANT SQLRETRIEVE(int32_t connection, MOX_TAGARRAY* destination, int16_t maxColumns, int16_t maxRows,
                                  int16_t columnNames, int16_t rowNumbers, int16_t fetchFirst,
                                  MOX_HCONTEXT context) KX_NOEXCEPT;
KX_API MOX_TAGVARIANT SQLRETRIEVETOFILE(int32_t connection, const StringDescr* destination, int16_t columnNames,
                                        const MOX_TAGVARIANT* columnDelimiter, MOX_HCONTEXT context) KX_NOEXCEPT;
KX_API MOX_TAGVARIANT SQLGETSCHEMA(int32_t connection, int16_t action, const StringDescr* qualifier, MOX_TAGARRAY* ref,
                                   MOX_HCONTEXT context) KX_NOEXCEPT;
KX_API MOX_TAGVARIANT SQLREQUEST(const StringDescr* connectionStr, const StringDescr* query, StringDescr* outputStr,
                                 int16_t prompt, int16_t columnNames, MOX_TAGARRAY* ref,
                                 MOX_HCONTEXT context) KX_NOEXCEPT;
/** SQLError. */
KX_API void SQLERRORS(MOX_TAGARRAY* destination, MOX_HCONTEXT context) KX_NOEXCEPT;

#endif
