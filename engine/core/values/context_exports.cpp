// The exported query of an execution context, and the two clocks.
#include <kx/context.h>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/values/context.h"
#include "platform/memory/unaligned.h"
#include "platform/process/clock.h"

namespace kx {

namespace {

// Without an answer, `data` stays untouched. An optional that holds a null pointer still counts as
// an answer, as when the running call has no object.
template <class T>
Error Answer(void* data, std::optional<T> answer) {
    if (!answer) return Error::NotInContext;
    Store<T>(data, *answer);
    return Error::None;
}

// Unlike Answer, this writes a null handle to `data` as well before it returns NotInContext.
template <class Handle>
Error AnswerHandle(void* data, Handle handle) {
    Store<Handle>(data, handle);
    return handle != nullptr ? Error::None : Error::NotInContext;
}

// A null text in the record becomes an empty message, which replaces the text of the earlier error
// along with its number.
Error Post(Context& context, const PendingErrorRecord& record) {
    return PostContextError(
        context, {.code = ToError(record.code),
                  .priority = record.priority,
                  .extra = record.extra,
                  .text = ErrorMessage{record.text != nullptr ? record.text : "", context.messageEncoding()}});
}

Error Query(Context& context, int16_t query, void* data) {
    // The range check comes first, so a number outside the range cannot reach the default case
    // below, which reads `data` as a whole error record. An unknown query is reported as such even
    // when `data` is null.
    if (query < MOX_CONTEXT_INSTANCE || query > MOX_CONTEXT_POST_ERROR) return Error::UnknownQuery;
    if (data == nullptr) return Error::InvalidProcedureCall;
    switch (query) {
        case MOX_CONTEXT_INSTANCE: return AnswerHandle<HMOX>(data, context.instance());
        case MOX_CONTEXT_THREAD: return AnswerHandle<HMOXTHREAD>(data, context.thread());
        case MOX_CONTEXT_SET_ERROR: return SetContextError(context, Load<Error>(data), true);
        case MOX_CONTEXT_SET_ERROR_TEXT: return SetContextText(context, static_cast<const char*>(data));
        // Differs from MOX_CONTEXT_SET_ERROR in keeping the pending text, so a host can set the
        // text first and the number afterwards.
        case MOX_CONTEXT_SET_ERROR_CODE: return SetContextError(context, Load<Error>(data), false);
        case MOX_CONTEXT_MODULE: return Answer(data, context.currentModule());
        case MOX_CONTEXT_CLASS: return Answer(data, context.currentClass());
        case MOX_CONTEXT_CLASS_OBJECT: return Answer(data, context.currentClassObject());
        // This only looks: the error stays pending, and the answer is Error::None when there is
        // none.
        case MOX_CONTEXT_PENDING_ERROR: return Answer(data, std::optional{context.pending.code});
        case MOX_CONTEXT_GET_OFFSET: return Answer(data, context.instructionOffset());
        case MOX_CONTEXT_SET_OFFSET:
            return context.setInstructionOffset(Load<uint16_t>(data)) ? Error::None : Error::NotInContext;
        case MOX_CONTEXT_OBJECT: return Answer(data, context.currentObject());
        default: return Post(context, Load<PendingErrorRecord>(data));
    }
}

}  // namespace

}  // namespace kx

// A null handle gives NullContext before the query number or `data` is looked at. ExportStatus
// turns whatever the query throws into a status, so no exception reaches the host.
MOXSTATUS kx::host::entries::MOXCONTEXT(MOX_HCONTEXT handle, int16_t query, void* data) {
    kx::Context* context = kx::Context::fromHandle(handle);
    return kx::ExportStatus(
        [&] { return context != nullptr ? kx::Query(*context, query, data) : kx::Error::NullContext; });
}

// A 32-bit count of microseconds wraps after about 71.6 minutes. Callers should compare two
// readings by unsigned subtraction, which stays right across one wrap.
uint32_t kx::host::entries::MOXTIMEUS() {
    return static_cast<uint32_t>(kx::platform::CurrentClock().microseconds());
}

// In milliseconds the 32-bit count wraps after about 49.7 days.
uint32_t kx::host::entries::MOXTIMEMS() {
    return static_cast<uint32_t>(kx::platform::CurrentClock().milliseconds());
}
