/* Type information, and importing it into an instance: an interface becomes a class whose calls the compiler checks,
 * an enumeration constants, a module procedures, and a record a record type.
 *
 * Most hosts write their types as static tables and have KXCREATETYPEINFO make the ITypeInfo.
 * Every import appends a few lines to "regmsg.dat" in the current directory.
 */
#ifndef KX_TYPE_INFO_H
#define KX_TYPE_INFO_H

#include <kx/automation.h>
#include <kx/classes.h>

/* ---- Descriptions ---- */

/** Types that only descriptions have. VT_UI2, VT_INT and VT_UINT are 16 bits wide, VT_UI4 and VT_HRESULT 32. */
enum {
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30
};

/** A pointer to a value passes it by reference. An object is VT_DISPATCH, VT_UNKNOWN or a pointer to an interface. */
typedef struct TYPEDESC {
    uint16_t type;
    const struct TYPEDESC* pointee; /**< For VT_PTR. */
    uint32_t reference;             /**< For VT_USERDEFINED: what getRefTypeInfo takes. */
} TYPEDESC;

/** A parameter whose user-defined type has this identifier is hidden from scripts, and gets the MOX_HCONTEXT. */
static const GUID ContextInterfaceIID = {0x6EE79FA0, 0xFEEF, 0x101B, {0xA6, 0x58, 0x00, 0x20, 0xAF, 0x24, 0x7D, 0x17}};

enum {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3, /**< Called through its table of functions, so only within the process. */
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5
};

typedef struct TYPEATTR {
    GUID guid;
    int16_t kind; /**< A TKIND_ value. */
    uint16_t functionCount;
    uint16_t variableCount;
    uint16_t alignment; /**< Of a record; only 1 can be imported. */
    uint16_t majorVersion;
    uint16_t minorVersion;
} TYPEATTR;

/** The parameter takes the script's result. The function returns 0, or an error number in its low 16 bits. */
enum { IDLFLAG_FRETVAL = 8 };

typedef struct ELEMDESC {
    TYPEDESC type;
    uint16_t flags;
} ELEMDESC;

enum { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4 };

/** All three are the platform's C convention. */
enum { CC_CDECL = 1, CC_PASCAL = 2, CC_STDCALL = 4 };

enum { KX_MAX_IMPORTED_PARAMETERS = 20 };

typedef struct FUNCDESC {
    DISPID memberId;
    int16_t kind;       /**< A FUNC_ value. */
    int16_t invokeKind; /**< A MOX_INVOKE_ value. The last parameter of a put is its value. */
    int16_t convention; /**< A CC_ value. */
    TYPEDESC result;
    const ELEMDESC* parameters;
    int16_t parameterCount;
    int16_t optionalCount; /**< The last so many may be left out. */
    uint16_t tableOffset;  /**< Of a virtual function, in bytes. */
} FUNCDESC;

enum { VAR_PERINSTANCE = 0, VAR_CONST = 2, VAR_DISPATCH = 3 };
enum { VARFLAG_FREADONLY = 1 };

/** A record's field, an enumeration's constant, or a property that is reached through IDispatch. */
typedef struct VARDESC {
    DISPID memberId;
    int16_t kind; /**< A VAR_ value. */
    TYPEDESC type;
    uint16_t flags;
    uint16_t offset; /**< Of a field. */
    VARIANT value;   /**< Of a constant. A string here may be any NUL-terminated text. */
} VARDESC;

/* ---- Interfaces. The texts and descriptions that they point to last as long as the object. ---- */

typedef struct ITypeInfo ITypeInfo;

typedef struct ITypeLibTable {
    IUnknownTable unknown;
    uint32_t (*getTypeInfoCount)(void* self);
    HRESULT (*getTypeInfo)(void* self, uint32_t index, ITypeInfo** type);
} ITypeLibTable;

typedef struct ITypeLib {
    const ITypeLibTable* table;
} ITypeLib;

typedef struct ITypeInfoTable {
    IUnknownTable unknown;
    HRESULT (*getName)(void* self, const char** name);
    HRESULT (*getTypeAttr)(void* self, TYPEATTR* attributes);
    HRESULT (*getFuncDesc)(void* self, uint16_t index, FUNCDESC* function);
    HRESULT (*getVarDesc)(void* self, uint16_t index, VARDESC* variable);
    /** A member's name and then those of its parameters, at most `room` in all. */
    HRESULT (*getNames)(void* self, DISPID member, const char** names, uint16_t room, uint16_t* count);
    /** The reference of the interface that this one extends; fails if there is none. */
    HRESULT (*getRefTypeOfImplType)(void* self, uint16_t index, uint32_t* reference);
    HRESULT (*getRefTypeInfo)(void* self, uint32_t reference, ITypeInfo** type);
    /** Where a module's function is. `entry` counts when the ordinal is 0. */
    HRESULT (*getDllEntry)(void* self, DISPID member, int16_t invokeKind, HostLibraryEntry* entry);
    HRESULT (*getContainingTypeLib)(void* self, ITypeLib** library);
} ITypeInfoTable;

struct ITypeInfo {
    const ITypeInfoTable* table;
};

/* ---- Type information from static tables ---- */

typedef struct KXFUNCTIONENTRY {
    const char* names[1 + KX_MAX_IMPORTED_PARAMETERS]; /**< The function's own, then those of its parameters. */
    FUNCDESC description;
    HostLibraryEntry entry; /**< For a module's function. */
} KXFUNCTIONENTRY;

