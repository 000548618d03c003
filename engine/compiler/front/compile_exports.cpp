// The four compile calls of <kx/compile.h>.
#include <kx/compile.h>

#include "engine/compiler/front/compile_driver.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"

// The call that the other three end in. The braces fill CompileRequest by position, and its
// neighbouring fields often share a type, such as classNumber and kind, so two swapped arguments
// would compile without complaint. Bits of flags other than MOX_COMPILE_CONTEXT_CALLBACKS are not
// looked at.
MOXSTATUS kx::host::entries::MOXCOMPILECLASSEX(HMOX instance, const char* source, const char* output, MOXPROC onMessage,
                                               MOXPROC onImplicitCall, const char* options, MOXPROC onInit,
                                               uint16_t classNumber, uint16_t kind, uint16_t flags) {
    return kx::ExportOnInstance(instance, [&](kx::Instance& owner) {
        const bool takeContext = (flags & MOX_COMPILE_CONTEXT_CALLBACKS) != 0;
        return kx::compiler::CompileModule(
            owner, {source, output, onMessage, onImplicitCall, options, onInit, classNumber, kind, takeContext});
    });
}

// Passes 0 for flags, so callbacksTakeContext is false and onInit is called without an argument.
// The casts merely carry the typed callbacks through MOXPROC; each has to be called through its
// real type again.
MOXSTATUS kx::host::entries::MOXCOMPILECLASS(HMOX instance, const char* source, const char* output,
                                             MOXCOMPILEERRORPROC onMessage, MOXIMPLICITCALLPROC onImplicitCall,
                                             const char* options, MOXCOMPILEINITPROC onInit, uint16_t classNumber,
                                             uint16_t kind) {
    return ::MOXCOMPILECLASSEX(instance, source, output, reinterpret_cast<MOXPROC>(onMessage),
                               reinterpret_cast<MOXPROC>(onImplicitCall), options, onInit, classNumber, kind, 0);
}

// Class number 0 goes with MOX_COMPILE_SCRIPT because CompileModule refuses a script with another
// number.
MOXSTATUS kx::host::entries::MOXCOMPILEEX(HMOX instance, const char* source, const char* output, MOXPROC onMessage,
                                          MOXPROC onImplicitCall, const char* options, MOXPROC onInit, uint16_t flags) {
    return ::MOXCOMPILECLASSEX(instance, source, output, onMessage, onImplicitCall, options, onInit, 0,
                               MOX_COMPILE_SCRIPT, flags);
}

// Goes through MOXCOMPILECLASS, which takes callbacks of the same types and settles on the form
// without a context.
MOXSTATUS kx::host::entries::MOXCOMPILE(HMOX instance, const char* source, const char* output,
                                        MOXCOMPILEERRORPROC onMessage, MOXIMPLICITCALLPROC onImplicitCall,
                                        const char* options, MOXCOMPILEINITPROC onInit) {
    return ::MOXCOMPILECLASS(instance, source, output, onMessage, onImplicitCall, options, onInit, 0,
                             MOX_COMPILE_SCRIPT);
}
