/* Making the host's procedures, constants, variables, record types, data types and dialogs known to scripts.
 * Classes are registered through <kx/classes.h>.
 *
 * A script sees the names that are registered when it is compiled. They last until they are unregistered or the
 * instance ends, with two exceptions, which belong to the compile in progress alone: what its init callback registers,
 * and what a name resolver registers while the instance has MOX_INSTANCE_LOCAL_RESOLVERS.
 *
 * Every call may fail with 5 (a null instance or name, a negative count, or a null table with a count above 0),
 * 7 (out of memory), -2200 (a name of more than 40 characters) or -2493 (something lasting that would use a type which
 * belongs to one compile). A call that fails registers nothing. One that returns a type then gives MOX_TYPE_FAILURE
 * with the error in the high half.
 *
 * What a routine returns is the engine's from then on: a String result's descriptor with the text that it owns
 * (MOXCREATESZDESCR; lent text is copied), a Variant result with its string or object, and an object result with one
 * reference, which the engine releases after the statement (a variable that keeps the object takes its own). The
 * arguments stay the engine's: a routine that keeps a text copies it, and one that keeps an object calls its _addRef.
 * A Variant by value (MOX_TYPE_VARIANT | MOX_TYPE_BYVAL) is a copy of the engine's temporary, whose string the engine
 * frees, and whose object it releases, after the call: the routine never clears it (MOXVARIANTCLEAR), or that happens
 * twice.
 *
 * A parameter without MOX_TYPE_BYVAL is the script's variable itself. A routine that gives it a new value frees what
 * it held, since nothing else will: what is lost so lies in the engine's own heaps, where neither valgrind nor the
 * sanitizers see it.
 *
 *     int16_t* ... int64_t*   store the new number; script data is packed, so use memcpy where it may be unaligned
 *     StringDescr*            MOXSETSTRINGDESCR(thread, text, new, length), which frees or reuses the old text; a
 *                             descriptor overwritten with MOXCREATESZDESCR loses it
 *     MOX_TAGVARIANT*         MOXVARIANTCLEAR first; then the type and the value: a string from MOXALLOCSTRING, or
 *                             an object with one reference for the variable and its class number in `classWord`
 *     void**, of a class      release the old object (its _decRef) and store the new one with one reference: the
 *                             slot holds the variable's own, and the engine adds or releases none
 *     MOX_TAGARRAY*           MOXREDIM for new bounds (10 for a fixed array), which releases the elements that go;
 *                             the elements as above
 *     a record's type         a pointer to the script's packed record, whose fields are as MOX_TYPEFIELD says: set
 *                             each field as above
 *
 * MOXSETSTRINGDESCR needs the thread: MOXCONTEXT(context, MOX_CONTEXT_THREAD, &thread) of a MOX_TYPE_CONTEXT
 * parameter, or MOXGETCURRENTTHREAD.
 */
#ifndef KX_REGISTRATION_H
#define KX_REGISTRATION_H

#include <kx/base.h>
#include <kx/hooks.h>
#include <kx/values.h>

/* ---- Procedures ---- */

/** The flags of a procedure: one of the first five, and any of the others. */
enum {
    MOX_PROC_PASCAL = 0x0000,        /**< Calling convention 1, which Declare uses too. */
    MOX_PROC_CDECL = 0x0001,         /**< Calling convention 0. */
    MOX_PROC_VARARGS = 0x0003,       /**< Convention 4: further arguments may follow the declared ones. */
    MOX_PROC_TYPED_VARARGS = 0x0007, /**< Convention 5: the same, after their number and a list of their types. */
    MOX_PROC_SCRIPT = 0x0100,        /**< A procedure of the compiled script that `library` names. */

