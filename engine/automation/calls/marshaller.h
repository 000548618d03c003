// Calls from scripts into native routines; <kx/invoke.h> says how each kind of argument is passed.
#pragma once

#include <kx/invoke.h>

#include <memory>

#include "engine/core/interpreter/call_site.h"

namespace kx {
class moxThread;
}

namespace kx::automation {

/// MOXINVOKE for a place that is called again and again: the call interface is worked out once and kept in `site`.
/// The marshaller's own failures are raised; the routine's are left pending.
void Invoke(const InvokeRecord& record, std::unique_ptr<CallSite>& site);

/// In the automation form a string is a script string, and a variant may be of a type that scripts do not have.
enum class ResultForm { Plain, Automation };

/// Hands a routine's result, with whatever it owns, to the script. It is of the record's return type, as the routine
/// would return it.
void StoreResult(moxThread& thread, const InvokeRecord& record, ResultForm form, const void* result);

}  // namespace kx::automation
