// What a statement has come to own along the way and must let go of before the next statement of its frame:
// the reference of a New, a string that a late-bound call returned, a Variant temporary. One list serves all the
// frames of a thread, the innermost frame's entries last.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/interpreter/call_frame.h"

namespace kx {
class moxThread;
}

namespace kx::interpreter {

class ReleaseList {
public:
    enum class Kind : uint8_t {
        Object,        ///< One reference on an object; `number` is its class.
        ScriptString,  ///< Freed.
        StringCell,    ///< A StringCell and the script string in it.
        Variant,       ///< A variant in script storage, which is cleared.
        DataType,      ///< The address of a registered data type's value; `number` is the import that destroys it.
    };

    /// Takes `value` over until the frame's next statement. Without the room to note it, the value is let go of at
    /// once and the lack of memory goes on up, ending the statement that made it: so nothing handed over is lost.
    void add(moxThread& thread, CallFrame& frame, Kind kind, void* value, uint16_t number = 0) {
        const Entry entry{&frame, value, number, kind};
        try {
            entries_.push_back(entry);
        } catch (...) {
            releaseEntry(thread, entry);
            throw;
        }
        frame.set(CallFrame::kHasTemporaries);
    }

    /// Releases the entries of the innermost frame, oldest first. Errors that this causes are left pending.
    void release(moxThread& thread, CallFrame& frame);

private:
    struct Entry {
        CallFrame* frame;
        void* value;
        uint16_t number;
        Kind kind;
    };

    static void releaseEntry(moxThread& thread, const Entry& entry);

    std::vector<Entry> entries_;
};

}  // namespace kx::interpreter