    MOX_PROC_PREFERRED = 0x0008,      /**< Chosen before the other overloads of its name. */
    MOX_PROC_CHECKED = 0x0010,        /**< Calls of it are shown to the compile-time checkers. */
    MOX_PROC_NEW_VALUE = 0x0020,      /**< Its result is a new value of a data type, which the statement releases. */
    MOX_PROC_COMPARE_BINARY = 0x0040, /**< The overload for scripts without Option Compare Text. */
    MOX_PROC_COMPARE_TEXT = 0x0080,   /**< The overload for scripts with it. */
    MOX_PROC_ADDRESS = 0x0200         /**< `library` is the routine itself: pass MOX_PROC_ROUTINE(routine). */
};

#define MOX_PROC_ROUTINE(routine) ((const char*)(uintptr_t)(routine))

/** Registers the routine `ordinal` of a library as a procedure.
 *
 *  `specification` is its name and then, if it is to take named arguments, a line feed and the name of each parameter
 *  that scripts see. `types` has `count` + 1 entries: the result type (MOX_TYPE_NO_VALUE for none), then the type of
 *  each parameter, those that scripts do not see (MOX_TYPE_CONTEXT, say) included, and `count` counts them too.
 *  Registering a name again adds an overload; of those that fit a call equally, the newest is taken.
 *
 *  Fails with -2408 if the name is that of a constant or variable, with -2441 for a library name of more than 255
 *  characters, and with -2286 for a type that has no place where it stands. These rules hold for every routine of the
 *  host, whichever call registers it:
 *
 *   - A result is MOX_TYPE_NO_VALUE or a value's type, with no flag but MOX_TYPE_BYVAL. Not a record, and not a
 *     fixed-length String. A data type's result is its value, so it has MOX_TYPE_BYVAL; an object's names its class.
 *   - A parameter is a value's type or MOX_TYPE_UNCONVERTED, with MOX_TYPE_BYVAL, MOX_TYPE_OPTIONAL and the array
 *     flags as it needs, or one that scripts do not see: MOX_TYPE_CONTEXT, MOX_TYPE_HIDDEN_CONSTANT with
 *     MOX_TYPE_BYVAL, MOX_TYPE_ADT_VALUE (only as the first parameter of a data type's method), the put's value
 *     (MOX_TYPE_PUT_VALUE, only in a property put of a class) and the result parameter (MOX_TYPE_RESULT_PARAMETER on
 *     a type that a result may have, but not a data type, and only in a class's member: <kx/classes.h>).
 *   - What scripts cannot pass has no place either: a fixed-length String (calls pass a String * n as a String), an
 *     array with MOX_TYPE_BYVAL, an array of a data type, an array of objects other than those of one class, a record
 *     with MOX_TYPE_BYVAL, and MOX_TYPE_GENERIC_OBJECT with MOX_TYPE_BYVAL.
 *   - MOX_TYPE_OPTIONAL only on a parameter that a call can leave out: not on an array, a record or a data type,
 *     which have no value to stand for one that is missing. A call that leaves one out passes 0, an empty String,
 *     a Variant of MOX_VT_MISSING or Nothing, by value or as the address of a temporary that holds it.
 *   - The put's value is what is assigned: never a parameter that scripts do not see, and an object only with
 *     MOX_TYPE_BYVAL and of a class.
 *   - The number word is 0, except for the value of a hidden constant and the type of a record, dialog, data type or
 *     object, which must be a registered one of that kind (or 0 for an object that is no result).
 *
 *  The library is not opened before a module that calls the routine is loaded. */
KX_API MOXSTATUS MOXREGISTERDLLPROC(HMOX instance, const char* specification, int16_t count, const MOXTYPE* types,
                                    const char* library, int16_t ordinal) KX_NOEXCEPT;

/** The same with MOX_PROC_ flags; fails with -1055 for flags that are not defined. */
KX_API MOXSTATUS MOXREGISTERDLLPROCEX(HMOX instance, uint16_t flags, const char* specification, int16_t count,
                                      const MOXTYPE* types, const char* library, int16_t ordinal) KX_NOEXCEPT;

