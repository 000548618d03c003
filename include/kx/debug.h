/* What a debugger needs: breakpoints, and a look at the frames, variables, types and arrays of a thread that is
 * stopped, suspended or inside a callback.
 *
 * An enumeration gives one record a call and then MOX_ENUM_END. End it, before its instance ends. The address of a
 * value is good until the thread runs on. Every `size` is that of the record, as this header declares it.
 */
#ifndef KX_DEBUG_H
#define KX_DEBUG_H

#include <kx/globals.h>
#include <kx/modules.h>
#include <kx/values.h>

/* ---- Breakpoints ----
 * A statement with a breakpoint reports MOX_BREAKPOINT to the statement callback before it runs. An instance has
 * numbered slots for them, and a module's are emptied when it is unloaded. */

enum {
    MOX_BREAKPOINT_SLOTS = 100,

    MOX_NO_SUCH_BREAKPOINT = -1101, /**< The slot is above the highest that is in use. */
    MOX_NO_STATEMENT = -1102,       /**< No statement begins on the line. */
    MOX_BREAKPOINT_UNUSED = -1103
};

typedef struct KX_PACKED BreakpointLocation {
    HMOXMODULE module;
    uint16_t line;
} BreakpointLocation;

/** Flags of MOXSETBREAKPOINT. */
enum {
    MOX_BREAKPOINT_SET = 0,
    MOX_BREAKPOINT_CLEAR = 1,    /**< `location` may then be null. */
    MOX_BREAKPOINT_NEXT_LINE = 2 /**< A line without a statement stands for the next of its procedure that has one. */
};

/** Sets, moves or clears the breakpoint of a slot. -1053 for a stale module. A failure leaves the slot as it was. */
KX_API MOXSTATUS MOXSETBREAKPOINT(HMOX instance, int16_t slot, const BreakpointLocation* location, int16_t reserved,
                                  uint16_t flags) KX_NOEXCEPT;

/** Says where a slot's breakpoint lies, which may be after the line that was asked for. */
KX_API MOXSTATUS MOXGETBREAKPOINT(HMOX instance, int16_t slot, BreakpointLocation* location,
                                  int16_t reserved) KX_NOEXCEPT;

/* ---- Frames ----
 * The level of a thread's outermost procedure is 1, and that of its innermost is its depth. Level 0 also means the
 * innermost; any other number gives -1056. */

typedef struct CallFrameInfo {
    char moduleName[42];
    char procedureName[42];
    HMOXMODULE module;
    int16_t procedure;
    uint16_t line;
    int16_t callLevel;
    void* object; /**< "Me" in an object module. */
} CallFrameInfo;

typedef struct _TAGHMOXFRAMEENUM* HMOXFRAMEENUM;

/** Enumerates the active procedures, innermost first. A wrong size gives -1048. */
KX_API MOXSTATUS MOXBEGINENUMCALLFRAME(HMOXTHREAD thread, HMOXFRAMEENUM* cursor) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETNEXTCALLFRAME(HMOXFRAMEENUM cursor, CallFrameInfo* info, int16_t size) KX_NOEXCEPT;
KX_API MOXSTATUS MOXENDENUMCALLFRAME(HMOXFRAMEENUM cursor) KX_NOEXCEPT;

/* ---- Variables ----
 * Their records, and the MOX_VAR_ flags that choose them, are in <kx/globals.h>. */

typedef struct _TAGHMOXVARENUM* HMOXVARENUM;

/** Enumerates the variables that `flags` choose: for the frame at `level` and then for each outer one, a function's
 *  result, the parameters and the locals; then the module's variables, its Global declarations, and the instance's
 *  Globals. Names that begin with "_" are left out. Static variables are among the locals. A String constant is
 *  given as a fixed-length string.
 *
 *  The module is the frame's. It is `module` (-1053 if there is none) when the thread has no frame, or the flags choose
 *  something of a module and nothing of a frame. -1057 when its variables have no storage; -1046 for a wrong size. */
KX_API MOXSTATUS MOXBEGINENUMVAR(HMOXTHREAD thread, HMOXMODULE module, uint16_t flags, int16_t level,
                                 HMOXVARENUM* cursor) KX_NOEXCEPT;
/** The same with the object whose variables are meant. An object module needs one (-2456), and any other takes none
 *  (-2455). */
KX_API MOXSTATUS MOXBEGINENUMVAROBJECT(HMOXTHREAD thread, HMOXMODULE module, uint16_t flags, int16_t level,
                                       HMOXVARENUM* cursor, void* object) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETNEXTVAR(HMOXVARENUM cursor, VarInfo* info, int16_t size) KX_NOEXCEPT;
KX_API MOXSTATUS MOXENDENUMVAR(HMOXVARENUM cursor) KX_NOEXCEPT;

/** Finds a variable, hidden or not, by its name in any case: among the parameters, the locals, the module's variables
 *  and the Globals, as far as `flags` choose them. -1045 when there is none. */
