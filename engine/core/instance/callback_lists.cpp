// Registering and notifying the host's listeners, and changing the calling-convention map.
#include "engine/core/instance/callback_lists.h"

#include <span>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"

namespace kx {
namespace {

/// The conventions below this are those that the marshaller calls foreign routines with.
constexpr int16_t kForeignConventionCount = convention::kDeclaredScript;

// Each pair must pass here before it reaches ConventionMap::set, which indexes its array without a
// range check. An internal or special convention can only be mapped to itself; any other may go to
// a code from 0 up to, but not including, kForeignConventionCount.
Error CheckConventionPair(MOXCONVENTIONPAIR pair) {
    if (pair.from < 0 || pair.from >= convention::kCount) return Error::BadConvention;
    if (convention::IsInternal(pair.from) || convention::IsSpecial(pair.from)) {
        return pair.to == pair.from ? Error::None : Error::ConventionIsFixed;
    }
    return pair.to >= 0 && pair.to < kForeignConventionCount ? Error::None : Error::BadConvention;
}

}  // namespace

// The first answer other than 0 ends the walk: with answers 0, 7 and 0 the result is 7 and the
// third listener is not called. The size is read anew each time round, so a listener that is added
// meanwhile for this kind has its turn too.
int16_t NotifyCallbacks(CallbackKind kind, MOXCONTEXT& context) {
    const std::vector<MOXPROC>& listeners = context.instance()->callbacks.of(kind);
    for (size_t index = 0; index < listeners.size(); ++index) {
        const auto notify = reinterpret_cast<MOXEVENTPROC>(listeners[index]);
        if (const int16_t answer = notify(static_cast<int16_t>(kind), context.handle())) return answer;
    }
    return 0;
}

}  // namespace kx

using namespace kx;

MOXSTATUS kx::host::entries::MOXREGISTERCALLBACKS(HMOX handle, int16_t count, const MOXCALLBACKENTRY* entries) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (count < 0 || (count > 0 && !entries)) return Error::InvalidProcedureCall;
        for (const MOXCALLBACKENTRY& entry : std::span{entries, static_cast<size_t>(count)}) {
            // The kind becomes an unchecked array index in add(), so its range is tested first.
            // Entries before a bad one stay registered.
            if (entry.kind < 0 || entry.kind >= CallbackLists::kKindCount) return Error::BadCallbackKind;
            if (!entry.callback) return Error::InvalidProcedureCall;
            instance.callbacks.add(static_cast<CallbackKind>(entry.kind), entry.callback);
        }
        return Error::None;
    });
}

MOXSTATUS kx::host::entries::MOXCALLINGCONVENTIONMAP(HMOX handle, int16_t count, const MOXCONVENTIONPAIR* pairs,
                                                     int16_t* badIndex) {
    return ExportOnInstance(handle, [&](Instance& instance) {
        if (count < 0 || (count > 0 && !pairs)) return Error::InvalidProcedureCall;
        // All pairs are checked before the first is set, so a bad one leaves the map as it was,
        // and badIndex gets its place counted from 0.
        for (int16_t index = 0; index < count; ++index) {
            const Error error = CheckConventionPair(pairs[index]);
            if (!Failed(error)) continue;
            if (badIndex) *badIndex = index;
            return error;
        }
        for (int16_t index = 0; index < count; ++index) instance.conventions.set(pairs[index].from, pairs[index].to);
        return Error::None;
    });
}