/** The same for a routine that is found by the name `entry`, unless that is null or empty. */
KX_API MOXSTATUS MOXREGISTERDLLPROCEX2(HMOX instance, uint16_t flags, const char* specification, int16_t count,
                                       const MOXTYPE* types, const char* library, int16_t ordinal,
                                       const char* entry) KX_NOEXCEPT;

/* ---- Constants and variables ---- */

/** Any other scope fails with -2477, and a name that is registered already with -2110. */
enum {
    MOX_SCOPE_GLOBAL = 1, /**< As if declared with Global: one for all the modules of the instance. */
    MOX_SCOPE_MODULE = 2  /**< As if declared at module level: each module has its own. */
};

/** Registers a constant with a copy of `*value`: a number of that type, a StringDescr, or a MOX_TAGVARIANT that holds a
 *  number, a string or Null. Fails with -2476 if the high half of `type` is not 0, and with -1 for any other value. */
KX_API MOXSTATUS MOXREGISTERCONST(HMOX instance, const char* name, MOXTYPE type, int16_t scope,
                                  const void* value) KX_NOEXCEPT;

/** Registers a variable or, with MOX_TYPE_DYNAMIC_ARRAY, an array without bounds. <kx/globals.h> reaches the value of
 *  a Global one. Fails with -2365 for an array with fixed bounds, and with -2286 for a type that does not exist. */
KX_API MOXSTATUS MOXREGISTERVAR(HMOX instance, const char* name, MOXTYPE type, int16_t scope) KX_NOEXCEPT;

/** Registers an array. With MOX_TYPE_ARRAY in `type`, `bounds` holds the lower and the upper bound of each dimension,
 *  the first dimension first; with MOX_TYPE_DYNAMIC_ARRAY, `dimensions` is 0. Scripts use it by its name, as any
 *  registered variable, without declaring it. A Global one exists, for MOXGETGLOBAL, once a script that uses it has
 *  been loaded; until then that gives -1045. MOXREDIM says how a host makes an array of its own.
 *
 *  Fails with -2366 (neither flag), -2364 (a number of dimensions that does not suit the flag, or an upper bound below
 *  its lower one), -2363 (no bounds), -2367 (more than 60 dimensions) or -2368 (more than 65,534 elements). */
KX_API MOXSTATUS MOXREGISTERVARARRAY(HMOX instance, const char* name, MOXTYPE type, int16_t scope, int16_t dimensions,
                                     const int16_t* bounds) KX_NOEXCEPT;

/** Lets scripts name the members of the object variable `name` without the variable. A null or empty name ends that.
 *  Fails with -1045 if there is no such name, and with -2505 if it is not a variable of a class. */
KX_API MOXSTATUS MOXSETDEFAULTVARIABLE(HMOX instance, const char* name) KX_NOEXCEPT;

/* ---- Record types ---- */

typedef struct KX_PACKED MOX_TYPEFIELD {
    char name[41];
    MOXTYPE type;    /**< In the host's packed struct the field is what a by-reference parameter of that type points
                      *   to: int16_t, ..., a StringDescr for a String, a MOX_TAGVARIANT; and `char[n]` for a String * n,
                      *   which is a field's type and no parameter's. */
    uint16_t offset; /**< Counts only with MOX_RECORD_OFFSETS. */
} MOX_TYPEFIELD;

enum {
    MOX_RECORD_OFFSETS = 1, /**< The fields lie at their offsets; otherwise they are packed in their order. */
    MOX_RECORD_SIZE = 2     /**< A record takes `size` bytes; otherwise 4,095. */
};

