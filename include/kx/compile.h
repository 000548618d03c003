/* Compiling a script into a module file.
 *
 * The source, its include files and the module are read and written through the instance's file-system hooks.
 * A compile runs to its end inside the call. An instance compiles one script at a time, so a callback must not start
 * another compile on the same instance.
 */
#ifndef KX_COMPILE_H
#define KX_COMPILE_H

#include <kx/base.h>

/** What is compiled. */
enum {
    MOX_COMPILE_SCRIPT = 5,    /**< A script module. The class number must be 0. */
    MOX_COMPILE_CLASS = 0x2008 /**< The object module of a registered class. */
};

/** Flags of MOXCOMPILEEX and MOXCOMPILECLASSEX. */
enum {
    MOX_COMPILE_CONTEXT_CALLBACKS = 1 /**< All three callbacks have their ...EX form. */
};

/** The kinds of message. Only errors are counted, and only they keep the module from being written. */
enum { MOX_MESSAGE_WARNING = 20, MOX_MESSAGE_ERROR = 30 };

/** Answers of the implicit-call callback. */
enum {
    MOX_IMPLICIT_CALL = 10,         /**< Call the Main of the script of that name. */
    MOX_IMPLICIT_CALL_WARNING = 20, /**< The same, with a warning. */
    MOX_IMPLICIT_CALL_REFUSED = 30  /**< Report an unknown function. */
};

/** Takes one message. `source` is the source path, or the name of the include file in which `line` (from 1) lies.
 *  Both texts are valid only during the call. Answer 0 to go on; anything else ends the compile and is its result. */
typedef int16_t (*MOXCOMPILEERRORPROC)(int16_t kind, MOXSTATUS code, int32_t line, const char* source,
                                       const char* text);
typedef int16_t (*MOXCOMPILEERRORPROCEX)(MOX_HCONTEXT context, int16_t kind, MOXSTATUS code, int32_t line,
                                         const char* source, const char* text);

/** Is asked about each call statement whose name nothing defines. Answers one of MOX_IMPLICIT_CALL... */
typedef int16_t (*MOXIMPLICITCALLPROC)(const char* name);
typedef int16_t (*MOXIMPLICITCALLPROCEX)(MOX_HCONTEXT context, const char* name);

/** Runs once before the first line is read. What it registers belongs to this compile alone. */
typedef void (*MOXCOMPILEINITPROC)(void);
typedef void (*MOXCOMPILEINITPROCEX)(MOX_HCONTEXT context);

/** Compiles the script `source` (default extension ".MOX") and, if it has no errors, writes the module `output`.
 *  With a null `output` the script is only checked. Each callback may be null, and so may `options`:
 *
 *      -w1     warn of variables that are used without a declaration (-w0, the default, does not)
 *      -X      make that an error, as Option Explicit does
 *      -O      shorten the code of each statement
 *      -Z...   describe unused names for the debugger too: R the registered ones, S those declared before the first
 *              include file, I those declared from there on, A all
 *
 *  Returns the number of errors (at most 32767), so 0 is success. A compile that could not go on returns the reason
 *  instead: 53 or 64 for a file that cannot be opened, 7 when memory ran out, a negative engine code, or the error
 *  callback's answer. Whenever the result is not 0, no module has been written. */
KX_API MOXSTATUS MOXCOMPILE(HMOX instance, const char* source, const char* output, MOXCOMPILEERRORPROC onMessage,
                            MOXIMPLICITCALLPROC onImplicitCall, const char* options,
                            MOXCOMPILEINITPROC onInit) KX_NOEXCEPT;

/** MOXCOMPILE with a choice of callbacks: cast their plain forms to MOXPROC, or their ...EX forms if `flags` has
 *  MOX_COMPILE_CONTEXT_CALLBACKS. An error that an ...EX callback for implicit calls or for the start posts on its
 *  context is reported as an error of the compile. */
KX_API MOXSTATUS MOXCOMPILEEX(HMOX instance, const char* source, const char* output, MOXPROC onMessage,
                              MOXPROC onImplicitCall, const char* options, MOXPROC onInit, uint16_t flags) KX_NOEXCEPT;

/** MOXCOMPILE for either `kind` of module. In the object module of the registered class `classNumber`, `Me` is the
 *  object, and the class's members can be named without it. Returns -2454 (63082), before anything is opened, if
 *  `kind` and `classNumber` do not go together. */
KX_API MOXSTATUS MOXCOMPILECLASS(HMOX instance, const char* source, const char* output, MOXCOMPILEERRORPROC onMessage,
                                 MOXIMPLICITCALLPROC onImplicitCall, const char* options, MOXCOMPILEINITPROC onInit,
                                 uint16_t classNumber, uint16_t kind) KX_NOEXCEPT;

/** MOXCOMPILECLASS with the callbacks and flags of MOXCOMPILEEX. */
KX_API MOXSTATUS MOXCOMPILECLASSEX(HMOX instance, const char* source, const char* output, MOXPROC onMessage,
                                   MOXPROC onImplicitCall, const char* options, MOXPROC onInit, uint16_t classNumber,
                                   uint16_t kind, uint16_t flags) KX_NOEXCEPT;

/** Reports a floating-point fault, met by one of its callbacks, to the compile in progress on the current instance.
 *  The compile ends at its next statement, with `error` as its result. Does nothing when there is no compile. The
 *  engine itself folds constants with traps off, and tests the results. */
KX_API void GENFPX(MOXSTATUS error) KX_NOEXCEPT;

#endif
