// What a statement has come to own along the way and must let go of before the next statement of its frame:
// the reference of a New, a string that a late-bound call returned, a Variant temporary. One list serves all the
// frames of a thread, the innermost frame's entries last.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/interpreter/call_frame.h"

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

    void add(CallFrame& frame, Kind kind, void* value, uint16_t number = 0) {
        entries_.push_back({&frame, value, number, kind});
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

    std::vector<Entry> entries_;
};

}  // namespace kx::interpreter
