// Turns the p-code of one procedure into steps.
//
// The translator keeps the top of the evaluation stack to itself. Pushing a constant, a variable or an address only
// notes where the value is; an operator takes such notes as its operands and leaves its result in scratch space above
// the frame's expressions; a store then redirects that result to its variable. The real stack is used only where it
// has to be: for calls, for Operations, and across jumps. There `flush` pushes whatever is still noted.
//
// What each opcode becomes is in opcodes/, by subject.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/core/interpreter/dispatch.h"
#include "engine/core/interpreter/prepared_procedure.h"
#include "engine/core/modules/instruction.h"
#include "engine/core/symbols/builtin_ids.h"

namespace kx::interpreter {

constexpr Place InFrame(int32_t offset) {
    return {kSelfSlot, static_cast<uint32_t>(offset)};
}

inline Place AtAddress(const void* address) {
    return {kZeroSlot, SlotOf(address)};
}

inline Field FieldOf(Place place) {
    return {.place = place};
}

inline Field FieldOf(int32_t first, int32_t second = 0) {
    return {.numbers = {first, second}};
}

/// Something that p-code has pushed and that is not on the real stack.
/// The most values that one step pushes.
inline constexpr size_t kSlotsPerPush = 3;

struct Value {
    enum class Source : uint8_t {
        Immediate,
        Memory,   ///< What is at a place.
        Address,  ///< The address of a place.
    };
    static constexpr size_t kVariantSize = 16;

    Source source = Source::Immediate;
    size_t size = kSlotSize;  ///< 2, 4, 8, or kVariantSize for a variant, which is always in memory.
    Field field;
    bool isPrivate = false;  ///< In memory that no store and no call can change.
    /// A Variant that holds no object, or the address of one: what reads it asks no object for its value. Only what
    /// makes a Variant of a number or a text, and what a Variant operator or a builtin that gives no object makes,
    /// is so; a variable, a parameter, a property and a call of a script may hold anything.
    bool holdsNoObject = false;

    static Value Immediate(int64_t bits, size_t size = kSlotSize) {
        return {Source::Immediate, size, {.bits = static_cast<uint64_t>(bits)}};
    }
    static Value Variable(Place place, size_t size) { return {Source::Memory, size, FieldOf(place)}; }
    static Value Private(Place place, size_t size) { return {Source::Memory, size, FieldOf(place), true}; }
    static Value AddressOf(Place place) { return {Source::Address, kSlotSize, FieldOf(place)}; }

    /// How a handler reads it; not for an address.
    Mode mode() const {
        if (source == Source::Immediate) return Mode::Immediate;
        return field.place.slot == kSelfSlot ? Mode::Frame : Mode::Indirect;
    }
};

/// A conditional jump, as the step that tests the condition is to make it.
struct Branch {
    bool when;
    uint16_t target;
};

class Translator {
public:
    explicit Translator(PreparedProcedure& prepared) : procedure{prepared}, module{prepared.module} {}

    /// Fills in the procedure's steps, origins and statements.
    void run();

    // The instruction being translated. An opcode with a byte form is seen in its word form.

    const Instruction& instruction() const { return code_[position_].instruction; }
    int32_t operand(size_t index) const { return instruction().operands[index]; }
    /// The place that an operand names, with the member offset that may follow it.
    Place placeOf(size_t index) const;
    /// Its operands as Operations get them: a class is the instance's number, a temporary is a frame offset.
    Operands resolve() const;
    /// Whether the next instruction is `op` and can only be reached from this one.
    bool nextIs(Op op, size_t distance = 1) const;
    /// Moves on to that instruction, which is to be translated with this one.
    void advance() { ++position_; }

    // The noted values.

    void push(const Value& value) { values_.push_back(value); }
    /// The top value as a number of that size: an immediate, or in memory.
    Value take(size_t size);
    /// The place that the top value points to.
    Place takeAddress();
    /// Where the top value, a variant, can be read.
    Value takeVariant();
    /// The top value if it is noted.
    const Value* peek() const { return values_.empty() ? nullptr : &values_.back(); }
    /// Whether the top value, noted or pushed, is a Variant, or the address of one, that holds no object. One that is
    /// pushed takes `size` bytes, as it is noted.
    bool topHoldsNoObject(size_t size) const;
    /// The value just noted holds no object, or leads to a Variant that holds none.
    void notesNoObject() { values_.back().holdsNoObject = true; }
    /// The same number in the frame, where it is put if need be.
    Value inFrame(const Value& value);
    /// Pushes all the noted values for real.
    void flush();

