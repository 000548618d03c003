/* Giving scripts the host's object types and procedures, and taking registered names away again.
 *
 * A class is a name, at most one base class and a table of members. Its objects are the host's own pointers: the
 * engine looks into one only to find its table of operations, and only for members registered as table slots.
 *
 * What is registered between compiles is permanent. During a compile, what the initialisation callback registers
 * lasts for that compile only; so does what a name resolver registers, if MOX_INSTANCE_LOCAL_RESOLVERS is set.
 *
 * A member's arguments and result are handed over as a procedure's are (<kx/registration.h>).
 *
 * A call that returns a MOXTYPE fails with 15 in the low half and the status in the high half.
 */
#ifndef KX_CLASSES_H
#define KX_CLASSES_H

#include <kx/base.h>
#include <kx/values.h>

/** In a member's types: an object of the class being registered. */
#define MOX_THIS_CLASS ((MOXTYPE)0xFFFF2008u)
/** In place of a class, for MOXREGISTERMETHOD: the members are global procedures. */
#define MOX_GLOBAL_PROCEDURES ((MOXTYPE)0xFFFE2008u)

/** Flags of a class. */
enum {
    MOX_CLASS_PERMANENT = 0x0001,        /**< Outlives the compile, whenever it is registered. */
    MOX_CLASS_AUTO_CREATE = 0x0002,      /**< Every variable of the class starts with a new object. */
    MOX_CLASS_LATE_BOUND = 0x0004,       /**< Unknown members are left to _dynamicInvoke, at run time. */
    MOX_CLASS_HIDDEN = 0x0008,           /**< Scripts cannot declare variables of the class. */
    MOX_CLASS_NEW = 0x0010,              /**< Supports New. */
    MOX_CLASS_FINAL = 0x0020,            /**< Cannot be a base class, so the compiler decides TypeOf. */
    MOX_CLASS_AUTOMATION = 0x0040,       /**< Its members' conventions 0, 1, 2, 3 mean 8, 9, 11, 10. */
    MOX_CLASS_CONVERTIBLE = 0x0080,      /**< The classes below it convert into each other through _cvtype. */
    MOX_CLASS_NO_DEFAULT_VALUE = 0x0100, /**< An object is not read through its default member unasked. */
    MOX_CLASS_IMPLICIT_NEW = 0x0400,     /**< "As Name" means "As New Name". */
    MOX_CLASS_NO_SET = 0x0800            /**< Set is refused. */
};

/** What a member is. For _dynamicInvoke they are bits, and 3 asks for a method or a property's value. */
enum { MOX_INVOKE_METHOD = 1, MOX_INVOKE_GET = 2, MOX_INVOKE_PUT = 4, MOX_INVOKE_PUTREF = 8 };

/** Flags of a member. */
enum {
    MOX_MEMBER_OBSOLETE = 0x0002, /**< Its use draws a warning. */
    MOX_MEMBER_DEFAULT = 0x0004,  /**< It is the class's default member as well. */
    MOX_MEMBER_CHECKED = 0x0008,  /**< Its calls are shown to the MOX_CALLBACK_CHECK_CALL callbacks. */
    MOX_MEMBER_TEMPORARY = 0x0040 /**< It leaves its class at the end of the next compile. */
};

/** How a member is reached. */
enum {
    MOX_ROUTINE_TABLE_SLOT = 0, /**< `routineNumber` indexes the table that the object's first pointer points at. */
    MOX_ROUTINE_ADDRESS = 2,    /**< `routine` is called. */
    MOX_ROUTINE_DISPATCH = 4,   /**< An automation call of the member `routineValue`. */
    MOX_ROUTINE_SCRIPT = 253,   /**< `entry` names a compiled script and its procedure (by default, the member's). */
    MOX_ROUTINE_LIBRARY = 255   /**< `entry` names a shared object and its entry. */
};

