// How the interpreter calls a builtin, and what a builtin may keep between the calls of one statement.
//
// The caller pushes the result slot, then the arguments from the last to the first, then a slot for the context:
//
//     [result slot] [last argument] ... [first argument] [context]   <- areaEnd
//                   |<----------- BuiltinEntry::frameBytes ------>|
//
// An argument takes 4 bytes, a Double or Currency 8; an Integer is the low word of its slot, and a reference is an
// address in low memory. Slots are aligned to 4 bytes only. The context's slot holds nothing of use.
// The result slot is the value itself for a number (4 or 8 bytes), and for a String or Variant the 4-byte address
// of the caller's temporary, which is empty and owns whatever is put in it. A statement has no result slot.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

class moxThread;

/// Unpacks the arguments below `areaEnd`, runs the builtin and fills the result slot; the interpreter drops the
/// arguments. It fails by raising on the thread. If it asks for suspension (moxThread::suspension), it must leave
/// the arguments and the result slot alone: it is called again with the same ones when the thread resumes.
using BuiltinThunk = void (*)(moxThread& thread, std::byte* areaEnd);

/// What a call of a builtin can do to the texts and objects around it, so that the translator knows what the call
/// leaves where it stands.
struct BuiltinReach {
    /// It reads nothing but numbers, Strings and its Variant arguments, writes nothing but its result, and runs no
    /// code of a script or host, as long as none of those Variants holds an object, which would be asked for its value.
    bool keepsText = false;
    /// Which slots of the argument area hold the address of a Variant argument: bit n for the slot that ends n slots
    /// below the end of the area (bit 1 is the first argument's, below the context).
    uint32_t variantSlots = 0;
    /// It has a Variant result, and that holds a number, a date, a String or Null, never an object.
    bool givesNoObject = false;
};

/// What a statement made of several builtin calls keeps between them: the line of a Print, the text of an Input.
/// It belongs to the frame, so a procedure called in the middle of the statement has its own.
class StatementState {
public:
    virtual ~StatementState() = default;

    /// The statement will not reach its end: an error was handled in its frame, or the frame is going.
    /// The state has been taken from the frame and is destroyed right afterwards.
    virtual void abandon(moxThread& thread) noexcept = 0;
};

/// A frame has one StatementState of each kind; see moxThread::statementState.
enum class StatementKind { Output, Input };

}  // namespace kx
