// Calls from scripts into native routines; <kx/invoke.h> says how each kind of argument is passed.
#pragma once

#include <kx/invoke.h>

#include <memory>

#include "engine/core/interpreter/call_site.h"

namespace kx::automation {

/// MOXINVOKE for a place that is called again and again: the call interface is worked out once and kept in `site`.
/// The marshaller's own failures are raised; the routine's are left pending.
void Invoke(const InvokeRecord& record, std::unique_ptr<CallSite>& site);

/// How members of automation classes are called: `instance.state<DispatchRoute>()`. Setting up automation fills it
/// in; without it such a member does not exist.
struct DispatchRoute {
    void (*invoke)(const InvokeRecord* record) = nullptr;
};

}  // namespace kx::automation
