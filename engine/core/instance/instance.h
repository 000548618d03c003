// An engine instance: one host's names, settings and heap. Everything else that is per instance (modules, threads,
// Globals, files, breakpoints, connections) is a class of the layer that owns it, reached through state<>().
#pragma once

#include <kx/instance.h>

#include <cstdint>

#include "engine/core/heap/heap.h"
#include "engine/core/instance/attached_state.h"
#include "engine/core/instance/callback_lists.h"
#include "engine/core/instance/host_hooks.h"
#include "engine/core/instance/instance_texts.h"
#include "engine/core/symbols/name_tables.h"
#include "engine/core/values/context.h"
#include "engine/core/values/value_array.h"

/// What an instance handle points to; always a kx::Instance.
struct _TAGHMOX : kx::moxLongArray {};

namespace kx {

/// What one part of the engine asks of the others.
struct RunControl {
    bool haltRequested = false;  ///< Every thread stops at its next statement callback.
    bool sendingKeys = false;    ///< A playback of SendKeys is in progress.
};

/// The error of the last call that failed without a thread.
struct LastError {
    Error code = Error::None;
    ErrorMessage text;  ///< Empty when the number's standard text applies.
};

/// What callbacks get when no thread runs. An error posted on it becomes the instance's last error, and as a sink it
/// ignores what it is told.
class InstanceContext final : public moxErrorSink, public MOXCONTEXT {
public:
    explicit InstanceContext(Instance& instance);

    using MOXCONTEXT::raise;
    std::optional<uint32_t> currentModule() override;
    void raisePendingError() override;

    Instance* owner() override { return instance(); }
    void raise(Error, uint32_t) override {}
    void report(Error, std::string_view) override {}
};

class Instance : public _TAGHMOX {
public:
    /// An instance with nothing registered, not even the builtins. Hosts get theirs from MOXINITIATEEX.
    Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    ~Instance();

    /// Null for a null handle.
    static Instance* fromHandle(HMOX handle) { return static_cast<Instance*>(handle); }

    /// Tests a MOX_INSTANCE_ flag.
    bool has(uint32_t flag) const { return (flags & flag) != 0; }

    /// This instance's one State, made on first use from the Instance if its constructor takes one. States are
    /// destroyed newest first, after the symbols and before the heap, hooks and texts. What must end while modules or
    /// classes still exist belongs in Services::shutDown.
    template <class State>
    State& state() {
        return states_.get<State>(*this);
    }
    /// The State if it has been made, else null.
    template <class State>
    State* findState() const {
        return states_.find<State>();
    }

    moxHeapObject heap;
    InstanceContext context{*this};
    uint32_t flags = 0;
    intptr_t ownerWindow = 0;
    RunControl control;
    LastError lastError;

    HostHooks hooks;
    SearchPaths paths;
    CallbackLists callbacks;
    ConventionMap conventions;
    InstanceTexts texts{*this};

    NameTables names;
    ActiveCompile* compile = nullptr;  ///< The compile in progress, if any.

private:
    AttachedState states_;
};

/// The boundary of an export that takes an instance and returns a status:
/// `return ExportOnInstance(handle, [&](Instance& instance) { ... });`. A null handle gives 5.
template <class Body>
MOXSTATUS ExportOnInstance(HMOX handle, Body&& body) noexcept {
    if (!handle) return ToStatus(Error::InvalidProcedureCall);
    return ExportStatus([&] { return body(*Instance::fromHandle(handle)); });
}

/// How a call that returns a type handle fails.
constexpr TypeHandle FailureType(Error error) {
    return {TypeCode::Failure, static_cast<uint16_t>(error)};
}

/// The same boundary for an export whose body gives a TypeHandle.
template <class Body>
MOXTYPE ExportTypeOnInstance(HMOX handle, Body&& body) noexcept {
    TypeHandle type;
    const Error error = ToError(ExportOnInstance(handle, [&](Instance& instance) { type = body(instance); }));
    return (Failed(error) ? FailureType(error) : type).bits();
}

}  // namespace kx
