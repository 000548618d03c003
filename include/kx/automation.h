/* Automation objects: what scripts get from CreateObject and GetObject, and what a server implements to be one.
 * docs/servers.md shows how to write and install a server; <kx/type_info.h> gives its objects classes of their own.
 *
 * An object is a record that begins with a pointer to a table of functions, an interface. Every table begins with
 * an IUnknownTable, and every function takes the object first. An object that is given out through a pointer
 * parameter or a result comes with one reference, which the receiver releases; one that is passed in is only lent.
 */
#ifndef KX_AUTOMATION_H
#define KX_AUTOMATION_H

#include <kx/base.h>
#include <kx/invoke.h>
#include <kx/values.h>
#include <string.h>

/* ---- Identifiers ---- */

/** Names a class or an interface. As text: {12345678-9ABC-DEF0-1122-334455667788}, the fields in their order. */
typedef struct GUID {
    uint32_t first;
    uint16_t second;
    uint16_t third;
    uint8_t last[8];
} GUID;

static inline int KXSAMEGUID(const GUID* one, const GUID* other) {
    return memcmp(one, other, sizeof(GUID)) == 0;
}

static const GUID IID_IUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID IID_IDispatch = {0x00020400, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const GUID IID_IPersistFile = {0x0000010B, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

/* ---- Outcomes ---- */

/** S_OK for success, and negative for a failure. Beside each failure stands the error that a script gets. */
typedef int32_t HRESULT;

enum {
    S_OK = 0,

    /* Of any call: 440, or 429 while an object is being created. */
    E_OUTOFMEMORY = (HRESULT)0x80000002,
    E_NOINTERFACE = (HRESULT)0x80004002,
    E_FAIL = (HRESULT)0x80004005,
    RPC_E_CALL_REJECTED = (HRESULT)0x80010001, /**< Busy: a creation or a late-bound call is made again. */
    RPC_E_CALL_CANCELED = (HRESULT)0x80010002,
    RPC_E_SERVER_DIED = (HRESULT)0x80010007,

    /* Of IDispatch. */
    DISP_E_MEMBERNOTFOUND = (HRESULT)0x80020003,   /**< 438. */
    DISP_E_PARAMNOTFOUND = (HRESULT)0x80020004,    /**< 439. Also the value of an omitted argument. */
    DISP_E_TYPEMISMATCH = (HRESULT)0x80020005,     /**< 439. */
    DISP_E_UNKNOWNNAME = (HRESULT)0x80020006,      /**< From getIdsOfNames. The default member is tried, then 438. */
    DISP_E_NONAMEDARGS = (HRESULT)0x80020007,      /**< 440. */
    DISP_E_BADVARTYPE = (HRESULT)0x80020008,       /**< 440. */
    DISP_E_EXCEPTION = (HRESULT)0x80020009,        /**< 440, with the text of the EXCEPINFO. */
    DISP_E_OVERFLOW = (HRESULT)0x8002000A,         /**< 6. */
    DISP_E_BADPARAMCOUNT = (HRESULT)0x8002000E,    /**< 440. */
    DISP_E_PARAMNOTOPTIONAL = (HRESULT)0x8002000F, /**< Late-bound, the next reading is tried, and at last 438. */
    DISP_E_NOTACOLLECTION = (HRESULT)0x80020011,   /**< Late-bound, the arguments go to the member's value instead. */

    /* Of finding and loading objects: 429, most with a text of their own. */
    STG_E_FILENOTFOUND = (HRESULT)0x80030002,
    STG_E_PATHNOTFOUND = (HRESULT)0x80030003,
    STG_E_TOOMANYOPENFILES = (HRESULT)0x80030004,
    STG_E_ACCESSDENIED = (HRESULT)0x80030005,
    STG_E_INSUFFICIENTMEMORY = (HRESULT)0x80030008, /**< From a late-bound call, 7. */
    STG_E_SHAREVIOLATION = (HRESULT)0x80030020,
    STG_E_SHAREREQUIRED = (HRESULT)0x80030106,
    MK_E_UNAVAILABLE = (HRESULT)0x800401E3, /**< No such object is running. */
    MK_E_SYNTAX = (HRESULT)0x800401E4,
    MK_E_NOOBJECT = (HRESULT)0x800401E5,
    MK_E_CANTOPENFILE = (HRESULT)0x800401EA
};

/* ---- Values ---- */

/** A string. Make it with MOXALLOCSTRING or MOXALLOCSTRINGLEN, and free it with MOXFREESTRING. */
typedef MOXSTRING BSTR;

/** A value of one of the types below. It owns its string, or one reference on its object. `classWord` stays 0. */
typedef MOX_TAGVARIANT VARIANT;

enum {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,       /**< value.integer */
    VT_I4 = 3,       /**< value.longInteger */
    VT_R4 = 4,       /**< value.single */
    VT_R8 = 5,       /**< value.real */
    VT_CY = 6,       /**< value.currency */
    VT_DATE = 7,     /**< value.date */
    VT_BSTR = 8,     /**< value.string */
    VT_DISPATCH = 9, /**< value.object: an IDispatch, or null for Nothing. */
    VT_ERROR = 10,   /**< value.longInteger: an argument that was left out. */
    VT_BOOL = 11,    /**< value.integer. Scripts see -1 or 0. */
    VT_VARIANT = 12, /**< Only with VT_BYREF. */
    VT_UNKNOWN = 13, /**< value.object: an IUnknown. */

    /** A flag: value.reference points to such a value, which the callee may replace, freeing the old one. The address
     *  may be unaligned. */
    VT_BYREF = 0x4000
};

/** Frees the string or releases the object of a VARIANT, and leaves VT_EMPTY. A string that is free already is left
 *  alone, as MOXFREESTRING leaves it. */
KX_API void KXCLEARVARIANT(VARIANT* variant) KX_NOEXCEPT;

/** Frees a string, as MOXFREESTRING does. */
KX_API void FREEOLE2BSTR(BSTR string) KX_NOEXCEPT;

/* ---- Interfaces ---- */

typedef struct IUnknownTable {
    /** Gives the object as one with that interface, or null and E_NOINTERFACE. */
    HRESULT (*queryInterface)(void* self, const GUID* interfaceId, void** object);
    /** Both return the new count of references. At 0 the object is gone. */
    uint32_t (*addRef)(void* self);
    uint32_t (*release)(void* self);
} IUnknownTable;

typedef struct IUnknown {
    const IUnknownTable* table;
} IUnknown;

/** The number of a member, or of one of its parameters. It must hold for as long as the object lives. */
typedef int32_t DISPID;

enum {
    DISPID_VALUE = 0,       /**< The default member. */
    DISPID_PROPERTYPUT = -3 /**< The name of the argument that is assigned to a property. */
};

/** The arguments of a call. They lie last first, so the named ones lead, in the order of `names`. */
typedef struct DISPPARAMS {
    VARIANT* arguments;
    const DISPID* names;
    uint16_t argumentCount;
    uint16_t nameCount;
} DISPPARAMS;

/** What went wrong, when invoke answers DISP_E_EXCEPTION. It starts all zero, and the caller frees the strings. */
typedef struct EXCEPINFO {
    BSTR source;
    BSTR description;
    BSTR helpFile;
    /** If set, it is called to fill in the strings when they are wanted. */
    HRESULT (*deferredFillIn)(struct EXCEPINFO* exception);
} EXCEPINFO;

typedef struct IDispatchTable {
    IUnknownTable unknown;
    /** Numbers a member, names[0], and those of its parameters that a call names. Case does not matter. */
    HRESULT (*getIdsOfNames)(void* self, const char* const* names, uint16_t count, DISPID* ids);
    /** Calls, reads or assigns a member. `kinds` has the MOX_INVOKE_ bits of what the script may mean: 1 a method,
     *  2 a property's value, 4 an assignment, 8 one with Set. `result` is VT_EMPTY, or null when none is wanted. */
    HRESULT(*invoke)
    (void* self, DISPID member, uint16_t kinds, const DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception);
} IDispatchTable;

/** An object whose members are reached by name or number. Scripts know it as the class `Object`. */
typedef struct IDispatch {
    const IDispatchTable* table;
} IDispatch;

typedef struct IPersistFileTable {
    IUnknownTable unknown;
    /** Makes a new object stand for a file. The path is absolute, in the system's own form. */
    HRESULT (*load)(void* self, const char* path);
} IPersistFileTable;

typedef struct IPersistFile {
    const IPersistFileTable* table;
} IPersistFile;

/* ---- Servers in the host's process ---- */

/** How the objects of one class are had. The last two may be null, and answer MK_E_UNAVAILABLE when there is none. */
typedef struct ClassFactory {
    HRESULT (*createInstance)(IUnknown** object);
    /** The running object that GetObject(, class) attaches to. */
    HRESULT (*getActiveObject)(IUnknown** object);
    /** The running object that has loaded this file. */
    HRESULT (*getDocument)(const char* path, IUnknown** object);
} ClassFactory;

/** Marks what a server exports, and the engine does not. */
#define KX_SERVER_EXPORT KX_API

/** The one export of a server's shared object, which stays loaded for good. Null for a class that it does not serve. */
KX_SERVER_EXPORT const ClassFactory* KxGetClassFactory(const GUID* classId);

/* ---- The engine's side ---- */

/** 1 when the instance has the classes `IUnknown` and `Object` and the functions CreateObject and GetObject. */
KX_API int16_t MOXOLEISENABLED(HMOX instance) KX_NOEXCEPT;

/** The type of the class `Object`, as MOXGETCLASS gives it. The texts are ignored. */
KX_API MOXTYPE MOXOLEENABLE(HMOX instance, const char* first, const char* second, const char* third) KX_NOEXCEPT;

/** CreateObject and GetObject. Null and "" are omitted arguments. A failure gives null, and 429 on the context. */
KX_API IDispatch* MOXOLECREATEOBJECT(const char* className, MOX_HCONTEXT context) KX_NOEXCEPT;
KX_API IDispatch* MOXOLEGETOBJECT2P(const char* path, const char* className, MOX_HCONTEXT context) KX_NOEXCEPT;

/** What MOXINVOKE does for MOX_CALL_DISPATCH: calls the member through the IDispatch that is the first argument.
 *  Errors become the thread's pending error. */
KX_API void MOXDISPINVOKE(const InvokeRecord* record) KX_NOEXCEPT;

#endif
