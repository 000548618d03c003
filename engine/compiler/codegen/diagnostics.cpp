// Counts the messages of a compile and hands them to the host, which may end the compile.
#include "engine/compiler/codegen/diagnostics.h"

#include <kx/compile.h>

#include <limits>

#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/values/fpu_control.h"

namespace kx::compiler {

// Both kinds of report end in ReportMessage: text that reaches the sink's report goes there
// directly, and an error posted on the compile context is first taken off it by raisePendingError.
// ReportMessage counts errors but not warnings, then lets callHost choose the callback form. A
// nonzero answer becomes a RaisedError, even after a warning. The context keeps a pointer to the
// sink, so the two must live and die together.
Diagnostics::Diagnostics(Instance& instance)
    : instance_(instance), context_({.instance = &instance, .heap = &instance.heap, .sink = &sink_}) {}

void Diagnostics::setCallback(MOXPROC callback, bool withContext) {
    callback_ = callback;
    callbackTakesContext_ = withContext;
}

void Diagnostics::ReportMessage(Error code, std::string_view text) {
    if (!IsWarning(code)) {
        // The count stays at 32767 instead of wrapping, but later errors still update the line and
        // reach the host.
        if (errorCount_ < std::numeric_limits<int16_t>::max()) ++errorCount_;
        lastErrorLine_ = place.line;
    }
    if (callback_ != nullptr) {
        SetCurrentInstance(&instance_);
        // The converted text is a temporary, so the pointer the host receives is valid only during
        // the call.
        const int16_t answer = callHost(code, ErrorMessage{text, context_.messageEncoding()}.c_str());
        SetEngineFpuControl();
        if (answer != 0) throw RaisedError{ToError(answer)};
    }
    // Running out of memory ends the compile whatever the host answered, and also when there is no
    // callback.
    if (code == Error::OutOfMemory) throw RaisedError{code};
}

int16_t Diagnostics::callHost(Error code, const char* text) {
    const int16_t kind = IsWarning(code) ? MOX_MESSAGE_WARNING : MOX_MESSAGE_ERROR;
    const char* source = place.name.c_str();
    if (!callbackTakesContext_) {
        return reinterpret_cast<MOXCOMPILEERRORPROC>(callback_)(kind, ToStatus(code), place.line, source, text);
    }
    const auto callback = reinterpret_cast<MOXCOMPILEERRORPROCEX>(callback_);
    context_.busy = true;
    const int16_t answer = callback(context_.handle(), kind, ToStatus(code), place.line, source, text);
    context_.busy = false;
    return answer;
}

void Diagnostics::Sink::raise(Error code, uint32_t /*flags*/) {
    ReportSinkError(*this, code, {}, diagnostics_.context_.messageEncoding());
}

void Diagnostics::CompileContext::raisePendingError() {
    if (!hasPendingError()) return;
    const ErrorMessage text = pending.text;
    // Copied before the error is taken, so the text does not depend on what taking leaves in
    // pending.
    const Error code = TakeContextError(*this);
    if (text.empty()) {
        ReportSinkError(*sink(), code, {}, messageEncoding());
    } else {
        ReportSinkErrorArg(*sink(), code, text.view());
    }
}

}  // namespace kx::compiler