typedef struct KXVARIABLEENTRY {
    const char* name;
    VARDESC description;
} KXVARIABLEENTRY;

typedef struct KXTYPEENTRY {
    const char* name;
    TYPEATTR attributes;
    const KXFUNCTIONENTRY* functions;
    const KXVARIABLEENTRY* variables;
    const struct KXTYPEENTRY* base; /**< The interface that it extends, in the same array; or null. */
} KXTYPEENTRY;

/** The type information of types[index], with one reference. The array is its library, and a TYPEDESC's reference is
 *  an index into it. Nothing is copied: the tables must outlive it. Null for a bad index and when memory runs out. */
KX_API ITypeInfo* KXCREATETYPEINFO(const KXTYPEENTRY* types, uint32_t count, uint32_t index) KX_NOEXCEPT;

/* ---- Importing ----
 * Beside 5 for a null argument, 7, and the errors of the registration calls, imports fail with:
 *
 *     -2521  the type information failed, or extends itself   -2522  it is of the wrong kind
 *     -2523  a function has an unknown convention,            -2524  more than 20 parameters and optional ones,
 *     -2525  an unsupported result,                           -2526  an unknown invoke kind,
 *     -2527  is not virtual,                                  -2528  or has an unsupported parameter
 *     -2529  a variable is of the wrong kind                  -2530  a constant is of an unsupported type
 *     -2531  a module's function has optional parameters,     -2507  or more than 20
 *     -1     an enumeration, module or record cannot be read, or a record is not packed or has more than 20 fields
 *
 * A member that cannot be imported is left out of its class, and fails nothing. `reserved` is ignored, and the pointer
 * for the resulting type may be null. */

enum {
    MOX_IMPORT_ALL_MEMBERS = 1, /**< Now, and not each when a script first names it. */
    MOX_IMPORT_REUSE_CLASS = 2, /**< A class of that name is handed back, in place of -2123. */
    MOX_IMPORT_LOG_MESSAGES = 4 /**< The log gets a line for each numbered failure too. */
};

/** Imports an enumeration, a module or an interface, whichever it is. A coclass gives -2522, other kinds -2521. */
KX_API MOXSTATUS MOXREGISTERTYPEINFO(HMOX instance, ITypeInfo* type, uint16_t flags, MOXTYPE* imported) KX_NOEXCEPT;

/** Registers a class named like the interface, less a leading "_MOX", and the interfaces that it extends. New works
 *  for a TKIND_DISPATCH whose identifier is also that of an installed class on the bus. The instance keeps a reference
 *  on the type information. */
KX_API MOXSTATUS MOXREGISTERINTERFACE(HMOX instance, ITypeInfo* type, uint16_t flags, MOXTYPE* imported,
                                      uint16_t reserved) KX_NOEXCEPT;

/** These two stop at the first failure; what they have registered by then stays. */
KX_API MOXSTATUS MOXREGISTERENUM(HMOX instance, ITypeInfo* type, uint16_t flags, uint16_t reserved) KX_NOEXCEPT;
KX_API MOXSTATUS MOXREGISTERMODULE(HMOX instance, ITypeInfo* type, uint16_t flags, uint16_t reserved) KX_NOEXCEPT;

KX_API MOXSTATUS MOXREGISTERSTRUCT(HMOX instance, ITypeInfo* type, uint16_t flags, MOXTYPE* imported,
                                   uint16_t reserved) KX_NOEXCEPT;

/** Releases the type information of every imported class, as the end of the instance does. */
KX_API void IREGTERMINATE(HMOX instance) KX_NOEXCEPT;

/** The MOXMEMBERPROC and the MOXLOADCHECKPROC of imported classes. A version is the major one times 65,536 plus the
 *  minor one, and must match exactly. */
KX_API int16_t REGME(MOXTYPE type, intptr_t node, const char* name, MOX_HCONTEXT context) KX_NOEXCEPT;
KX_API int16_t CHECKVERSION(const char* className, intptr_t node, MOXTYPE type, int32_t version,
                            MOX_HCONTEXT context) KX_NOEXCEPT;

/* ---- The host's own classes below IUnknown ---- */

/** The application value of such a class, if automation objects are to convert to it. */
typedef intptr_t MOX_APPLHANDLE;

/** Gives `object` as one of the host's class, with a reference; null if it is none. */
typedef void* (*MOXCONVERTOBJECTPROC)(void* object, intptr_t value, MOX_HCONTEXT context);

/** Makes a handle, which lasts until it is destroyed or the instance ends. It is 0 when memory runs out. */
KX_API MOXSTATUS MOXCREATEOLEAPPLHANDLE(HMOX instance, MOXCONVERTOBJECTPROC convert, intptr_t value,
                                        MOX_APPLHANDLE* handle) KX_NOEXCEPT;
/** 0 is ignored. */
KX_API MOXSTATUS MOXDESTROYOLEAPPLHANDLE(MOX_APPLHANDLE handle) KX_NOEXCEPT;
/** Stores the value that the handle was made with. 5 for what is no handle. */
KX_API MOXSTATUS MOXCONVERTHANDLEFROMAPPLHANDLE(MOX_APPLHANDLE handle, intptr_t* value) KX_NOEXCEPT;

#endif
