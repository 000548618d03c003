// A thread's evaluation stack. It lies in low memory and never moves. Its nominal size still grows step by step,
// because that decides how deep a script may recurse before error 28.
#pragma once

#include <cstddef>

namespace kx::interpreter {

inline constexpr size_t kSlotSize = 4;

/// What a value of `size` bytes takes on the stack.
constexpr size_t SlotSizeFor(size_t size) {
    return (size + kSlotSize - 1) / kSlotSize * kSlotSize;
}

class EvalStack {
public:
    /// Frames end before the first half does. The rest is room for the innermost frame's expressions.
    static constexpr size_t kCapacity = 128 * 1024;
    /// What a procedure's expressions may use without a check of their own.
    static constexpr size_t kSlack = kCapacity / 2;

    /// Throws std::bad_alloc.
    EvalStack();
    EvalStack(const EvalStack&) = delete;
    EvalStack& operator=(const EvalStack&) = delete;
    ~EvalStack();

    std::byte* begin() const { return base_; }
    std::byte* end() const { return base_ + kCapacity; }

    /// A frame that ends here or below fits without growth.
    std::byte* limit() const { return limit_; }

    /// Makes room for a frame of `frameSize` bytes of locals at `frame`; false when the stack can grow no further.
    bool makeRoom(const std::byte* frame, size_t frameSize);

private:
    std::byte* base_;
    std::byte* limit_;
};

}  // namespace kx::interpreter
