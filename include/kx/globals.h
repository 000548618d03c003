/* Global variables: those that all scripts of an instance share. A script that declares a Global of some name is bound
 * to the one that exists, if their types agree. Globals outlive runs and modules, and never move.
 */
#ifndef KX_GLOBALS_H
#define KX_GLOBALS_H

#include <kx/base.h>

/** What a VarInfo describes; also the flags by which a debugger chooses variables. */
enum {
    MOX_VAR_LOCAL = 0x001,
    MOX_VAR_OUTER_LOCALS = 0x002, /**< Only a flag: those of the calling procedures too. */
    MOX_VAR_MODULE = 0x004,
    MOX_VAR_GLOBAL = 0x008,
    MOX_VAR_PARAMETER = 0x010,        /**< Or a function's result. */
    MOX_VAR_OUTER_PARAMETERS = 0x020, /**< Only a flag. */
    MOX_VAR_HIDDEN = 0x100,           /**< Beside another kind: a constant. Never write to it. */
    MOX_VAR_DECLARED_GLOBAL = 0x200   /**< A Global as the module declares it. */
};

typedef struct VarInfo {
    char moduleName[42];    /**< Empty for a Global from MOXGETGLOBAL. */
    char procedureName[42]; /**< Empty for module-level variables and Globals. */
    char name[42];
    HMOXMODULE module;
    int16_t procedure;
    MOXTYPE type;
    uint16_t kind;    /**< A MOX_VAR_ value. */
    int16_t included; /**< 1 for a name that the script did not declare itself. */
    int16_t callLevel;
    void* value; /**< The variable's own storage: writing to it changes the variable. */
} VarInfo;

/** Flags of MOXCREATEGLOBALEX. */
enum {
    MOX_GLOBAL_CONSTANT = 1, /**< It matches a Global Const of that very value, and no variable. */
    MOX_GLOBAL_MARKED = 2    /**< Says that it is the host's own and not the scripts'. Nothing depends on it. */
};

/** Creates a Global, or assigns to the one of that name. The value is copied. `value` points at an int16_t, int32_t,
 *  float, double or currency, a StringDescr, a fixed-length string's characters, a MOX_TAGVARIANT, or an object's
 *  pointer, whose one reference the Global takes over.
 *  So the host still frees its StringDescr and clears its MOX_TAGVARIANT, whose object the Global took a reference of
 *  its own to; but it gives up the reference of an object's pointer, which the Global releases when it is freed or
 *  replaced, or the instance ends. Assigning the object that the Global holds already changes nothing, and that
 *  reference stays the host's, as it does when the call fails. A copy of a String or Variant whose text has been freed
 *  since counts as an empty String, as long as that memory has not been handed out again.
 *
 *  904 when the Global exists with another type, -1043 for a type not listed (Date too), 7 when the Globals would
 *  pass 65,535 bytes. For a registered data type nothing is created, and the result is 0. */
KX_API MOXSTATUS MOXCREATEGLOBALEX(HMOX instance, const char* name, MOXTYPE type, const void* value,
                                   uint16_t flags) KX_NOEXCEPT;
/** The same, with MOX_GLOBAL_CONSTANT when `constant` is not 0. */
KX_API MOXSTATUS MOXCREATEGLOBAL(HMOX instance, const char* name, MOXTYPE type, const void* value,
                                 int16_t constant) KX_NOEXCEPT;

/** Describes a Global: name, type and the address of its value, which is valid until the Global is freed.
 *  -1046 unless `size` is sizeof(VarInfo); -1045 when there is no such Global.
 *  The value is stored as the type says (a StringDescr, a MOX_TAGVARIANT, an object's pointer, ...) and stays the
 *  Global's. For an array the low half of the type has MOX_TYPE_ARRAY, and MOX_TYPE_DYNAMIC_ARRAY if it is dynamic
 *  (so a Double array is 0x4083 or 0x4483 there), and the high half is the declaring module's own number for the
 *  array, which the host has no use for. The value is then the MOX_TAGARRAY, whose elements MOXARRAYBLOCK and
 *  MOXARRAYELEMENTS reach, or MOXGETARRAYELEMENT by their subscripts.
 *  A compile leaves out what a module declares and never uses: such a Global exists only once a script that uses it
 *  has been loaded, or the host has created it. */
KX_API MOXSTATUS MOXGETGLOBAL(HMOX instance, const char* name, VarInfo* info, int16_t size) KX_NOEXCEPT;

/** Releases a Global's value and forgets it. -1045 when there is none; 1, and nothing is done, while a loaded module
 *  declares it. */
KX_API MOXSTATUS MOXFREEGLOBAL(HMOX instance, const char* name) KX_NOEXCEPT;

/** Frees every Global, the engine's own (Clipboard) too. 1, and nothing is done, while a loaded module declares any. */
KX_API MOXSTATUS MOXFREEALLGLOBALS(HMOX instance) KX_NOEXCEPT;

#endif
