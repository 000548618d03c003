/* The marshaller, through which scripts call native routines: declared library routines, routines that the host has
 * registered, and members of its classes. Hosts rarely call it; what it says of arguments is how they are called.
 *
 * Every calling convention is the platform's C convention. The object of a member comes first, then the parameters
 * in their declared order, and a result is returned by value:
 *
 *     declared             by value                        by reference      as a result
 *     Integer              int16_t                         int16_t*          int16_t
 *     Long                 int32_t                         int32_t*          int32_t
 *     Single, Double, Date float, double, double           float*, double*   float, double
 *     Currency             int64_t                         int64_t*          int64_t
 *     String               const char*                     StringDescr*      StringDescr, which the script then owns
 *     Variant              MOX_TAGVARIANT                  MOX_TAGVARIANT*   MOX_TAGVARIANT, likewise
 *     an object            void*                           void**            void*, with a reference for the script
 *
 * In the automation forms (conventions 8 to 11, 28 and 29) a String is a script string (char*, or char** by
 * reference, which the routine may replace), and a Variant by reference is a copy that is written back.
 */
#ifndef KX_INVOKE_H
#define KX_INVOKE_H

#include <kx/base.h>

/** What one argument slot holds. Codes below 128 are a value of that many bytes: 1, 2, 4, 8 (a double) or 16. */
enum {
    MOX_ARG_ADDRESS = 129,
    MOX_ARG_VARIANT = 130,
    MOX_ARG_VARIANT_REF = 131,
    MOX_ARG_STRING = 132,
    MOX_ARG_STRING_REF = 133,
    MOX_ARG_RESULT = 134, /**< The routine gets a pointer to room for its result, and returns a MOXSTATUS. */
    MOX_ARG_DOUBLE = 135,
    MOX_ARG_SINGLE = 136,
    MOX_ARG_CURRENCY = 137,
    MOX_ARG_DOUBLE_REF = 138,
    MOX_ARG_CURRENCY_REF = 139,
    MOX_ARG_OBJECT = 140,    /**< An object's handle, passed as its pointer. */
    MOX_ARG_OBJECT_REF = 141 /**< The address of an object variable, passed as a void** that is written back. */
};

/** InvokeRecord.flags. */
enum {
    MOX_CALL_KIND_MASK = 0x07,
    MOX_CALL_DISPATCH = 0x04, /**< The kind of a member of an automation class. */
    MOX_CALL_OBJECT_FIRST = 0x10,
    MOX_CALL_NO_RESULT = 0x100
};

/**
 * One call. The arguments lie in slots below `areaEnd`, the first one nearest to it, each its size rounded up to 4.
 * Below them is the result slot: the value for a number, else the 32-bit address of the variable that gets it.
 */
typedef struct InvokeRecord {
    HMOX instance;
    void* areaEnd;
    uint16_t argumentBytes;
    MOXPROC target;
    uint16_t returnType;
    uint16_t returnClass;
    uint16_t convention; /**< After the instance's convention map. */
    HMOXTHREAD thread;
    const uint8_t* typeBytes; /**< One MOX_ARG_ code for each argument. */
    MOX_HCONTEXT context;
    uint16_t flags;

    /* Only for MOX_CALL_DISPATCH. */
    int32_t memberId;
    uint16_t invokeKind;
    MOXTYPE ownerType;
    const void* parameterTypes; /**< A MOXTYPE for each parameter, unaligned. */
} InvokeRecord;

/** Makes the call on a running thread. Errors become its pending error: 51 for a record that makes no sense. */
KX_API void MOXINVOKE(const InvokeRecord* record) KX_NOEXCEPT;

/** The kill routine of a call that was suspended: frees its converted arguments. */
KX_API MOXSTATUS INVOKEKILLROUTINE(MOX_HCONTEXT context, intptr_t call) KX_NOEXCEPT;

#endif
