// One compile, from its arguments to its result.
#pragma once

#include <kx/compile.h>

#include <cstdint>
#include <string_view>

#include "engine/compiler/codegen/options.h"

namespace kx {
class Instance;
}

namespace kx::compiler {

/// The arguments of MOXCOMPILECLASSEX. Each pointer may be null.
struct CompileRequest {
    const char* source;
    const char* output;
    MOXPROC onMessage;
    MOXPROC onImplicitCall;
    const char* options;
    MOXPROC onInit;
    uint16_t classNumber;
    uint16_t kind;
    bool callbacksTakeContext;
};

/// The number of errors, or why the compile could not begin. A fatal error is raised.
MOXSTATUS CompileModule(Instance& instance, const CompileRequest& request);

/// Reads a host's option string. Whatever is not an option is passed over.
CompileOptions ParseCompileOptions(std::string_view text);

}  // namespace kx::compiler