    // Steps.

    void emit(Handler handler, Field a = {}, Field b = {}, Field c = {});
    /// Emits a step that writes `size` bytes to the place in the frame that `c` names, and notes that result.
    /// `assigning`, if there is one, does the same to a variable at any place.
    void produce(size_t size, Handler handler, Field a = {}, Field b = {}, Handler assigning = nullptr);
    /// Emits a step that assigns to a String or Variant temporary in `c`; a store may give it a variable instead.
    void assignTemporary(Place temporary, size_t size, Handler handler, Field a = {}, Field b = {});
    /// Room for one value, until the noted values run out.
    Place scratch();

    /// Writes a number.
    void store(const Value& value, Place destination);
    /// Prepares for a step that writes a variable: what has only been noted must be read before that can change it.
    void beforeStore();
    /// The same for a copy from `source` to `destination`. If the last step has just made that value, it is given the
    /// destination instead and the answer is true.
    bool redirect(Place source, size_t size, Place destination);
    /// The same for a copy into the temporary of a by-reference argument. Until that argument is pushed nothing else
    /// reads or points into the temporary, so only a value read through a pointer, which could lead anywhere, need be
    /// read first; a variable's value may go on waiting.
    bool redirectToArgument(Place source, size_t size, Place temporary);

    /// The step just emitted runs no script code and neither frees nor writes text.
    void keepsText();
    /// The step just emitted frees the text of the descriptor at `descriptor`, or gives it a new text, and writes no
    /// other.
    void freesText(Place descriptor);
    /// The same for a step that makes the new text itself, so that it is not the free that precedes a call's result.
    void remakesText(Place descriptor);
    /// The step just emitted calls a builtin that reads only numbers, Strings and Variants that hold no object, and
    /// takes `bytes` off the stack. With `writesText`, it gives its String result a new text.
    void callsTextKeeper(size_t bytes, bool writesText);
    /// The step just emitted calls a builtin whose Variant result holds no object, and leaves the address of that
    /// result on top of the stack.
    void givesNoObject() { last_.resultWithoutObject = procedure.steps.size() - 1; }
    /// The step just emitted gave the Variant at `place` a value that holds no object.
    void wroteNoObject(Place place) { objectFreeWrites_.emplace_back(procedure.steps.size() - 1, place); }
    /// Whether the Variant at `place` holds no object: since the code was last reached only from before, a step gave
    /// it such a value, and only steps that keep text, free a descriptor or move the stack have run after it.
    bool stillHoldsNoObject(Place place) const;
    /// Whether the Variants whose addresses lie in the slots of `variantSlots` (as BuiltinReach has them), in an
    /// argument area that ends `unpushed` bytes above the top of the stack, are noted and hold no object, or are the
    /// Variant result that a builtin which gives no object has just left on top of the stack.
    bool variantsHoldNoObject(uint32_t variantSlots, size_t unpushed) const;
    /// The reader about to be emitted takes lent text: the String conversions that make its operands, the top
    /// `operandBytes` of the stack whether noted or pushed (a Variant by value counting as kVariantSize), look at their
    /// Strings instead of copying them.
    void lendText(size_t operandBytes);

    /// Flushes, and emits an Operation on the resolved operands.
    void operation(Operation function) { operation(function, resolve()); }
    void operation(Operation function, const Operands& operands);
    /// The statement may enter something in the pending-release list, so the next one must look there.
    void defersRelease() { releasePending_ = true; }

    // Jumps.

    /// Flushes, and emits a step whose `c` leads to that code offset. The handler sees to the budget.
    void emitJump(Handler handler, Field a, Field b, uint16_t target);
    void jump(uint16_t target);
    /// The conditional jump that is being translated.
    Branch branch() const;
    /// Moves on to the next instruction if it is a conditional jump.
    std::optional<Branch> takeBranch();
    /// Flushes, and emits a step that goes to `c` if its condition equals `branch.when`.
    void emitBranch(Handler handler, Field a, Field b, Branch branch);

    /// A block of low memory that lives as long as the steps.
    void* constant(size_t size);