/** Calling conventions. All are the platform's C convention, with the object before the declared parameters. */
enum {
    MOX_CONVENTION_PLAIN = 0,      /**< And 1 to 3. */
    MOX_CONVENTION_VARIADIC = 4,   /**< And 5 to 7: a call may pass more arguments than are declared. */
    MOX_CONVENTION_AUTOMATION = 8, /**< And 9 to 11: strings and variants travel in their automation forms. */
    MOX_CONVENTION_SPECIAL = 26    /**< And 27 to 29: for special members, and for nothing else. */
};

typedef struct HostParameterEntry {
    const char* name; /**< For named arguments. Either all that the script passes have one, or none. */
    MOXTYPE type;
    uint8_t reserved[16];
} HostParameterEntry;

typedef struct HostLibraryEntry {
    const char* library; /**< At most 255 characters. */
    const char* entry;   /**< Null to use the ordinal. */
    int16_t ordinal;
} HostLibraryEntry;

/** One member. Several of one name are overloads; of two that fit equally well, the later wins. */
typedef struct HostMethodEntry {
    const char* name; /**< Null or empty for the default member. Only special members begin with "_", and only
                       *   operators with "." (see below). */
    const HostParameterEntry* parameters;
    int16_t routineNumber;
    int16_t convention;
    int16_t parameterCount; /**< The object does not count. */
    int16_t optionalCount;  /**< The last so many parameters may be left out. */
    int16_t invokeKind;     /**< A MOX_INVOKE_ value. */
    uint16_t flags;         /**< MOX_MEMBER_ flags. */
    MOXTYPE resultType;
    int16_t routineKind; /**< A MOX_ROUTINE_ value. */
    const HostLibraryEntry* entry;
    MOXPROC routine;
    int32_t routineValue;
} HostMethodEntry;

/* Special members are registered by name, without parameters and with MOX_CONVENTION_SPECIAL, as an address, a
 * library's entry or (except _new) a table slot. Derived classes inherit them. They fail by posting an error on the
 * context. Their real types follow. */

/** _new: a new object with one reference, which is the engine's; null for a failure. */
typedef void* (*MOXNEWPROC)(MOX_HCONTEXT context);
/** _addRef and _decRef. */
typedef void (*MOXREFERENCEPROC)(void* object, MOX_HCONTEXT context);
/** _getInstanceData and _putInstanceData keep, in the object, the variables of the class's object module: null at
 *  first. Before it destroys the object, the host calls MOXFREEOBJECTVARS. */
typedef void* (*MOXGETINSTANCEDATAPROC)(void* object, MOX_HCONTEXT context);
typedef void (*MOXPUTINSTANCEDATAPROC)(void* object, void* data, MOX_HCONTEXT context);
/** _typeOf: whether the object is of the class `tested`, whose application value comes with it. */
typedef int16_t (*MOXTYPEOFPROC)(void* object, MOXTYPE tested, intptr_t testedValue, MOX_HCONTEXT context);
/** _cvtype: the object as one of the class `target`, or null. The values are the classes' application values. The
 *  result comes without a reference of its own: the engine neither releases it for this call nor counts it as new, and
 *  takes a reference (_addRef) only where it keeps it. So return `object` itself, or an object that lives at least as
 *  long as `object` does, such as one it owns. */
typedef void* (*MOXCVTYPEPROC)(void* object, intptr_t sourceValue, MOXTYPE target, intptr_t targetValue,
                               MOX_HCONTEXT context);

/* Operators. A class may define what the operators do with its objects by ordinary members (MOX_INVOKE_METHOD, any
 * convention but the special one) with these names. Each takes the other operand as its one parameter:
 *
 *     .+  .-  .*  ./  .\  .^  .MOD  .&          a + x calls a's ".+" with x
 *     .EQ  .<>  .<  .<=  .>  .>=                 comparisons: "=" is .EQ, since ".=" is the assignment
 *     .AND  .OR  .XOR  .IMP  .EQV
 *     .REV+  .REV-  ...  .REVEQ  ...  .REVEQV   the same with the object on the right: x - a calls a's ".REV-" with x
 *     .-  .NOT                                   negation and Not, which pass the object itself as the parameter
 *     .=                                         a = x, a Sub with x as its parameter
 *     .REV=                                      x = a, a Sub whose parameter is x, by reference, to be set
 *
 * When the left operand is an object of such a class, its member is called; otherwise the right one's reversed member
 * is. A class whose objects are assigned
 * like this and that has no default member needs MOX_CLASS_NO_DEFAULT_VALUE: otherwise the compiler reads `a = 5` as
 * an assignment to the default member, and fails with -2486 (63050). */

