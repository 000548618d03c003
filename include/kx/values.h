/* The values that scripts and hosts exchange: declared types, variants, script strings, string descriptors, arrays and
 * the values of registered data types. Records here are packed, because scripts store them at any address.
 */
#ifndef KX_VALUES_H
#define KX_VALUES_H

#include <kx/base.h>

/* ---- Declared types: the low half of a MOXTYPE ---- */

enum {
    MOX_TYPE_HIDDEN_CONSTANT = 1, /**< A parameter that scripts do not see: the Integer in the high half is passed.
                                   *   Only with MOX_TYPE_BYVAL. */
    MOX_TYPE_STRING = 4,
    MOX_TYPE_NO_VALUE = 5,     /**< The result of a Sub. */
    MOX_TYPE_FIXED_STRING = 6, /**< The high half is the length. Of variables and fields, not of routines. */
    MOX_TYPE_VARIANT = 7,
    MOX_TYPE_CONTEXT = 9,      /**< A parameter that scripts do not see: the caller's MOX_HCONTEXT. It has its
                                *   place among the types and is counted, like every parameter. */
    MOX_TYPE_ADT_VALUE = 10,   /**< A parameter that scripts do not see: the value of a registered data type. */
    MOX_TYPE_UNCONVERTED = 13, /**< `As Any`. */
    MOX_TYPE_FAILURE = 15,     /**< What a call that returns a type gives on failure; the high half is the error. */
    MOX_TYPE_INTEGER = 0x80,
    MOX_TYPE_LONG = 0x81,
    MOX_TYPE_SINGLE = 0x82,
    MOX_TYPE_DOUBLE = 0x83,
    MOX_TYPE_CURRENCY = 0x84,
    MOX_TYPE_DATE = 0x85,
    MOX_TYPE_RECORD = 0x2000,
    MOX_TYPE_USER_DIALOG = 0x2001,
    MOX_TYPE_APP_DIALOG = 0x2002,
    MOX_TYPE_NEW_OBJECT = 0x2003,
    MOX_TYPE_ADT = 0x2004,
    MOX_TYPE_GENERIC_OBJECT = 0x2005,
    MOX_TYPE_CLASS_OBJECT = 0x2008,

    /* Flags. */
    MOX_TYPE_BYVAL = 0x0100,
    MOX_TYPE_DYNAMIC_ARRAY = 0x0400,
    MOX_TYPE_PUT_VALUE = 0x0800,        /**< The value parameter of a property put, which has exactly one. */
    MOX_TYPE_RESULT_PARAMETER = 0x1000, /**< Takes the script's result, and the routine returns a status. */
    MOX_TYPE_ARRAY = 0x4000,
    MOX_TYPE_OPTIONAL = 0x8000
};

#define MOX_MAKE_TYPE(word, number) ((MOXTYPE)(uint16_t)(word) | (MOXTYPE)(uint16_t)(number) << 16)
/** A type without its flags and its number. */
#define MOX_TYPE_CODE(type) ((uint16_t)((type)&0x22FF))
#define MOX_TYPE_NUMBER(type) ((uint16_t)((MOXTYPE)(type) >> 16))

/* ---- Script strings ---- */

/** The text of a String variant: it points to the first character, may contain NULs, and has one behind its end.
 *  NULL is the empty string. Only these calls make one. */
typedef char* MOXSTRING;

/** A new string of `length` bytes from `text`, or of zeros if that is NULL. NULL when memory is exhausted. */
KX_API MOXSTRING MOXALLOCSTRINGLEN(const char* text, uint16_t length) KX_NOEXCEPT;

/** A new string from a NUL-terminated text. NULL for NULL, beyond 65,535 bytes, and when memory is exhausted. */
KX_API MOXSTRING MOXALLOCSTRING(const char* text) KX_NOEXCEPT;

/** Frees a string. NULL, a string that is free already and an address where no string starts are ignored, so a second
 *  free does no harm as long as the string's memory has not been handed out again. */
KX_API void MOXFREESTRING(MOXSTRING string) KX_NOEXCEPT;

/** The length in bytes; 0 for NULL. */
KX_API uint16_t MOXSTRINGLEN(const char* string) KX_NOEXCEPT;

/** Always NULL: strings have no heap that a host could use. */
KX_API struct HeapHead* MOXGETBSTRHEAP(void) KX_NOEXCEPT;

/* ---- Variants ---- */

