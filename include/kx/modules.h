/* Compiled modules: loading, running and unloading them, and asking what procedures they have.
 *
 * A module is known by its file's name without directory and extension, in any case; an instance holds at most one of
 * a name and 255 in all. The file is read and checked whole when it is loaded, and is not needed afterwards.
 *
 * The calls that take a path give a number from 1 to 15 when it cannot be split: the sum of 1 for a bad extension, 2
 * for a bad name, 4 for a bad directory or no path, and 8 for a bad drive.
 */
#ifndef KX_MODULES_H
#define KX_MODULES_H

#include <kx/base.h>

enum {
    MOX_NAME_SIZE = 41,  /**< Room for the name of a module or procedure, and its NUL. */
    MOX_ENUM_END = -1072 /**< What an enumeration gives when it has nothing more. */
};

/* ---- Loading and running ---- */

/** Loads a module and sets up its variables, or gives the loaded one of that name, wherever the path leads. A bare
 *  name is looked for in the current directory and then along MOXSETBINARYPATH; the default extension is "KXS". The
 *  module stays until the host unloads it, or until a run of <kx/host.h> on the instance ends: KXRUN, KXRUNSTORAGE and
 *  KXRUNBUFFER unload every module when the outermost run is done. A failure leaves nothing behind:
 *
 *      53, 64          no such file; a name of more than 40 characters
 *      -1012           the file cannot be read, or ends too early
 *      -1013, -2157    it is no module of this version, or it is damaged (so is 51)
 *      -1015           255 modules are loaded
 *      48, 35, 909     a library, or a routine in it, is missing; a data type's library refuses the module
 *      -2448, -2449    a class is not registered; its load check refuses the module
 *      -2450, -2551    a member of a class, or a procedure of the host, is missing or has another signature
 *      904, 905        a Global, or its record type, differs from the one that exists
 *
 *  For 53, 48, 35, 904 and 905 the instance's last error names what is at fault. */
KX_API MOXSTATUS MOXLOAD(HMOX instance, const char* path, HMOXMODULE* module) KX_NOEXCEPT;

/** Loads a module and runs its Sub Main on an idle thread (else -1022), with `commandLine` (may be NULL) for Command$.
 *  The result is MOXLOAD's failure, -1017 without a Main, or one of those that <kx/thread.h> lists. The module is
 *  unloaded when the run is over, even if the host had loaded it before; a stopped or suspended run keeps it. */
KX_API MOXSTATUS MOXRUN(HMOXTHREAD thread, const char* path, const char* commandLine) KX_NOEXCEPT;

/** The same with the object that is "Me". An object module needs one (-2456), and any other takes none (-2455). */
KX_API MOXSTATUS MOXRUNOBJECT(HMOXTHREAD thread, const char* path, const char* commandLine, void* object) KX_NOEXCEPT;

/** Unloads a module, and then every module that scripts loaded and that the host's remaining ones no longer reach.
 *  -1016 for a stale handle; -1018 while one of its procedures is active. */
KX_API MOXSTATUS MOXUNLOAD(HMOX instance, HMOXMODULE module) KX_NOEXCEPT;

/** The same for the module that `path` names. 0 when there is no such module. */
KX_API MOXSTATUS MOXUNLOADBYNAME(HMOX instance, const char* path) KX_NOEXCEPT;

/** Writes a listing of a module beside it, with the extension ".KXM": its constants, its names and its p-code, between
 *  the lines of the ".KXS" file of the same name if that is its source. The module is unloaded afterwards, even if it
 *  was loaded before. -1 when the listing cannot be written, else the failure of loading or unloading. */
KX_API MOXSTATUS MOXDUMPMODULE(HMOX instance, const char* path) KX_NOEXCEPT;

/* ---- The loaded modules ---- */

/** Finds a loaded module by its name; -1016 when there is none. */
KX_API MOXSTATUS MOXFINDMODULE(HMOX instance, const char* name, HMOXMODULE* module) KX_NOEXCEPT;

/** Copies a module's name into MOX_NAME_SIZE bytes; -1016 for a stale handle. */
KX_API MOXSTATUS MOXGETMODULENAME(HMOX instance, HMOXMODULE module, char* name) KX_NOEXCEPT;

