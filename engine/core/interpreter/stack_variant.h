// Variants on the evaluation stack. There a variant is its value, as wide as its type needs, under a slot with the
// type, and it owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/values/variant.h"

namespace kx {
class moxThread;
}

namespace kx::interpreter {

/// Both give the new top of the stack.
std::byte* PushVariantToStack(std::byte* top, const Variant& variant);
std::byte* PopVariantFromStack(std::byte* top, Variant& variant);

/// Pushes or pops on a thread whose registers are published.
void PushVariant(moxThread& thread, const Variant& variant);
Variant PopVariant(moxThread& thread);

/// Has the innermost frame own what `variant` owns until its next statement.
void ReleaseAtNextStatement(moxThread& thread, const Variant& variant);

/// What a by-reference String variant points to. The routine that is given it sees a script string, which it may
/// replace; afterwards the text goes back into the variable.
struct StringCell {
    char* string;
    StringDescr* variable;
};

}  // namespace kx::interpreter
