// The execution context: what an instance, a thread, a compile and a running dialog show to the routines they call.
// It leads to its owners, and holds one pending error that is raised at the owner's next check.
#pragma once

#include <kx/context.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "engine/core/values/error_sink.h"
#include "engine/core/values/errors.h"
#include "engine/core/values/type_handle.h"

namespace kx::platform {
enum class ScriptEncoding : uint8_t;
}  // namespace kx::platform

namespace kx {
class Instance;
class MOXCONTEXT;
class moxHeapObject;
class moxThread;
}  // namespace kx

/// What a context handle points to. It lies in low memory, so that p-code can push the handle.
struct _TAGMOX_HCONTEXT {
    kx::MOXCONTEXT* context;
};

namespace kx {

/// An error that was posted on a context and has not been raised yet.
struct PendingError {
    static constexpr int16_t kNoPriority = INT16_MIN;
    /// In `extra`: wait while the current frame's On Error handler runs.
    static constexpr uint32_t kDeferInHandler = 1;

    Error code = Error::None;
    int16_t priority = kNoPriority;
    uint32_t extra = 0;
    ErrorMessage text{};
};

/// Outside namespace kx the name also belongs to the exported query function; `Context` is never ambiguous.
class MOXCONTEXT {
public:
    /// Each may be null, and none is used during construction.
    struct Owners {
        Instance* instance = nullptr;
        moxThread* thread = nullptr;
        moxHeapObject* heap = nullptr;  ///< Null stands for the process-wide heap.
        moxErrorSink* sink = nullptr;
    };

    /// Throws std::bad_alloc when there is no memory for the handle.
    explicit MOXCONTEXT(const Owners& owners);
    MOXCONTEXT();
    MOXCONTEXT(const MOXCONTEXT&) = delete;
    MOXCONTEXT& operator=(const MOXCONTEXT&) = delete;
    virtual ~MOXCONTEXT();

    Instance* instance() const { return owners_.instance; }
    moxThread* thread() const { return owners_.thread; }
    moxHeapObject& heap() const { return *owners_.heap; }
    moxErrorSink* sink() const { return owners_.sink; }

    /// What hosts know this context by; a low address.
    _TAGMOX_HCONTEXT* handle() const { return handle_; }
    /// Null for a null handle.
    static MOXCONTEXT* fromHandle(_TAGMOX_HCONTEXT* handle) { return handle != nullptr ? handle->context : nullptr; }

    /// Raises an error through the sink, and unwinds even if the sink would have returned.
    [[noreturn, gnu::cold]] void raise(Error code);
    /// The same with the placeholders of the error's message filled in.
    [[noreturn, gnu::cold]] void raise(Error code, std::initializer_list<MessageArgument> arguments);
    /// Raises a status that is not success.
    void check(Error status) {
        if (status != Error::None) [[unlikely]]
            raise(status);
    }

    // The running position. Only a thread has all of it; the others answer nothing.

    virtual std::optional<uint16_t> instructionOffset() { return std::nullopt; }
    virtual bool setInstructionOffset(uint16_t /*offset*/) { return false; }
    /// The object of the running call, which may be null.
    virtual std::optional<void*> currentObject() { return std::nullopt; }
    /// The handle of the module that is running or being announced.
    virtual std::optional<uint32_t> currentModule() { return std::nullopt; }
    /// The class whose member is being called, else that of the running object module.
    virtual std::optional<TypeHandle> currentClass() { return std::nullopt; }
    /// The host's value kept with that class in the registry.
    virtual std::optional<intptr_t> currentClassObject() { return std::nullopt; }
    /// The encoding of the module whose code runs or is being compiled, which decides how its text reads. Text that
    /// no script's code handles keeps its bytes, as in UTF-8.
    virtual platform::ScriptEncoding textEncoding() const;
    /// The encoding of the text that a message posted on the context quotes: in a compile, that of the file being read,
    /// which need not be the module's; else textEncoding.
    virtual platform::ScriptEncoding messageEncoding() const { return textEncoding(); }

    /// Deals with the pending error, if there is one: a thread raises it, a compile reports it, an instance keeps it
    /// as its last error.
    virtual void raisePendingError() {}
    /// Called when PostContextError has stored an error.
    virtual void errorPosted() {}

    bool hasPendingError() const { return pending.code != Error::None; }

    PendingError pending;
    bool busy = false;  ///< The host's statement callback is running.

private:
    Owners owners_;
    _TAGMOX_HCONTEXT* handle_;
};

using Context = MOXCONTEXT;

/// A context without owners, for calls that are made when there is no instance.
Context& DetachedContext();

/// Sets the pending error's number, unless one of positive priority is pending or the context is busy.
Error SetContextError(Context& context, Error code, bool clearText = true);

/// Sets the pending error's text, unless one of positive priority is pending.
Error SetContextText(Context& context, std::string_view text);

/// Replaces a pending error of the same or a lower priority, and tells the context.
Error PostContextError(Context& context, const PendingError& error);

/// Forgets the pending error. Its text stays.
inline void ResetContextError(Context& context) {
    context.pending.code = Error::None;
    context.pending.priority = PendingError::kNoPriority;
}

/// The pending error's number, which is then no longer pending.
inline Error TakeContextError(Context& context) {
    const Error code = context.pending.code;
    ResetContextError(context);
    return code;
}

}  // namespace kx