typedef struct KX_PACKED ModuleInfo {
    HMOXMODULE module;
    int16_t unbound; /**< 1 when the module has variables, but no storage of its own for them at present. */
    char name[MOX_NAME_SIZE];
} ModuleInfo;

typedef struct _TAGHMOXMODULEENUM* HMOXMODULEENUM;

/** Starts an enumeration of the loaded modules. End it with MOXENDENUMMODULE, before the instance ends. */
KX_API MOXSTATUS MOXBEGINENUMMODULE(HMOX instance, HMOXMODULEENUM* cursor) KX_NOEXCEPT;
/** The next module, or MOX_ENUM_END. -1054 unless `size` is sizeof(ModuleInfo). */
KX_API MOXSTATUS MOXGETNEXTMODULE(HMOXMODULEENUM cursor, ModuleInfo* info, int16_t size) KX_NOEXCEPT;
KX_API MOXSTATUS MOXENDENUMMODULE(HMOXMODULEENUM cursor) KX_NOEXCEPT;

/* ---- The procedures of a module ----
 *
 * Procedures are numbered from 0; a name or number that the module lacks gives -1017. These calls look only at the
 * handle's slot, and give -1016 or, where noted, -1053 when no module is there. */

/** Finds a procedure by its name, in any case. */
KX_API MOXSTATUS MOXFINDPROC(HMOX instance, HMOXMODULE module, const char* name, int16_t* procedure) KX_NOEXCEPT;

/** Copies a procedure's name into MOX_NAME_SIZE bytes. */
KX_API MOXSTATUS MOXGETPROCNAME(HMOX instance, HMOXMODULE module, int16_t procedure, char* name) KX_NOEXCEPT;

/** The source line on which a procedure begins. */
KX_API MOXSTATUS MOXGETPROCLINE(HMOX instance, HMOXMODULE module, int16_t procedure, uint16_t* line) KX_NOEXCEPT;

typedef struct KX_PACKED ProcInfo {
    HMOXMODULE module;
    int16_t procedure;
    int16_t kind; /**< 0 for everything that the compiler writes. */
    char name[MOX_NAME_SIZE];
    uint16_t firstLine;
    uint16_t lastLine;
} ProcInfo;

/** Describes a procedure. -1047 unless `size` is sizeof(ProcInfo). */
KX_API MOXSTATUS MOXGETPROCINFO(HMOX instance, HMOXMODULE module, int16_t procedure, ProcInfo* info,
                                int16_t size) KX_NOEXCEPT;

/** Copies a procedure's parameter names, each with its NUL, and one more NUL. -1090 when `size` bytes are too few;
 *  -1053 for no module. */
KX_API MOXSTATUS MOXGETPARAMETERNAMES(HMOX instance, HMOXMODULE module, int16_t procedure, char* names,
                                      int16_t size) KX_NOEXCEPT;

/** Stores a procedure's result type (5 for a Sub) and then its parameter types, and gives the number of parameters.
 *  Object types carry the instance's class numbers. -1070 when `count` entries are too few; -1053 for no module. */
KX_API int16_t MOXGETPROCPROTOTYPE(HMOX instance, HMOXMODULE module, int16_t procedure, MOXTYPE* types,
                                   int16_t count) KX_NOEXCEPT;

typedef struct _TAGHMOXPROCENUM* HMOXPROCENUM;

/** Starts an enumeration of a module's procedures; -1053 for no module. End it with MOXENDENUMPROC, before the
 *  instance ends. */
KX_API MOXSTATUS MOXBEGINENUMPROC(HMOX instance, HMOXMODULE module, HMOXPROCENUM* cursor) KX_NOEXCEPT;
/** The next procedure, or MOX_ENUM_END. -1047 unless `size` is sizeof(ProcInfo); -1053 if the module has gone. */
KX_API MOXSTATUS MOXGETNEXTPROC(HMOXPROCENUM cursor, ProcInfo* info, int16_t size) KX_NOEXCEPT;
KX_API MOXSTATUS MOXENDENUMPROC(HMOXPROCENUM cursor) KX_NOEXCEPT;

#endif
