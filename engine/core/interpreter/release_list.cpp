/*
 * Lets go of what statements have left noted, each entry in the way its kind demands. The
 * innermost frame's entries are sought from the end of the list and cut off after their release.
 */
#include "engine/core/interpreter/release_list.h"

#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/prepared_procedure.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/interpreter/stack_variant.h"
#include "engine/core/values/object_references.h"
#include "engine/core/values/traversal.h"

namespace kx::interpreter {
namespace {

void DestroyDataValue(moxThread& thread, void* routine, void* value) {
    if (Load<uint32_t>(value) == 0) return;
    const RuntimeCall call{thread};
    CallDataTypeRoutine(routine, MOX_ADT_DESTROY | MOX_ADT_AUTOMATIC, value, 0);
    // With 0 stored, destroying the same value again would do nothing.
    Store<uint32_t>(value, 0);
}

}  // namespace

void ReleaseList::releaseEntry(moxThread& thread, const Entry& entry) {
    switch (entry.kind) {
        case Kind::Object: DecRefThunk(thread, entry.number, entry.value); break;
        case Kind::ScriptString: FreeScriptString(static_cast<char*>(entry.value)); break;
        case Kind::StringCell:
            // The string goes first, because its address is read from the cell.
            FreeScriptString(static_cast<StringCell*>(entry.value)->string);
            FreeBlock(entry.value);
            break;
        case Kind::Variant: _MOXVARIANTCLEAR(thread, *static_cast<Variant*>(entry.value)); break;
        case Kind::DataType:
            // The number is an index into the imports of the module whose procedure the frame
            // runs.
            DestroyDataValue(thread, entry.frame->procedure->module.importAddresses[entry.number], entry.value);
            break;
    }
}

void ReleaseList::release(moxThread& thread, CallFrame& frame) {
    // With entries of frames A, A, B, B, releasing B stops at 2 and leaves A's alone.
    size_t first = entries_.size();
    while (first > 0 && entries_[first - 1].frame == &frame) --first;

    for (size_t index = first; index < entries_.size(); ++index) releaseEntry(thread, entries_[index]);
    entries_.resize(first);
    frame.set(CallFrame::kHasTemporaries, false);
}

}  // namespace kx::interpreter
