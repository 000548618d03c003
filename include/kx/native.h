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
 *  "USER", "KERNEL" and "GDI", in any case, are libraries that are always there and have no entries.
 *  Gives 0 for a failure, and for a null or empty name or one of more than 127 characters. */
KX_API HMOXLIBRARY MOXILOADLIBRARY(const char* name, MOX_HCONTEXT context) KX_NOEXCEPT;

/** The entry of exactly that name, else that of the name in capitals; for MOX_ORDINAL(n), the one in the library's own
 *  table. Null when there is none. */
KX_API MOXPROC MOXIGETPROCADDR(HMOXLIBRARY library, const char* entry, MOX_HCONTEXT context) KX_NOEXCEPT;

/** Undoes one successful MOXILOADLIBRARY. Does nothing for 0. */
KX_API void MOXIFREELIBRARY(HMOXLIBRARY library, MOX_HCONTEXT context) KX_NOEXCEPT;

/** The engine's exit procedure. It has nothing to do, since instances own everything, and returns 1. */
KX_API int16_t WEP(void) KX_NOEXCEPT;

#endif
