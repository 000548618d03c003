// Variants on their way to and from automation. The two forms share one layout; they differ in the types they have,
// and in that an automation object is counted through its own interface and carries no class number.
#pragma once

#include <kx/automation.h>

#include "engine/core/values/context.h"
#include "engine/core/values/variant.h"

namespace kx::automation {

/// Whether a variant holds an object that is the host's own, with no IUnknown to call.
bool HoldsForeignObject(const Context& context, const Variant& variant);

/// A copy with its own string or reference; fails with 7. A foreign object keeps its class number.
[[nodiscard]] Error EngineVariantToOle(Context& context, Variant& copy, const Variant& source);

/// Moves a value into an engine variant, whose old one is released. A type that scripts do not have leaves Null and
/// posts 440. `source` is left Empty.
void OleVariantToEngine(Context& context, Variant& destination, Variant& source);

/// Makes the result of a late-bound call an engine variant where it lies. It differs from the above in that a string
/// may hold NULs.
void OleResultToVariant(Context& context, Variant& result);

/// Releases an automation value, which may be a foreign object.
void ClearOleVariant(Context& context, Variant& variant);

/// Gives a descriptor the text of an automation string, and frees that. Raises 7.
void OleStringToDescriptor(Context& context, StringDescr& destination, BSTR text);

}  // namespace kx::automation