enum {
    MOX_VT_EMPTY = 0,
    MOX_VT_NULL = 1,
    MOX_VT_INTEGER = 2,
    MOX_VT_LONG = 3,
    MOX_VT_SINGLE = 4,
    MOX_VT_DOUBLE = 5,
    MOX_VT_CURRENCY = 6,
    MOX_VT_DATE = 7,
    MOX_VT_STRING = 8,
    MOX_VT_OBJECT = 9,
    MOX_VT_MISSING = 10,  /**< An optional argument that was left out. */
    MOX_VT_BYREF = 0x4000 /**< A flag: `value.reference` points to a value as the union would hold it. */
};

#pragma pack(push, 1)
/** A variant owns its string, and one reference on its object; a by-reference variant owns nothing. */
typedef struct MOX_TAGVARIANT {
    uint16_t type;
    uint16_t reserved[2];
    uint16_t classWord; /**< The class number of an object, MOX_TYPE_NUMBER of its class's type; else 0. The engine
                         *   finds _decRef by it: an object without it is never released. */
    union {
        int16_t integer;
        int32_t longInteger;
        float single;
        double real;
        int64_t currency; /**< The amount times 10,000. */
        double date;      /**< Days since 30 December 1899; the fraction is the time of day. */
        MOXSTRING string;
        void* object;
        void* reference;
    } value;
} MOX_TAGVARIANT;
#pragma pack(pop)

/* The calls without EX use the current instance to count references. An object converts to no other type here.
 * A String whose text is free already, in a copy of a variant that was cleared since or that a script replaced, counts
 * as an empty String in the calls below, which neither free nor read that text again, as long as its memory has not
 * been handed out again. Such a copy is best forgotten. */

/** Makes a variant Empty without looking at what it held. Returns 0. */
KX_API MOXSTATUS MOXVARIANTINIT(MOX_TAGVARIANT* variant) KX_NOEXCEPT;

/** Releases the value and leaves Empty. Returns 0, or the error that an object's _decRef posted. */
KX_API MOXSTATUS MOXVARIANTCLEAR(MOX_TAGVARIANT* variant) KX_NOEXCEPT;
KX_API MOXSTATUS MOXVARIANTCLEAREX(HMOX instance, MOX_TAGVARIANT* variant) KX_NOEXCEPT;

/** Replaces the value of `destination`, which must be initialised, by a copy of `source`. Returns 0, 7, or the error
 *  that an object's member posted. */
KX_API MOXSTATUS MOXVARIANTCOPY(MOX_TAGVARIANT* destination, const MOX_TAGVARIANT* source) KX_NOEXCEPT;
KX_API MOXSTATUS MOXVARIANTCOPYEX(HMOX instance, MOX_TAGVARIANT* destination, const MOX_TAGVARIANT* source) KX_NOEXCEPT;

/** Replaces the value of `destination`, which must be initialised and may be `source`, by `source` converted to `type`.
 *  The flags are ignored. Fails with 13 (type mismatch), 94 (Null), 6 (overflow), 7, or -2496 (an infinity or a NaN to
 *  Integer, Long or Currency). A variant converted in place is then unchanged. Another destination is Empty, but for
 *  a Null source that `type` refuses with 94, which leaves it Null; Empty refuses Null with 13, and leaves Empty. */
KX_API MOXSTATUS MOXVARIANTCHANGETYPE(MOX_TAGVARIANT* destination, const MOX_TAGVARIANT* source, uint16_t flags,
                                      uint16_t type) KX_NOEXCEPT;
KX_API MOXSTATUS MOXVARIANTCHANGETYPEEX(HMOX instance, MOX_TAGVARIANT* destination, const MOX_TAGVARIANT* source,
                                        uint16_t flags, uint16_t type) KX_NOEXCEPT;

/* ---- String descriptors ---- */

#pragma pack(push, 1)
/** A String variable, argument or result. All zeros is the empty String. Read it with MOXDESCRTEXT and change it with
 *  the calls below: a descriptor cannot point to the host's own memory. */
typedef struct StringDescr {
    uint16_t flags; /**< 0 when the descriptor owns its text. */
    uint16_t length;
    uint32_t text; /**< The address of the characters, which have a NUL behind them; 0 when there are none. */
} StringDescr;
#pragma pack(pop)

/** The characters of a descriptor, NUL-terminated and never NULL. They last until the descriptor is changed. */
static inline const char* MOXDESCRTEXT(const StringDescr* descriptor) {
    return descriptor->text ? (const char*)(uintptr_t)descriptor->text : "";
}

/** A descriptor that owns a copy of `length` bytes in the heap of the thread's instance. Free it with MOXFREEDESCR,
 *  or hand it to a script as a result. Empty when the thread is not valid or memory is exhausted. */
