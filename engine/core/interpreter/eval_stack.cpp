#include "engine/core/interpreter/eval_stack.h"

#include <new>

#include "engine/core/interpreter/call_frame.h"
#include "platform/memory/low_memory.h"
#include "platform/memory/poison.h"

namespace kx::interpreter {
namespace {

constexpr size_t kPageCount = platform::LowPagesFor(EvalStack::kCapacity);

// The growth rule.
constexpr size_t kInitialSize = 1024;
constexpr size_t kExpressionReserve = 256;
constexpr size_t kGrowthMargin = 512;
constexpr size_t kSizeLimit = 65'520;
/// The part of a CallFrame that counts as the callee's; the rest counts as pushed by the caller.
constexpr size_t kCalleeHeaderSize = 32;

}  // namespace

// The pages are not cleared, so only those that a script reaches are ever touched.
EvalStack::EvalStack() : base_{platform::AllocateLowPages(kPageCount)} {
    if (base_ == nullptr) throw std::bad_alloc{};
    platform::Unpoison(base_, kCapacity);
    limit_ = base_ + kInitialSize - kExpressionReserve;
}

EvalStack::~EvalStack() {
    platform::FreeLowPages(base_, kPageCount);
}

bool EvalStack::makeRoom(const std::byte* frame, size_t frameSize) {
    const auto frameEnd = static_cast<size_t>(frame - base_) + frameSize;
    size_t size = static_cast<size_t>(limit_ - base_) + kExpressionReserve;
    while (frameEnd > size - kExpressionReserve) {
        size += frameSize + kCalleeHeaderSize + kGrowthMargin;
        if (size >= kSizeLimit) return false;
    }
    limit_ = base_ + size - kExpressionReserve;
    return true;
}

}  // namespace kx::interpreter
