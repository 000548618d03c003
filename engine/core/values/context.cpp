// A context's handle and its pending error.
#include "engine/core/values/context.h"

#include "engine/core/heap/heap.h"
#include "engine/core/instance/error_texts.h"
#include "platform/text/utf8.h"

namespace kx {

// The handle comes from the process heap even when the owners name another heap. It is checked
// before its first use, and the throw leaves nothing to free. After the last line the heap pointer
// is never null, which heap() relies on when it dereferences it.
MOXCONTEXT::MOXCONTEXT(const Owners& owners)
    : owners_{owners}, handle_{static_cast<_TAGMOX_HCONTEXT*>(ProcessHeap().allocate(sizeof(_TAGMOX_HCONTEXT)))} {
    if (handle_ == nullptr) throw std::bad_alloc{};
    handle_->context = this;
    if (owners_.heap == nullptr) owners_.heap = &ProcessHeap();
}

MOXCONTEXT::MOXCONTEXT() : MOXCONTEXT{Owners{}} {}

MOXCONTEXT::~MOXCONTEXT() {
    handle_->context = nullptr;
    FreeBlock(handle_);
}

// A sink that unwinds leaves from RaiseSinkError; the throw is reached when there is no sink or
// the sink returned. The exception then carries no text, so the number's standard text applies.
void MOXCONTEXT::raise(Error code) {
    if (sink() != nullptr) RaiseSinkError(*sink(), code);
    throw RaisedError{code};
}

// The message is formatted once, so the sink and the exception get the same text, though the
// exception's copy is cut to the size of ErrorMessage.
void MOXCONTEXT::raise(Error code, std::initializer_list<MessageArgument> arguments) {
    const std::string text = FormatErrorMessage(instance(), code, arguments, messageEncoding());
    if (sink() != nullptr) ReportSinkErrorArg(*sink(), code, text);
    throw RaisedError{.code = code, .text = ErrorMessage{text, messageEncoding()}};
}

platform::ScriptEncoding MOXCONTEXT::textEncoding() const {
    return platform::ScriptEncoding::Utf8;
}

Context& DetachedContext() {
    // Never destroyed: a host may clear a variant from a static destructor of its own.
    static Context& context = *new Context;
    return context;
}

// Nothing is changed on refusal. On success the priority becomes 0, so a later post with priority
// -1 is refused while one with 0 replaces this error.
Error SetContextError(Context& context, Error code, bool clearText) {
    if (context.pending.priority > 0) return Error::HigherPriorityPending;
    if (context.busy) return Error::ContextBusy;
    context.pending.code = code;
    context.pending.priority = 0;
    context.pending.extra = 0;
    if (clearText) context.pending.text.clear();
    return Error::None;
}

Error SetContextText(Context& context, std::string_view text) {
    if (context.pending.priority > 0) return Error::HigherPriorityPending;
    context.pending.text = ErrorMessage{text, context.messageEncoding()};
    context.pending.priority = 0;
    return Error::None;
}

// Equal priorities pass, so the newer error wins. The error is stored before errorPosted runs, so
// an override finds it in `pending`.
Error PostContextError(Context& context, const PendingError& error) {
    if (error.priority < context.pending.priority) return Error::HigherPriorityPending;
    context.pending = error;
    context.errorPosted();
    return Error::None;
}

}  // namespace kx
