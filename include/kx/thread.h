/* Script threads: creating them, calling procedures on them, and stopping, suspending and resuming their runs.
 *
 * A script thread is a record, not an operating-system thread. It runs only inside MOXRUN, MOXCALLPROC or
 * MOXRESUMETHREAD, which give one of these:
 *
 *     0               the procedure returned; the thread is idle
 *     MOX_HALTED      the run was halted; the thread is idle
 *     MOX_SUSPENDED   suspended, or stopped at a Stop statement: resume it or halt it
 *     MOX_UNTRAPPED   stopped on a BASIC error, which MOXGETERRORINFO describes: resume it or halt it
 *     anything else   a failure to start, an engine error, or what the statement callback answered
 *
 * A call given something that is not a live thread gives -1020.
 */
#ifndef KX_THREAD_H
#define KX_THREAD_H

#include <kx/base.h>
#include <kx/values.h>

enum {
    MOX_UNTRAPPED = -1003,
    MOX_HALTED = -1005,
    MOX_SUSPENDED = -1083,
    MOX_BREAKPOINT = -1100 /**< Only ever a reason for the statement callback. */
};

/** The states of a thread. */
enum { MOX_THREAD_IDLE = 0, MOX_THREAD_RUNNING = 1, MOX_THREAD_STOPPED = 2, MOX_THREAD_SUSPENDED = 3 };

/* ---- Life ---- */

/** Creates an idle thread with `valueCount` host values. Gives 7, or -2497 for a negative count. */
KX_API MOXSTATUS MOXCREATETHREADEX(HMOX instance, HMOXTHREAD* thread, int16_t valueCount) KX_NOEXCEPT;
/** The same without host values. */
KX_API MOXSTATUS MOXCREATETHREAD(HMOX instance, HMOXTHREAD* thread) KX_NOEXCEPT;

/** Halts and destroys the thread. A running thread is only asked to halt, and the answer is -1104. */
KX_API MOXSTATUS MOXKILLTHREAD(HMOXTHREAD thread) KX_NOEXCEPT;

/** The thread whose script is running, or has called the host; -1020 if there is none. */
KX_API MOXSTATUS MOXGETCURRENTTHREAD(HMOXTHREAD* thread) KX_NOEXCEPT;

/** The thread's context, which lives as long as the thread. */
KX_API MOXSTATUS MOXGETTHREADCONTEXT(HMOXTHREAD thread, MOX_HCONTEXT* context) KX_NOEXCEPT;

/* ---- What the host keeps with a thread ---- */

KX_API MOXSTATUS MOXGETCLIENTTHREADDATA(HMOXTHREAD thread, intptr_t* value) KX_NOEXCEPT;
KX_API MOXSTATUS MOXSETCLIENTTHREADDATA(HMOXTHREAD thread, intptr_t value) KX_NOEXCEPT;

/** The host values that MOXCREATETHREADEX made room for, from index 0. They start as 0. */
KX_API MOXSTATUS MOXGETTHREADLONG(HMOXTHREAD thread, int16_t index, intptr_t* value) KX_NOEXCEPT;
KX_API MOXSTATUS MOXSETTHREADLONG(HMOXTHREAD thread, int16_t index, intptr_t value) KX_NOEXCEPT;

/** The window that owns the thread's dialogs and message boxes; 0 for none. */
KX_API MOXSTATUS MOXSETHWNDPARENT(HMOXTHREAD thread, uintptr_t window) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETHWNDPARENT(HMOXTHREAD thread, uintptr_t* window) KX_NOEXCEPT;

/** The text that Command$ gives. It is forgotten when a run ends. It may be UTF-8, as a program's arguments are: a
 *  script in Windows-1252 gets it converted to the code page, with one replacement for each character that the code
 *  page lacks, as it gets all text from outside. */
KX_API MOXSTATUS MOXSETCOMMANDLINE(HMOXTHREAD thread, const char* text) KX_NOEXCEPT;
/** Copies at most `size` bytes of it, cut at a whole character of UTF-8, and adds no terminator. */
KX_API MOXSTATUS MOXGETCOMMANDLINE(HMOXTHREAD thread, char* buffer, uint16_t size) KX_NOEXCEPT;

/* ---- Running ---- */

