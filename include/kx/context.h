/* What a host routine needs while the engine calls it: its execution context, error texts, the values it keeps on
 * instances and threads, and clocks.
 */
#ifndef KX_CONTEXT_H
#define KX_CONTEXT_H

#include <kx/base.h>

/* ---- Execution contexts ---- */

/** The queries of MOXCONTEXT, each with what its `data` points to. */
enum {
    MOX_CONTEXT_INSTANCE = 0,       /**< Out: HMOX. */
    MOX_CONTEXT_THREAD = 1,         /**< Out: HMOXTHREAD. */
    MOX_CONTEXT_SET_ERROR = 2,      /**< In: int16_t. Makes the error pending, with its standard text. */
    MOX_CONTEXT_SET_ERROR_TEXT = 3, /**< In: the NUL-terminated text itself; 127 characters are kept. */
    MOX_CONTEXT_SET_ERROR_CODE = 4, /**< In: int16_t. Makes the error pending, with the text that was set. */
    MOX_CONTEXT_MODULE = 5,         /**< Out: HMOXMODULE, the module that is running or being announced. */
    MOX_CONTEXT_CLASS = 6,          /**< Out: MOXTYPE, the class whose member or object module is running. */
    MOX_CONTEXT_CLASS_OBJECT = 7,   /**< Out: intptr_t, the value that this class was registered with. */
    MOX_CONTEXT_PENDING_ERROR = 8,  /**< Out: int16_t, 0 for none. The error stays pending. */
    MOX_CONTEXT_GET_OFFSET = 9,     /**< Out: uint16_t, the position in the running procedure's code. */
    MOX_CONTEXT_SET_OFFSET = 10,    /**< In: uint16_t. */
    MOX_CONTEXT_OBJECT = 11,        /**< Out: void*, the object of the running call. */
    MOX_CONTEXT_POST_ERROR = 12     /**< In: PendingErrorRecord. */
};

/** In PendingErrorRecord.extra: the error waits while the current procedure's On Error handler runs. */
enum { MOX_ERROR_DEFER_IN_HANDLER = 1 };

typedef struct PendingErrorRecord {
    int16_t code;
    const char* text; /**< NULL for the number's standard text. */
    int16_t priority; /**< It replaces a pending error of the same or a lower priority. Those set plainly have 0. */
    uint32_t extra;
} PendingErrorRecord;

/** Asks or tells a context something. A pending error is raised in the script when the host routine has returned.
 *  Fails with -2463 for a null context, -2452 for an unknown query, -2451 when the context has no such thing,
 *  -2541 when an error of higher priority is pending, and -2540 for setting an error from the statement callback. */
KX_API MOXSTATUS MOXCONTEXT(MOX_HCONTEXT context, int16_t query, void* data) KX_NOEXCEPT;

/* ---- Error texts ----
 * Each call fills `buffer` with as much of the text as fits in size - 1 bytes and a NUL, and returns the length of
 * what it copied: 0 when there is no text, or no room. A text is cut at a whole character as it reads (that of a
 * script's message as the script's encoding reads it), so that what is cut from UTF-8 stays UTF-8, and the length may
 * then be a few bytes short of size - 1. A standard text is given without its arguments: where its message names a file
 * or a procedure, that part is empty ("File '' not found"). */

/** The engine's own text for a number. */
KX_API int16_t MOXGETPLAINERRORTEXT(int16_t number, char* buffer, int16_t size) KX_NOEXCEPT;

/** The text for `*number`; 0 there asks for the instance's last error and is replaced by its number. The last error
 *  has its own message; other texts come from the host's resource routine if it has one, else from the engine, and
 *  failing that from the error-text callback. */
KX_API int16_t MOXGETINSTANCEERROR(HMOX instance, int16_t* number, char* buffer, int16_t size) KX_NOEXCEPT;

/** The same for the current instance. Without one, the engine's own text. */
KX_API int16_t MOXGETERRORTEXT(int16_t* number, char* buffer, int16_t size) KX_NOEXCEPT;

/* ---- Host values ----
 * An instance and a thread each carry an array of values for the host, indexed from 0 and all 0 at first. `object` is
 * an HMOX or an HMOXTHREAD. An index outside the array, or a negative count, gives -2497. */

KX_API MOXSTATUS MOXGETOBJLONG(void* object, int16_t index, intptr_t* value) KX_NOEXCEPT;
KX_API MOXSTATUS MOXSETOBJLONG(void* object, int16_t index, intptr_t value) KX_NOEXCEPT;

KX_API int16_t MOXGETOBJLONGCOUNT(void* object) KX_NOEXCEPT;

/** Values stay and new ones are 0. Fails with 7, changing nothing. */
KX_API MOXSTATUS MOXSETOBJLONGCOUNT(void* object, int16_t count) KX_NOEXCEPT;

KX_API MOXSTATUS MOXGETINSTANCELONG(HMOX instance, int16_t index, intptr_t* value) KX_NOEXCEPT;
KX_API MOXSTATUS MOXSETINSTANCELONG(HMOX instance, int16_t index, intptr_t value) KX_NOEXCEPT;

/* ---- Clocks and floating point ---- */

/** Monotonic time in microseconds and in milliseconds. Both wrap around, so use differences. */
KX_API uint32_t MOXTIMEUS(void) KX_NOEXCEPT;
KX_API uint32_t MOXTIMEMS(void) KX_NOEXCEPT;

enum { MOX_FPE_ZERO_DIVIDE = 131, MOX_FPE_OVERFLOW = 132, MOX_FPE_UNDERFLOW = 133 };

/** Reports a floating-point fault to the script that is running, as error 11, 6 or -1009 (6 for any other sub-code).
 *  It does nothing when none is, nor while the script waits for the host: a fault that one of the host's routines or
 *  callbacks passes on is the host's own. `signal` is ignored. The engine needs no signal handler itself: it computes
 *  with traps off and tests its results, and puts the host's settings and flags back before it returns or calls the
 *  host's routines.
 */
KX_API void MOXFLOATSIGNALHANDLER(int signal, int subCode) KX_NOEXCEPT;

#endif
