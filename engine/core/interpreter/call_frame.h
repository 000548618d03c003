// The record of an active procedure. On the evaluation stack, from low to high addresses:
//
//     [result] [last argument] ... [first argument] [CallFrame] [locals] [release area] [descriptors] [expressions]
//                                                               ^ frame pointer                       ^ stack base
//
// Compiled code counts on the 48 bytes of the record, since it addresses its first argument at -52.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/interpreter/step.h"
#include "platform/memory/far.h"

namespace kx::interpreter {

#pragma pack(push, 4)
struct CallFrame {
    enum class OnError : uint8_t { None, ResumeNext, GoTo };

    // Bits of `flags`. A frame with none of them is dropped without any further work.
    static constexpr uint8_t kInHandler = 1;         ///< its On Error handler is running
    static constexpr uint8_t kEnteredModule = 2;     ///< called from outside its module, on which it holds a lock
    static constexpr uint8_t kHasAttachments = 4;    ///< the thread keeps statement states or a command line for it
    static constexpr uint8_t kHasTemporaries = 8;    ///< it has entered something in the pending-release list
    static constexpr uint8_t kErrorInPrologue = 16;  ///< the error it handles came before its statement began

    const Step* returnTo;  ///< the step after the call; null in the outermost frame
    PreparedProcedure* procedure;
    uint32_t self;        ///< the frame pointer, for Place
    uint32_t caller;      ///< the caller's frame pointer; 0 in the outermost frame
    uint32_t object;      ///< "Me" in an object module
    uint32_t moduleData;  ///< the module's variables; in an object module, those of `object`
    uint32_t zero;        ///< for a Place at a fixed address
    uint8_t flags;
    OnError onError;
    uint16_t handlerOffset;   ///< the code offset of the label of On Error GoTo
    uint32_t errorStatement;  ///< the number of the statement that Resume refers to
    uint32_t spare;

    static CallFrame& Of(std::byte* framePointer) { return reinterpret_cast<CallFrame*>(framePointer)[-1]; }

    /// The frame pointer: locals are at their offsets from here.
    std::byte* locals() { return reinterpret_cast<std::byte*>(this + 1); }

    /// Null for the outermost frame.
    CallFrame* callerFrame() const { return caller != 0 ? &Of(PointerAt<std::byte>(caller)) : nullptr; }

    bool has(uint8_t flag) const { return (flags & flag) != 0; }
    void set(uint8_t flag, bool on = true) { flags = static_cast<uint8_t>(on ? flags | flag : flags & ~flag); }
};
#pragma pack(pop)

static_assert(sizeof(CallFrame) == 48);

inline constexpr int32_t kFrameHeaderSize = sizeof(CallFrame);

// The header's slots that a Place can be based on.
inline constexpr int32_t kSelfSlot = int32_t{offsetof(CallFrame, self)} - kFrameHeaderSize;
inline constexpr int32_t kObjectSlot = int32_t{offsetof(CallFrame, object)} - kFrameHeaderSize;
inline constexpr int32_t kModuleDataSlot = int32_t{offsetof(CallFrame, moduleData)} - kFrameHeaderSize;
inline constexpr int32_t kZeroSlot = int32_t{offsetof(CallFrame, zero)} - kFrameHeaderSize;

}  // namespace kx::interpreter