/**
 * Calls a procedure of a loaded module on an idle thread (else -1022; -1053 for a stale module, -1017 for a bad
 * procedure index).
 *
 * `arguments[0]` points to room for the result and is ignored for a Sub; `arguments[n]` points to parameter n.
 * Each is the value as its type stores it: int16_t, int32_t, float, double (also for Date), int64_t for Currency,
 * StringDescr, MOX_TAGVARIANT, a record's bytes, a MOX_TAGARRAY (MOXREDIM says how a host makes one), or a `void*` for
 * an object. A String or Variant result must start out valid (zeroed will do), and what it holds is freed first;
 * afterwards the host frees it (MOXFREEDESCR, MOXVARIANTCLEAR), and releases an object result.
 *
 * An array for a parameter `a() As T` has elements of T, of the size that T stores, and its descriptor counts the
 * elements that its block holds; else the call gives 13 and runs nothing. It gives 13 as well for a head that the
 * engine could not have made, since the script would read and write by it: flags other than MOX_ARRAY_FIXED or
 * MOX_ARRAY_DYNAMIC (with bit 0, which the engine sets for elements that own something), a block that is not the start
 * of a block in use of an engine heap, or too small for the head, the bounds and the elements that the descriptor
 * counts, more than 60 dimensions, an element type with a flag, or with a number other than a fixed String's length
 * (records and objects have theirs), or an `isHuge` that the block's size does not give. A zeroed descriptor is an
 * array without a block or elements, and passes. Arrays that the engine made, such as a Global's, pass as they are.
 *
 * The values may lie anywhere, but must stay there until the run has ended or been halted. What the script has
 * changed is in them whenever this call or MOXRESUMETHREAD returns. When the script assigns to a String or a Variant,
 * the engine frees the text, or releases the object, that it held, which may be the one the host passed: so once the
 * run has ended, the host frees what each String and Variant holds then (MOXFREEDESCR, MOXVARIANTCLEAR), and nothing
 * that it held before. A copy that the host kept of the old value holds freed text, which is best forgotten:
 * MOXFREEDESCR, MOXFREESTRING, the MOXVARIANT calls and this call, as an argument or the result, take it for an empty
 * String, and free nothing twice, as long as its memory has not been handed out again.
 * An object argument is lent for the call, and stays the host's: a script cannot Set a parameter.
 *
 * No statement callback of a client (KXINITIATE) is called here; to bound a procedure that may loop, install one with
 * MOXSETCALLBACK for the time of the call, and answer MOX_HALTED. MOXTERMINATE or KXTERMINATE, called by a routine of
 * the host during the call, gives -1104 and halts the run: this call then returns MOX_HALTED.
 */
KX_API MOXSTATUS MOXCALLPROC(HMOXTHREAD thread, HMOXMODULE module, int16_t procedure,
                             void* const* arguments) KX_NOEXCEPT;
/** The same for a procedure of an object module, which needs an object (-2456); any other takes none (-2455). */
KX_API MOXSTATUS MOXCALLPROCOBJECT(HMOXTHREAD thread, HMOXMODULE module, int16_t procedure, void* const* arguments,
                                   void* object) KX_NOEXCEPT;

/** How to resume. */
enum {
    MOX_RESUME_RETRY = 1,  /**< With the statement, or the suspended call, that the run stopped at. */
    MOX_RESUME_NEXT = 2,   /**< With the statement after it; a suspended call is abandoned. */
    MOX_RESUME_QUIETLY = 3 /**< Like RETRY, without reporting that statement's tick or breakpoint again. */
};

/** Continues a stopped or suspended run; 20 for any other thread. */
KX_API MOXSTATUS MOXRESUMETHREAD(HMOXTHREAD thread, int16_t mode) KX_NOEXCEPT;

/**
 * Ends the run. A running thread ends with MOX_HALTED at its next statement. A stopped or suspended one has its kill
 * routines called, oldest first, and becomes idle; if one fails, that is the answer and the thread stays as it is.
 */
KX_API MOXSTATUS MOXTHREADHALT(HMOXTHREAD thread) KX_NOEXCEPT;

/** Frees the variables that an object module keeps for `object`: call it when the object goes. -2455 if the module
 * is no object module, -2457 or -2458 if its class lacks _getInstanceData or _putInstanceData. */
KX_API MOXSTATUS MOXFREEOBJECTVARS(HMOX instance, HMOXMODULE module, void* object) KX_NOEXCEPT;

/* ---- For routines that a script calls ---- */

/**
 * Reports a run-time error, which the script gets when the routine returns. With instance flag 0x200 the call does
 * not return if the routine was called by the thread's own script: it leaves by longjmp, skipping C++ destructors.
 */
KX_API MOXSTATUS MOXTHREADERROR(HMOXTHREAD thread, MOXSTATUS code) KX_NOEXCEPT;