KX_API StringDescr MOXCREATESTRINGDESCR(HMOXTHREAD thread, const char* text, uint16_t length) KX_NOEXCEPT;

/** The same for a NUL-terminated text, which may be NULL. Empty beyond 65,535 bytes. */
KX_API StringDescr MOXCREATESZDESCR(HMOXTHREAD thread, const char* text) KX_NOEXCEPT;

/** Replaces a descriptor's text by a copy of `length` bytes, freeing or reusing the old text: so a routine replaces a
 *  String argument that a script passed by reference. Returns 0, or 7 with the descriptor unchanged. A descriptor
 *  whose text is already free (a copy of one whose text the engine has freed since) counts as empty. */
KX_API MOXSTATUS MOXSETSTRINGDESCR(HMOXTHREAD thread, StringDescr* descriptor, const char* text,
                                   uint16_t length) KX_NOEXCEPT;

/** Frees what a descriptor owns and leaves it empty; a text that is already free is left alone. Returns 0.
 *  This frees a String argument or result; MOXVARIANTCLEAR frees the String in a Variant. */
KX_API MOXSTATUS MOXFREEDESCR(StringDescr* descriptor) KX_NOEXCEPT;

/* ---- Arrays ---- */

#pragma pack(push, 1)
/** An array variable. */
typedef struct MOX_TAGARRAY {
    uint16_t flags; /**< MOX_ARRAY_FIXED or MOX_ARRAY_DYNAMIC. */
    uint16_t count; /**< The number of elements. */
    uint32_t block; /**< The address of its MOX_TAGARRAYBLOCK, or 0. */
} MOX_TAGARRAY;

typedef struct MOX_TAGBOUNDS {
    int16_t lower;
    int16_t upper;
} MOX_TAGBOUNDS;

/** The head of an array's storage. The bounds follow it, first dimension first, and then the elements, side by side
 *  with the first subscript varying fastest. */
typedef struct MOX_TAGARRAYBLOCK {
    uint32_t owner;
    uint16_t elementSize;
    uint8_t isHuge; /**< 1 when the block is larger than 0xFF00 bytes. */
    uint8_t dimensionCount;
    MOXTYPE elementType;
} MOX_TAGARRAYBLOCK;
#pragma pack(pop)

/** The flags of an array variable. */
enum { MOX_ARRAY_FIXED = 0x4200, MOX_ARRAY_DYNAMIC = 0x4202 };

/** An array's block, or NULL. It lasts until the array is re-dimensioned, erased or freed. */
static inline MOX_TAGARRAYBLOCK* MOXARRAYBLOCK(const MOX_TAGARRAY* array) {
    return (MOX_TAGARRAYBLOCK*)(uintptr_t)array->block;
}

static inline MOX_TAGBOUNDS* MOXARRAYBOUNDS(MOX_TAGARRAYBLOCK* block) {
    return (MOX_TAGBOUNDS*)(block + 1);
}

/** The first element. It is aligned to 4 bytes. */
static inline void* MOXARRAYELEMENTS(MOX_TAGARRAYBLOCK* block) {
    return MOXARRAYBOUNDS(block) + block->dimensionCount;
}

/* ---- Registered data types ---- */

/** A value of a registered data type: 32 bits that mean what the type's library says. 0 is no value. */
typedef uint32_t _TAGMOX_HADT;

/** What a data type's first service routine is asked to do. The low bits say where the value lives. */
enum {
    MOX_ADT_GLOBAL = 0x001,
    MOX_ADT_MODULE = 0x002,
    MOX_ADT_AUTOMATIC = 0x004,
    MOX_ADT_LOAD = 0x100,   /**< A module that uses the type is being loaded; anything but 0 refuses it. */
    MOX_ADT_CREATE = 0x200, /**< Store a new value. The argument is the type's application value. */
    MOX_ADT_DESTROY = 0x400
};

typedef int16_t (*MOXADTPROC)(int16_t action, _TAGMOX_HADT* value, int32_t argument);

/** A table of library routines: as many as there are follow the head. */
typedef struct XDLLFUNCTABLE {
    uint64_t head;
    MOXADTPROC routines[1];
} XDLLFUNCTABLE;

/** Calls routine `number` of the table and returns its result. */
KX_API int16_t ADTHELPER(const XDLLFUNCTABLE* table, uint16_t number, int16_t action, _TAGMOX_HADT* value,
                         int32_t argument) KX_NOEXCEPT;

#endif