/** Answers of _dynamicInvoke. */
enum {
    MOX_INVOKE_DONE = 1,
    MOX_INVOKE_FAILED = 2,         /**< The engine may try the member without its arguments, then the default member. */
    MOX_INVOKE_UNKNOWN_MEMBER = 4, /**< The engine looks for the member in the value of the default member. */
    MOX_INVOKE_MEMBER_EXISTS = 8   /**< Like MOX_INVOKE_FAILED, but the default member is not tried. */
};

/** _dynamicInvoke. `name` is in lower case, and null for the default member; `bang` is 1 if it was written after "!".
 *  The arguments stay the engine's and lie last first, so the named ones lead, in the order of `names`; a put's
 *  value comes before them all. `result` is Empty, or null when none is wanted; the engine owns what is put there. */
typedef int16_t (*MOXDYNAMICINVOKEPROC)(void* object, uint16_t classNumber, const char* name, int16_t argumentCount,
                                        MOX_TAGVARIANT* arguments, int16_t nameCount, const char* const* names,
                                        uint16_t invokeKinds, MOX_TAGVARIANT* result, int16_t bang,
                                        MOX_HCONTEXT context);

/** Is asked for a member (null: the default member) that its class lacks. Answers 1 after registering it with
 *  MOXREGISTERMETHOD; 0 when there is none, and is not asked again in this compile; anything else for "not known". */
typedef int16_t (*MOXMEMBERPROC)(MOXTYPE type, intptr_t applicationValue, const char* name, MOX_HCONTEXT context);

/** Is asked whether a module that was compiled against `version` of the class may be loaded. 0 refuses it (63087). */
typedef int16_t (*MOXLOADCHECKPROC)(const char* className, intptr_t applicationValue, MOXTYPE type, int32_t version,
                                    MOX_HCONTEXT context);

/** Registers a class and returns its type. `version` is stored in the modules compiled against it; `baseCount` is 0
 *  or 1; the callbacks and the last two pointers may be null.
 *
 *  The members are registered as by MOXREGISTERMETHOD, and that status goes to `memberStatus`: the class exists even
 *  when one of them was refused. Fails with -2123 when a type of that name exists, -2436 for several bases, -2437 for
 *  a base that is no class, -2466 for a final one, -2493 for one that is not permanent. */
KX_API MOXTYPE MOXREGISTERCLASS(HMOX instance, const char* name, int32_t version, intptr_t applicationValue,
                                int16_t baseCount, const MOXTYPE* base, int16_t memberCount,
                                const HostMethodEntry* members, MOXMEMBERPROC memberCallback,
                                MOXLOADCHECKPROC loadCheck, uint16_t flags, int16_t* failingIndex,
                                MOXSTATUS* memberStatus) KX_NOEXCEPT;

/** Adds members to a class, or global procedures for MOX_GLOBAL_PROCEDURES. It stops at the first entry that it
 *  refuses and stores its index through `failingIndex` (may be null); those before it stay.
 *
 *      -2438  `type` is no class                      -2441  a library name is too long
 *      -2443  "_" begins no special member's name     -2444  a special member has parameters,
 *      -2445  a wrong convention,                     -2446  or a wrong routine kind
 *      -2485  `entry` is missing                      -2504  a count or convention is out of range
 *      -2490  a put has not exactly one value         -2491  something else has one
 *      -2516  only some parameters are named          -120   two have one name
 *      -2553  several result parameters               -2554  one, and `resultType` is not Integer or Long
 *      -2286  a result or parameter type that has no place there, by the rules of MOXREGISTERDLLPROC
 *  A global procedure must be a method (-2548), not a table slot (-2549), named and no default member (-2550), must
 *  not begin with "_" (-2546), use MOX_THIS_CLASS (-2547) or take a variable's or constant's name (-2408). */