/** Zeroed memory from the instance's heap, for MOXFREEMEM. On failure: null, and error 7 as by MOXTHREADERROR. */
KX_API void* MOXTHREADALLOCMEM(HMOXTHREAD thread, uint32_t size) KX_NOEXCEPT;

/**
 * ReDim of a dynamic array: `count` pairs of bounds, first dimension first. With `keep` the elements stay, and only the
 * last upper bound may change. Gives 10 for a fixed array, 9 for bounds that will not do or an array without a block,
 * 5 for a head that the engine could not have made (as MOXCALLPROC says: an element type that is no variable's type,
 * flags included, or an element size that is not the one that the type stores, among others), and 7; the array is
 * then as it was. The elements that go are released: without `keep` all of them, with it those past the new count.
 * Their Strings are freed, their Variants cleared and their objects released, so a routine of the host frees none of
 * them itself before it calls this; the block is replaced, and the engine frees the old one.
 *
 * It also makes the arrays that a host passes to a script's procedure (MOXCALLPROC). An empty dynamic array is the
 * descriptor {MOX_ARRAY_DYNAMIC, 0, block}, whose block is a bare MOX_TAGARRAYBLOCK: zeroed memory of its size from
 * MOXALLOCMEM(MOXGETINSTANCEHEAP(instance), ...), in which the host sets `elementType` and `elementSize` (owner and
 * dimensions stay 0). The elements that a host can make and read are:
 *
 *     MOX_TYPE_INTEGER 2     MOX_TYPE_LONG, MOX_TYPE_SINGLE 4     MOX_TYPE_DOUBLE, MOX_TYPE_CURRENCY, MOX_TYPE_DATE 8
 *     MOX_TYPE_STRING 8 (a StringDescr)    MOX_TYPE_VARIANT 16 (a MOX_TAGVARIANT, also for objects)
 *
 * An object variable holds the engine's handle of its object, which a host cannot make or read: pass objects in a
 * Variant array. MOXREDIM then gives the array its bounds, with every element 0, an empty String or Empty; set them
 * with MOXSETSTRINGDESCR, MOXALLOCSTRING and the like. The script may ReDim it again. The array stays the host's: at
 * the end, free what each element holds (MOXFREEDESCR, MOXVARIANTCLEAR), then MOXFREEMEM(MOXARRAYBLOCK(&array)).
 * That is the block that the descriptor names then, which need not be the one the host made: a script's ReDim or
 * Erase replaces the block, and the engine frees the old one with what its elements held. After `Erase a` the array is
 * empty, in a block of the engine's, and MOXFREEMEM of that block is all that is left to do.
 * A zeroed descriptor has the flags of a fixed array, and no block: MOXREDIM gives it 10.
 */
KX_API MOXSTATUS MOXREDIM(HMOX instance, MOX_TAGARRAY* array, const MOX_TAGBOUNDS* bounds, int16_t count,
                          int16_t keep) KX_NOEXCEPT;

/** The suspend flags. */
enum { MOX_SUSPEND_RESUMING = 1, MOX_SUSPEND_REQUESTED = 2 };

/**
 * Asks for the thread to be suspended when the routine returns; its result is ignored then. When the thread resumes,
 * the routine is called again with the same arguments and finds MOX_SUSPEND_RESUMING set: it pops what it pushed and
 * calls MOXCLRRESUMING. Gives the answer of the thread-state callback, or 0.
 */
KX_API MOXSTATUS MOXTHREADSUSPEND(HMOXTHREAD thread) KX_NOEXCEPT;

KX_API MOXSTATUS MOXGETSUSPEND(MOX_HCONTEXT context, uint16_t* flags) KX_NOEXCEPT;
KX_API MOXSTATUS MOXCLRRESUMING(MOX_HCONTEXT context) KX_NOEXCEPT;

/** Gives up what a suspended routine was waiting for, when the thread is halted instead of resumed. */
typedef MOXSTATUS (*MOXKILLPROC)(MOX_HCONTEXT context, intptr_t value);

/** Keeps a value across a suspension; `kill` may be null. Gives 7 when out of memory. */
KX_API MOXSTATUS MOXPUSHSUSPENDDATA(MOX_HCONTEXT context, intptr_t value, MOXKILLPROC kill) KX_NOEXCEPT;
/** Takes the newest value back; -2542 if there is none. */
KX_API MOXSTATUS MOXPOPSUSPENDDATA(MOX_HCONTEXT context, intptr_t* value) KX_NOEXCEPT;