/** Registers a record type and returns its handle. Without MOX_RECORD_SIZE the record is 4,095 bytes long, whatever
 *  its fields, and Len says so: for a C struct give its sizeof, with that flag, and pack the struct as scripts do.
 *
 *  Fails with -2123 (the name is a type already), -2124 (two fields of one name), -2407 (a field of the record's own
 *  type), -2425 (a field of a data type), -2286 (a field of a type that does not exist) or -2417 (a field that ends
 *  beyond the record, or that overlaps another). `reserved` is ignored. */
KX_API MOXTYPE MOXREGISTERTYPEEX(HMOX instance, const char* name, int16_t count, const MOX_TYPEFIELD* fields,
                                 uint16_t size, uint16_t reserved, uint16_t flags) KX_NOEXCEPT;

/** MOXREGISTERTYPEEX without flags. */
KX_API MOXTYPE MOXREGISTERTYPE(HMOX instance, const char* name, int16_t count, const MOX_TYPEFIELD* fields) KX_NOEXCEPT;

/* ---- Data types: a 32-bit value, whose members and methods are routines of a library ---- */

/** Among the types of members and methods: the data type that is being registered. */
#define MOX_TYPE_THIS_ADT ((MOXTYPE)0xFFFF2004)

typedef struct MOX_ADTMEMBER {
    const char* name;
    MOXTYPE type;
    int16_t number; /**< What the routines that read and write members are given for this one. */
} MOX_ADTMEMBER;

/** As for MOXREGISTERDLLPROCEX, in the data type's library. The first parameter is the value whose method it is: give
 *  it as MOX_TYPE_ADT_VALUE or as a Long. The two MOX_PROC_COMPARE_ flags and MOX_PROC_ADDRESS are not allowed. */
typedef struct MOX_ADTMETHOD {
    const char* specification;
    uint16_t flags;
    int16_t count;
    const MOXTYPE* types;
    int16_t ordinal;
} MOX_ADTMETHOD;

/** Each routine is the name of an entry of `library`, or MOX_ORDINAL(number). Like the methods, they are given a value
 *  of the type as a _TAGMOX_HADT*. */
typedef struct MOX_ADTROUTINES {
    const char* library;
    const char* lifetime;    /**< A MOXADTPROC, which creates and destroys values. */
    const char* readMember;  /**< (value, member number, where the member's value goes). */
    const char* writeMember; /**< (value, member number, where the member's new value is). */
    const char* assign;      /**< (destination, source). */
} MOX_ADTROUTINES;

/** Registers a data type and returns its handle. The low 16 bits of `applicationValue` are the argument with which
 *  its values are created. Fails with -2123 (the name is a type already), -2124 (two members of one name; the
 *  instance's last error says which) or as MOXREGISTERDLLPROCEX does. `reserved` is ignored. */
KX_API MOXTYPE MOXREGISTERADT(HMOX instance, const char* name, int32_t applicationValue, int16_t memberCount,
                              const MOX_ADTMEMBER* members, int16_t methodCount, const MOX_ADTMETHOD* methods,
                              uint16_t reserved, const MOX_ADTROUTINES* routines) KX_NOEXCEPT;

/* ---- The application's own dialogs ---- */

typedef struct MOX_DIALOGFIELD {
    const char* name;
    MOXTYPE type;
} MOX_DIALOGFIELD;

/** Registers the record type of one of the host's dialogs, always for good. Its fields are packed in their order.
 *
 *  Scripts reach the dialog through the procedures "_Display", "_GetCurValues", "_GetDefaultValues" and "_SetValues",
 *  which the host registers once for all its dialogs. Whatever parameters they are registered with, they are given
 *  `dialogValue` as an int16_t and then the address of the record. A number that "_Display" returns is the
 *  value of the Dialog function.
 *
 *  Fails as MOXREGISTERTYPEEX does, but with -2272 for two fields of one name. */
KX_API MOXSTATUS MOXREGISTERAPPDIALOGBOX(HMOX instance, const char* name, int16_t count, const MOX_DIALOGFIELD* fields,
                                         int16_t dialogValue) KX_NOEXCEPT;

#endif
