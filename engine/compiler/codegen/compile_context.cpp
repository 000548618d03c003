// Ties the life of a compile to its instance.
#include "engine/compiler/codegen/compile_context.h"

#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/symbols/name_resolution.h"

namespace kx::compiler {

moxParser::moxParser(Instance& owner) : instance(owner), names(owner.names), diagnostics(owner) {
    instance.compile = this;
    SetCurrentInstance(&instance);
}

moxParser::~moxParser() {
    ClearModuleSymbols(instance);
    instance.compile = nullptr;
}

}  // namespace kx::compiler
