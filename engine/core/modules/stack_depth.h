// The depth of the evaluation stack as the verifier follows it: slots in the low half of a word and variants in the
// high one, so that an instruction's fixed effect is one subtraction and one addition. Each half is at most kMaxDepth,
// which leaves its top bit as the sign of that half alone: whatever the other half holds, taking more than a half has
// sets its sign, and so does growing past kMaxDepth.
#pragma once

#include <cstdint>

namespace kx::stack_depth {

using Depth = uint32_t;

inline constexpr Depth kMaxDepth = 0x7FFF;
inline constexpr Depth kSignBits = 0x80008000;

constexpr Depth Pack(unsigned slots, unsigned variants) {
    return slots | variants << 16;
}

/// Applies a fixed effect, `taken` and `given` packed like a depth with at most 255 in each half. False where the
/// stack holds too little of either, or would grow too deep in either: the caller must then look at the halves
/// themselves. A depth with a sign bit set is no depth, and never passes.
///
/// A half that goes below zero borrows from the one above, but only after its own sign has been set, and the sum is
/// tested as well as the difference, so no carry or borrow can hide one half's fault in the other.
[[gnu::always_inline]] constexpr bool ApplyFixed(Depth depth, Depth taken, Depth given, Depth& after) {
    const Depth rest = depth - taken;
    after = rest + given;
    return ((depth | rest | after) & kSignBits) == 0;
}

}  // namespace kx::stack_depth
