// How one step leads to the next, and how a handler reaches its operands.
//
// Every handler ends by calling the next step's handler. An optimising compiler makes that call a jump, so the
// registers stay in the processor and each handler has a branch of its own for the predictor to learn. Other builds
// return to the driver's loop after each step. The driver also gets control back whenever the budget runs out
// (ticks.h), so the machine stack stays bounded whatever the compiler does.
#pragma once

#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/step.h"
#include "platform/memory/far.h"
#include "platform/memory/poison.h"
#include "platform/memory/unaligned.h"

#define KX_INLINE [[gnu::always_inline]] inline

namespace kx::interpreter {

/// Leaves the registers in the thread for the driver's loop, which goes on with `next`.
KX_INLINE void Yield(const Step* next, std::byte* top, moxThread& thread) {
    thread.machine.registers.next = next;
    thread.machine.registers.top = top;
}

/// Goes on with `next`. A handler ends with `return Continue(...)`, and keeps whatever needs a local's address or a
/// destructor in a function of its own, which would otherwise keep the call from being a jump.
KX_INLINE void Continue(const Step* next, [[maybe_unused]] std::byte* frame, std::byte* top, moxThread& thread) {
#if defined(__OPTIMIZE__) && !defined(KX_ADDRESS_SANITIZER)
    return next->run(next, frame, top, thread);
#else
    return Yield(next, top, thread);
#endif
}

/// Notes the position before a handler calls something that may raise, or look at the thread.
KX_INLINE void Publish(const Step* step, std::byte* top, moxThread& thread) {
    thread.machine.registers.current = step;
    thread.machine.registers.next = step + 1;
    thread.machine.registers.top = top;
}

/// Raises the run-time error for `status` at `step`. It never returns, but does not say so: that way
/// `return Fail(...)` is a jump too, and the handler needs no stack frame.
[[gnu::cold]] void Fail(const Step* step, moxThread& thread, Error status);

/// Ends a published step that has called out: the driver's loop goes on from wherever the registers now say.
void YieldAfterCall(moxThread& thread);

/// Spends one unit of the budget; false when there was none left, and the handler must end with LookUpAt.
KX_INLINE bool Spend(moxThread& thread, int32_t units = 1) {
    return (thread.machine.budget -= units) >= 0;
}

/// Sees to the clock and whatever else is waiting, and yields to go on with `next`.
[[gnu::cold]] void LookUpAt(const Step* next, std::byte* top, moxThread& thread);

/// Takes a jump that may close a loop.
KX_INLINE void Loop(const Step* target, std::byte* frame, std::byte* top, moxThread& thread) {
    if (!Spend(thread)) [[unlikely]]
        return LookUpAt(target, top, thread);
    return Continue(target, frame, top, thread);
}

/// The handler of every Operation: `c` is the function, `a` and `b` are its operands.
void RunOperation(const Step* step, std::byte* frame, std::byte* top, moxThread& thread);

/// Where a handler finds an operand. The arithmetic comes in one form for each combination.
enum class Mode : uint8_t {
    Frame,      ///< At a Place in the frame itself, which saves reading the slot.
    Indirect,   ///< At any Place.
    Immediate,  ///< In the step.
};

KX_INLINE uint32_t AddressOf(Place place, const std::byte* frame) {
    return Load<uint32_t>(frame + place.slot) + place.offset;
}

/// The packed record at a place: a descriptor, a variant, an object slot.
template <class T>
KX_INLINE T& At(Place place, const std::byte* frame) {
    static_assert(alignof(T) == 1);
    return *PointerAt<T>(AddressOf(place, frame));
}

template <Mode mode>
KX_INLINE std::byte* Locate(const Field& field, std::byte* frame) {
    static_assert(mode != Mode::Immediate);
    if constexpr (mode == Mode::Frame) return frame + static_cast<int32_t>(field.place.offset);
    return PointerAt<std::byte>(AddressOf(field.place, frame));
}

template <class T, Mode mode>
KX_INLINE T Read(const Field& field, [[maybe_unused]] std::byte* frame) {
    if constexpr (mode == Mode::Immediate) {
        return Load<T>(&field.bits);
    } else {
        return Load<T>(Locate<mode>(field, frame));
    }
}

template <class T, Mode mode = Mode::Frame>
KX_INLINE void Write(const Field& field, std::byte* frame, T value) {
    Store<T>(Locate<mode>(field, frame), value);
}

/// The forms of a handler by the mode of its operand. `Form` has `template <Mode> static void run(...)`.
template <class Form>
Handler FormFor(Mode mode) {
    static constexpr Handler kForms[] = {Form::template run<Mode::Frame>, Form::template run<Mode::Indirect>,
                                         Form::template run<Mode::Immediate>};
    return kForms[static_cast<size_t>(mode)];
}

/// The same for two operands.
template <class Form>
Handler FormFor(Mode left, Mode right) {
    using enum Mode;
    static constexpr Handler kForms[][3] = {
        {Form::template run<Frame, Frame>, Form::template run<Frame, Indirect>, Form::template run<Frame, Immediate>},
        {Form::template run<Indirect, Frame>, Form::template run<Indirect, Indirect>,
         Form::template run<Indirect, Immediate>},
        {Form::template run<Immediate, Frame>, Form::template run<Immediate, Indirect>,
         Form::template run<Immediate, Immediate>},
    };
    return kForms[static_cast<size_t>(left)][static_cast<size_t>(right)];
}

}  // namespace kx::interpreter
