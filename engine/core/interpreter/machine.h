// The interpreter's share of a script thread: registers, stack, and what its frames have left to clean up.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/interpreter/builtin_call.h"
#include "engine/core/interpreter/call_frame.h"
#include "engine/core/interpreter/eval_stack.h"
#include "engine/core/interpreter/release_list.h"
#include "engine/core/interpreter/step.h"
#include "engine/core/interpreter/text_crossing.h"
#include "engine/core/values/errors.h"
#include "platform/memory/far.h"
#include "platform/memory/unaligned.h"

namespace kx {
struct ModuleRecord;
}

namespace kx::interpreter {

/// What only a few frames have, and so is kept beside the stack.
struct FrameAttachments {
    std::array<std::unique_ptr<StatementState>, 2> statements;  ///< By StatementKind.
    /// In the MAIN of a script that was run by naming it: the caller's command line.
    std::optional<std::string> callerCommandLine;
    /// In a procedure of a module of another encoding than its caller's: the text that crossed on the way in.
    std::optional<TextCrossing> crossing;
};

struct Machine {
    Registers registers;

    /// Loops and calls count this down, and the interpreter looks up from its work when it runs out (ticks.h).
    int32_t budget = 0;
    /// The procedures of all its frames have been made to stop at every statement.
    bool tracing = false;

    EvalStack stack;
    ReleaseList releases;
    std::list<FrameAttachments> attachments;  ///< Innermost frame last.

    /// Why the run left the interpreter, once Registers::next is null.
    Error outcome = Error::None;
    /// The run left inside the call at Registers::current, not between statements.
    bool suspendedInCall = false;
    /// The run is to be suspended before its next statement.
    bool suspendsAtStatement = false;
    /// The error being raised comes before its statement has begun.
    bool inPrologue = false;
    /// The statement that begins at this step was reported before the run stopped, and is not reported again.
    const Step* alreadyReported = nullptr;

    /// The class whose member is being called; 0 otherwise.
    uint16_t dynamicClass = 0;
    /// The object module whose variables are being fetched from an object; null otherwise.
    const ModuleRecord* enteringModule = nullptr;

    bool hasFrame() const { return registers.frame != nullptr; }
    /// The innermost frame.
    CallFrame& frame() const { return CallFrame::Of(registers.frame); }
    /// The innermost frame's module.
    ModuleRecord& module() const;
    /// The innermost frame's attachments, made if it has none.
    FrameAttachments& frameAttachments();

    // For operations. Slots are multiples of 4 bytes: an Integer is pushed as an int32_t and may be popped as either.

    template <class T>
    void push(T value) {
        static_assert(sizeof(T) % kSlotSize == 0);
        Store<T>(registers.top, value);
        registers.top += sizeof(T);
    }
    template <class T>
    T pop() {
        registers.top -= SlotSizeFor(sizeof(T));
        return Load<T>(registers.top);
    }
    void pushAddress(const void* address) { push(SlotOf(address)); }
    template <class T = std::byte>
    T* popAddress() {
        return PointerAt<T>(pop<uint32_t>());
    }
    uint32_t topSlot() const { return Load<uint32_t>(registers.top - kSlotSize); }

    /// The innermost frame's variable at that offset.
    template <class T>
    T& local(int32_t offset) const {
        return *reinterpret_cast<T*>(registers.frame + offset);
    }
};

}  // namespace kx::interpreter