KX_API MOXSTATUS MOXREGISTERMETHOD(HMOX instance, MOXTYPE type, int16_t count, const HostMethodEntry* members,
                                   int16_t* failingIndex) KX_NOEXCEPT;

/** A flag of MOXGETCLASSEX. */
enum { MOX_GETCLASS_NO_RESOLVERS = 1 };

/** The type of the class of that name, for which the name resolvers are asked if need be. Fails with -1075. */
KX_API MOXTYPE MOXGETCLASS(HMOX instance, const char* name) KX_NOEXCEPT;
KX_API MOXTYPE MOXGETCLASSEX(HMOX instance, const char* name, uint16_t flags) KX_NOEXCEPT;

/** Stores a class's application value, unless `value` is null. -2438 when `type` is no class. */
KX_API MOXSTATUS MOXGETCLASSAPPL(HMOX instance, MOXTYPE type, intptr_t* value) KX_NOEXCEPT;

/** Stores the handle of any type of that name, asking the name resolvers if need be. 1 when there is none. */
KX_API MOXSTATUS MOXLOCATETYPE(HMOX instance, const char* name, MOXTYPE* type) KX_NOEXCEPT;

/* Unregistering gives -2501 during a compile. A loaded module that calls a routine which is gone gets error 62985. */

/** Removes a registered procedure with all its overloads, a variable or a constant. Builtins stay. -1045 when there
 *  is none of that name. */
KX_API MOXSTATUS MOXUNREGISTERVARFUNC(HMOX instance, const char* name) KX_NOEXCEPT;

/** Removes a member (null: the default member) with all its overloads. -2438 when the type is no class, -2478 when
 *  the class has no such member. */
KX_API MOXSTATUS MOXUNREGISTERMETHOD(HMOX instance, uint16_t typeWord, uint16_t classNumber,
                                     const char* name) KX_NOEXCEPT;

/** Removes a type or class; -2286 when there is none of that name. Whatever depends on it goes at the next
 *  MOXUNREGISTERCLEAN, registration or compile. From then on its objects are no longer released.
 *  Only the types that exist at one time count against the limit of numbers (10,879 an instance, the engine's own
 *  classes and a compile's types included; past it a registration gives 7): the number of one that is gone is handed
 *  out again once the clean-up has run and no loaded module or Global that used it is left, and then only after
 *  every number that was never handed out. So a host clears each Variant that it keeps with an object of the class
 *  before it unregisters the class, and forgets the class's MOXTYPE: once the number names another type, both would
 *  name that one. */
KX_API MOXSTATUS MOXUNREGISTERTYPE(HMOX instance, const char* name) KX_NOEXCEPT;

/** Is told of what a clean-up removes: a type (`isType` 1, with the member that depended, or null for a derived
 *  class), a procedure or variable (0, null), or a member of the class `name` (0; null for the default member). */
typedef void (*MOXUNREGISTERPROC)(HMOX instance, int16_t isType, const char* name, const char* member);

/** Removes everything that depends on an unregistered type, and tells `callback` (may be null) of each. */
KX_API MOXSTATUS MOXUNREGISTERCLEAN(HMOX instance, MOXUNREGISTERPROC callback) KX_NOEXCEPT;

typedef struct MOXCONVENTIONPAIR {
    int16_t from;
    int16_t to;
} MOXCONVENTIONPAIR;

/** Has routines that are declared with the convention `from` (0 to 29) called with `to` (0 to 11). The engine's own
 *  codes, 12 to 15 and 26 to 29, can only stand for themselves (-2519); any other bad pair gives -2520. After a failure
 *  nothing has changed, and `badIndex` (may be null) has the pair's index. */
KX_API MOXSTATUS MOXCALLINGCONVENTIONMAP(HMOX instance, int16_t count, const MOXCONVENTIONPAIR* pairs,
                                         int16_t* badIndex) KX_NOEXCEPT;

#endif