KX_API MOXSTATUS MOXGETVARINFO(HMOXTHREAD thread, HMOXMODULE module, const char* name, uint16_t flags, int16_t level,
                               VarInfo* info, int16_t size) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETVARINFOOBJECT(HMOXTHREAD thread, HMOXMODULE module, const char* name, uint16_t flags,
                                     int16_t level, VarInfo* info, int16_t size, void* object) KX_NOEXCEPT;

/* ---- Types ----
 * The number of a record type, a registered data type or an array of either is an index: into the instance's types for
 * a variable of the kind MOX_VAR_GLOBAL, and into its module's for any other. `origin` says which is meant, by
 * MOX_VAR_GLOBAL or MOX_VAR_MODULE (else -1055). These calls give -1053 for no module and -1075 for no such type. */

/** TypeInfo's flags. */
enum { MOX_TYPEINFO_REGISTERED = 1, MOX_TYPEINFO_USER_DIALOG = 2, MOX_TYPEINFO_APP_DIALOG = 4 };

typedef struct KX_PACKED TypeInfo {
    char name[MOX_NAME_SIZE];
    HMOXMODULE module;
    int16_t index;
    int16_t memberCount;
    uint16_t origin;
    uint16_t flags;
} TypeInfo;

typedef struct KX_PACKED MemberInfo {
    char name[MOX_NAME_SIZE];
    MOXTYPE type;
    uint16_t offset; /**< In the record. */
} MemberInfo;

typedef struct _TAGHMOXTYPEENUM* HMOXTYPEENUM;

/** Enumerates the record types of either origin or both, the module's first. A wrong size gives -1074. */
KX_API MOXSTATUS MOXBEGINENUMTYPE(HMOX instance, HMOXMODULE module, uint16_t origins, HMOXTYPEENUM* cursor) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETNEXTTYPE(HMOXTYPEENUM cursor, TypeInfo* info, int16_t size) KX_NOEXCEPT;
KX_API MOXSTATUS MOXENDENUMTYPE(HMOXTYPEENUM cursor) KX_NOEXCEPT;

/** Finds a record type by its name, in any case. */
KX_API MOXSTATUS MOXFINDTYPE(HMOX instance, HMOXMODULE module, uint16_t origin, const char* name,
                             int16_t* index) KX_NOEXCEPT;

/** Describes a record type or a registered data type. */
KX_API MOXSTATUS MOXGETTYPEINFO(HMOX instance, HMOXMODULE module, uint16_t origin, int16_t index, TypeInfo* info,
                                int16_t size) KX_NOEXCEPT;

/** Stores its members in order; MOX_VAR_LOCAL also means the module's types. -1073 when `size` bytes are too few or,
 *  for a registered data type, too many. */
KX_API MOXSTATUS MOXGETTYPEMEMBERS(HMOX instance, HMOXMODULE module, uint16_t origin, int16_t index,
                                   MemberInfo* members, uint16_t size) KX_NOEXCEPT;

/** Returns 1, and does nothing else. */
KX_API MOXSTATUS MOXFINDMEMBER(HMOX instance, HMOXMODULE module, uint16_t origin, int16_t index, const char* name,
                               MemberInfo* member, int16_t size) KX_NOEXCEPT;

/** These call the routine by which a registered data type gets or sets a member, on the current thread (-1020 if there
 *  is none). They return 0, or the error that the routine raised. */
KX_API MOXSTATUS MOXGETADTMEMBER(HMOX instance, HMOXMODULE module, uint16_t origin, int16_t index, _TAGMOX_HADT* value,
                                 int16_t member, void* data) KX_NOEXCEPT;
KX_API MOXSTATUS MOXSETADTMEMBER(HMOX instance, HMOXMODULE module, uint16_t origin, int16_t index, _TAGMOX_HADT* value,
                                 int16_t member, void* data) KX_NOEXCEPT;

/* ---- Arrays ---- */

/** All zeros for an array without storage. */
typedef struct ArrayInfo {
    int16_t dimensionCount;
    uint16_t elementCount;
    uint16_t elementSize;
    void* elements;
} ArrayInfo;

/* These three read the array's head, and give 5 for one that the engine could not have made (see MOXCALLPROC). */

/** A wrong size gives -1076. */
KX_API MOXSTATUS MOXGETARRAYINFO(const MOX_TAGARRAY* array, ArrayInfo* info, int16_t size) KX_NOEXCEPT;

/** Stores the bounds, first dimension first; -2367 when there are more than `capacity`. */
KX_API MOXSTATUS MOXGETARRAYBOUNDS(const MOX_TAGARRAY* array, MOX_TAGBOUNDS* bounds, int16_t capacity) KX_NOEXCEPT;

/** The address of an element. -2367 unless there is one index for each dimension; 9 for one out of its bounds. */
KX_API MOXSTATUS MOXGETARRAYELEMENT(const MOX_TAGARRAY* array, const int16_t* indexes, int16_t count,
                                    void** element) KX_NOEXCEPT;

#endif