/* ---- Watching ---- */

/** Reasons for the thread-state callback. */
enum { MOX_STATE_ERROR_POSTED = 1, MOX_STATE_SUSPEND_REQUESTED = 2, MOX_STATE_HALT_POSTED = 3 };
typedef MOXSTATUS (*MOXTHREADSTATEPROC)(int16_t reason, MOX_HCONTEXT context, intptr_t data);

/** Installs the callback, or removes it (null). `pending`, unless null, gets the error now pending on the thread. */
KX_API MOXSTATUS MOXSETTHREADSTATECALLBACK(HMOXTHREAD thread, MOXTHREADSTATEPROC callback, intptr_t data,
                                           MOXSTATUS* pending) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETTHREADSTATECALLBACK(HMOXTHREAD thread, MOXTHREADSTATEPROC* callback, intptr_t* data) KX_NOEXCEPT;

/** Where a thread is. The first four fields but `state` are 0 while it is idle. */
typedef struct ThreadInfo {
    HMOXMODULE module;
    int16_t procedure;
    uint16_t line;
    int16_t state;
    int16_t depth;              /**< The number of active procedures. */
    HMOXTHREAD callerThread;    /**< If it runs a dialog function: the thread that shows the dialog. */
    HMOXTHREAD nestedThread;    /**< If it shows a dialog: the thread that runs the dialog function. */
    int16_t runningDialogState; /**< Not 0 while the function of the dialog it shows is being called. */
    int16_t servedDialogState;  /**< The same for the dialog whose function it runs. */
} ThreadInfo;

/** Copies at most `size` bytes of the record. */
KX_API MOXSTATUS MOXGETTHREADINFO(HMOXTHREAD thread, ThreadInfo* info, uint16_t size) KX_NOEXCEPT;

/** The last error of a run. */
typedef struct ErrorInfo {
    HMOXMODULE module;
    int16_t procedure;
    uint16_t line;
    MOXSTATUS code;
    const char* text; /**< The thread's own; good until it runs again. */
} ErrorInfo;

/** Copies at most `size` bytes of the record; -1028 for an idle thread. */
KX_API MOXSTATUS MOXGETERRORINFO(HMOXTHREAD thread, ErrorInfo* info, uint16_t size) KX_NOEXCEPT;

/**
 * The statement callback. The reason is 0 for a tick, MOX_SUSPENDED for a Stop statement, MOX_BREAKPOINT, or the
 * number of an error that no On Error takes. The answer is 0 to go on, which IGNORES an error; MOX_SUSPENDED to
 * suspend; anything else stops the run with that status. A callback with nothing to say returns `reason`.
 */
typedef MOXSTATUS (*MOXSTATEMENTPROC)(MOXSTATUS reason);
typedef MOXSTATUS (*MOXSTATEMENTPROCEX)(MOXSTATUS reason, MOX_HCONTEXT context);

/** Its forms. */
enum { MOX_CALLBACK_PLAIN = 0, MOX_CALLBACK_EXTENDED = 1 };

/**
 * Installs the instance's statement callback, or removes it (null). Ticks come never for period 0, at every statement
 * for 1, every n statements for -n, and every n milliseconds for n of 2 or more. Counting statements slows a script
 * down; the other periods do not.
 */
KX_API MOXSTATUS MOXSETCALLBACK(HMOX instance, MOXSTATEMENTPROC callback, int16_t period) KX_NOEXCEPT;
/** The same for either form; cast the callback to MOXPROC. */
KX_API MOXSTATUS MOXSETCALLBACKEX(HMOX instance, MOXPROC callback, int16_t period, int16_t form) KX_NOEXCEPT;

/** Gives -2555 while the extended form is installed. */
KX_API MOXSTATUS MOXGETCALLBACK(HMOX instance, MOXSTATEMENTPROC* callback, int16_t* period) KX_NOEXCEPT;
KX_API MOXSTATUS MOXGETCALLBACKEX(HMOX instance, MOXPROC* callback, int16_t* period, int16_t* form) KX_NOEXCEPT;

/* ---- Rarely needed ---- */

/** MOXTHREADERROR on the current thread, if there is one. A floating-point fault that the host passes on during a run
 * comes here. */
KX_API void INTERPERRORDINO(MOXSTATUS code) KX_NOEXCEPT;

/** These do nothing. */
KX_API void OP_RESET(void) KX_NOEXCEPT;
KX_API void OP_DUMP(const void* unused) KX_NOEXCEPT;

#endif
