// The prepared form of p-code. A procedure is translated at its first call into an array of steps, each naming the
// function that carries it out and holding its operands decoded and resolved. A step usually stands for several
// instructions: `a = b + 1` is one step that reads b, adds and writes a without touching the evaluation stack.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx {
class moxThread;
struct PreparedProcedure;
}  // namespace kx

namespace kx::interpreter {

struct Step;

/// Carries out `step` and goes on to the next one (dispatch.h). The registers travel as arguments: `frame` is the
/// frame pointer, `top` the first free byte of the evaluation stack.
using Handler = void (*)(const Step* step, std::byte* frame, std::byte* top, moxThread& thread);

/// The operands of one p-code instruction, in the order of opcodes.def; see Translator::resolve.
using Operands = std::array<int32_t, 4>;

/// An instruction that is not worth a handler of its own. It finds the registers in the thread, works on the
/// evaluation stack and may raise; it jumps by changing Registers::next.
using Operation = void (*)(moxThread& thread, const Operands& operands);

/// Somewhere in script storage: `offset` bytes past the address held in the frame at `slot`. The frame's header has
/// slots for the frame itself, the module's data and zero, so this one form reaches every kind of variable.
struct Place {
    int32_t slot;
    uint32_t offset;

    friend bool operator==(const Place&, const Place&) = default;
};

/// One operand of a step. The handler knows which member is meant.
union Field {
    uint64_t bits = 0;  ///< an immediate value
    Place place;
    std::array<int32_t, 2> numbers;
    const Step* target;
    PreparedProcedure* procedure;
    Operation operation;
    void (*thunk)(moxThread&, std::byte*);
    const void* pointer;
};

struct Step {
    Handler run = nullptr;
    Field a, b, c;
};

/// The registers as they are kept between handlers, for operations, the driver and the debugger.
struct Registers {
    const Step* current = nullptr;  ///< the step that last called out or failed
    const Step* next = nullptr;     ///< where the run goes on; null when it is over
    std::byte* frame = nullptr;     ///< always up to date; null when no procedure is active
    std::byte* top = nullptr;
};

}  // namespace kx::interpreter