    PreparedProcedure& procedure;
    ModuleRecord& module;

private:
    /// redirect, once what waits has been read where a store could change it. A variable, unlike a temporary, may
    /// hold an object, which is released when the step assigns it.
    bool redirectWaiting(Place source, size_t size, Place destination, bool toVariable);
    static constexpr size_t kScratchSlots = 64;

    struct Entry {
        Instruction instruction;
        bool isLabel = false;
        bool callFollows = false;  ///< It or a later instruction of its statement may run other script code.
        // What the first jump forward to it brings along.
        bool releasePending = false;
        std::optional<uint16_t> statement{};
    };

    struct Result {
        size_t step;
        Place place;
        size_t size;
        Handler assigning;
    };

    void decode();
    Entry* entryAt(uint16_t offset);
    void beginLabel(const Entry& entry);
    void beginStatement();
    void endEmptyStatement();
    void translateInstruction();
    bool isBackward(uint16_t target) const { return target <= instruction().offset; }

    Value takeFromStack(size_t size);
    Value takeResult();
    bool survivesStores(const Value& value) const;
    /// Whether the value that lies `depth` bytes below the top of the stack and takes `size` bytes of it is one that
    /// was noted to hold no object, or the address of the Variant that a builtin which gives no object left there.
    bool pushedHoldsNoObject(size_t depth, size_t size) const;

    std::vector<Entry> code_;
    size_t position_ = 0;
    uint16_t offset_ = 0;     ///< The origin of the steps being emitted.
    uint16_t statement_ = 0;  ///< Their statement.
    bool releasePending_ = false;
    bool fallsThrough_ = true;
    std::vector<std::pair<size_t, uint16_t>> jumps_;  ///< A step, and the code offset that its `c` leads to.

    std::vector<Value> values_;
    std::vector<size_t> keepsText_;  ///< steps, by index, in ascending order
    /// Conversions of Strings to Variants, by index, in ascending order, that a store has given a variable to assign,
    /// whose old value they release.
    std::vector<size_t> assignsVariables_;
    struct FreedText {
        Place descriptor;
        bool remade = false;  ///< by the step itself
    };
    std::vector<std::pair<size_t, FreedText>> freesText_;  ///< steps, by index, in ascending order, and what they free

    /// How a step that keeps text moves the stack, which tells where the values that it pushed went.
    struct StackMove {
        enum class Kind : uint8_t { Push, Pop, Call } kind;
        size_t bytes = 0;
        std::array<Value, kSlotsPerPush> pushed{};  ///< for a push, in the order pushed
        size_t count = 0;                           ///< of those
        bool writesText = false;                    ///< for a call
    };
    std::vector<std::pair<size_t, StackMove>> stackMoves_;    ///< steps, by index, in ascending order
    std::vector<std::pair<size_t, Place>> objectFreeWrites_;  ///< steps, by index, in ascending order, and the Variant
    int32_t scratchOffset_ = 0;
    size_t scratchUsed_ = 0;
    /// What is known of the values that the last step emitted left, which the next step may build on. Code that is
    /// reached in other ways too, at a label or a statement, forgets all of it at once.
    struct LastStep {
        /// The first step that can only be reached from the one before it, or that begins the procedure.
        size_t since = 0;
        std::optional<Result> result;
        /// The step after which the top of the stack is the address of a Variant that holds no object.
        std::optional<size_t> resultWithoutObject;
    } last_;
};

/// Whether the builtin waits for messages, which may run script code while it waits.
bool WaitsForMessages(BuiltinId builtin);

// The subjects. Each translates the current instruction if it is one of its own.
bool TranslateStorage(Translator& translator, Op op);
bool TranslateNumbers(Translator& translator, Op op);
bool TranslateConversions(Translator& translator, Op op);
bool TranslateStrings(Translator& translator, Op op);
bool TranslateVariants(Translator& translator, Op op);
bool TranslateJumps(Translator& translator, Op op);
bool TranslateCalls(Translator& translator, Op op);
bool TranslateNativeCalls(Translator& translator, Op op);
bool TranslateArrays(Translator& translator, Op op);
bool TranslateRecords(Translator& translator, Op op);
bool TranslateObjects(Translator& translator, Op op);
bool TranslateLateBinding(Translator& translator, Op op);
bool TranslateErrorHandling(Translator& translator, Op op);

}  // namespace kx::interpreter
