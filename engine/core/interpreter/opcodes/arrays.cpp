// The addresses of array elements, ReDim and Erase.
#include "engine/core/interpreter/redim.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/values/array_block.h"

namespace kx::interpreter {
namespace {

/// An array's block if it has that many dimensions.
KX_INLINE ArrayBlock* BlockOf(const Step* step, std::byte* frame, size_t dimensions) {
    // An array without dimensions has no block. That case and a wrong number of subscripts both
    // come out as null, which the handlers report as SubscriptOutOfRange.
    ArrayBlock* const block = At<ArrayDescr>(step->a.place, frame).block.get();
    return block != nullptr && block->dimensionCount == dimensions ? block : nullptr;
}

KX_INLINE bool Contains(ArrayBounds bounds, int32_t subscript) {
    return subscript >= bounds.lower && subscript <= bounds.upper;
}

KX_INLINE uint32_t ElementAddress(ArrayBlock* block, size_t dimensions, int32_t index) {
    // The elements follow the block's head and one ArrayBounds for each dimension. The index
    // counts elements from zero, with the lower bounds already taken off.
    const auto headSize = static_cast<uint32_t>(sizeof(ArrayBlock) + dimensions * sizeof(ArrayBounds));
    return SlotOf(block) + headSize + static_cast<uint32_t>(index) * block->elementSize;
}

/// `c` = the address of element `b` of array `a`.
struct IndexVector {
    template <Mode mode>
    static void run(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
        ArrayBlock* const block = BlockOf(step, frame, 1);
        // Only the subscript's operand varies with the mode; the array is always named by its
        // place.
        const int32_t subscript = Read<int16_t, mode>(step->b, frame);
        if (block == nullptr || !Contains(block->bounds()[0], subscript)) [[unlikely]] {
            return Fail(step, thread, Error::SubscriptOutOfRange);
        }
        // With bounds 5 To 9, subscript 7 gives index 2, two elements past the first.
        Write(step->c, frame, ElementAddress(block, 1, subscript - block->bounds()[0].lower));
        return Continue(step + 1, frame, top, thread);
    }
};

/// The same with two subscripts, whose offsets in the frame are in `b`.
void IndexMatrix(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    ArrayBlock* const block = BlockOf(step, frame, 2);
    const int32_t row = Load<int16_t>(frame + step->b.numbers[0]);
    const int32_t column = Load<int16_t>(frame + step->b.numbers[1]);
    if (block == nullptr || !Contains(block->bounds()[0], row) || !Contains(block->bounds()[1], column)) [[unlikely]] {
        return Fail(step, thread, Error::SubscriptOutOfRange);
    }
    const ArrayBounds rows = block->bounds()[0];
    // The first subscript varies fastest. With bounds (1 To 3, 0 To 4), element (2, 1) has index
    // (1 - 0) * 3 + (2 - 1) = 4.
    const int32_t index = (column - block->bounds()[1].lower) * rows.extent() + (row - rows.lower);
    Write(step->c, frame, ElementAddress(block, 2, index));
    return Continue(step + 1, frame, top, thread);
}

// Zero can stand for an unknown count because IndexArray refuses a block of zero dimensions in any
// case.
constexpr int32_t kAnyDimensions = 0;
constexpr int32_t kNotSaved = -1;

/// The operands are the number of subscripts, and the frame offset at which to keep the element's index.
void IndexArray(moxThread& thread, const Operands& operands) {
    Machine& machine = thread.machine;
    ArrayBlock* const block = machine.popAddress<ArrayDescr>()->block.get();
    const int32_t dimensions = block != nullptr ? block->dimensionCount : 0;
    // Checked before any subscript is popped, because the block's dimension count decides how many
    // there are. Past this point the block is not null.
    if (dimensions == 0 || (operands[0] != kAnyDimensions && operands[0] != dimensions)) {
        thread.raise(Error::SubscriptOutOfRange);
    }
    int32_t index = 0;
    // The last subscript is on top of the stack, so the bounds are walked backwards. This gives
    // the same element order as IndexMatrix: with bounds (0 To 3, 0 To 4, 0 To 5), element (1, 2,
    // 3) goes 3, then 3 * 5 + 2 = 17, then 17 * 4 + 1 = 69.
    for (auto bounds = block->bounds().rbegin(); bounds != block->bounds().rend(); ++bounds) {
        const int32_t subscript = machine.pop<int16_t>();
        if (!Contains(*bounds, subscript)) thread.raise(Error::SubscriptOutOfRange);
        index = index * bounds->extent() + (subscript - bounds->lower);
    }
    // The index is kept as a 16-bit word, and only once every subscript has passed; the address
    // below is made from the full index.
    if (operands[1] != kNotSaved) Store<uint16_t>(machine.registers.frame + operands[1], static_cast<uint16_t>(index));
    machine.pushAddress(block->element(static_cast<size_t>(index)));
}

/// The declared type of the array variable at a place; an array inside a record is not found.
std::optional<TypeHandle> DeclaredArrayAt(const Translator& translator, Place place) {
    const ModuleRecord& module = translator.module;
    const auto find = [&](const VariableTable& table, size_t areaOffset, bool automatic) -> std::optional<TypeHandle> {
        for (const VarEntry& variable : table.entries) {
            // An offset has meaning only within its own area, so a variable whose automatic flag
            // does not fit the area searched is passed over, even if its offset would match.
            const bool isCandidate = variable.type.isArray() && variable.has(storage_flag::kAutomatic) == automatic;
            if (isCandidate && areaOffset + variable.offset == place.offset) {
                return variable.type;
            }
        }
        return std::nullopt;
    };
    if (place.slot == kSelfSlot) {
        return find(translator.procedure.entry().locals, translator.procedure.descriptorOffset, true);
    }
    if (place.slot == kModuleDataSlot) return find(module.variables, module.descriptorAreaOffset(), false);
    // Globals are found by the address they are bound to; the entries of globals and boundGlobals
    // correspond by index.
    for (size_t index = 0; index < module.globals.size(); ++index) {
        const TypeHandle type = module.globals[index].type;
        if (type.isArray() && AtAddress(module.boundGlobals[index].address) == place) return type;
    }
    return std::nullopt;
}

/// ARRAY_INDEX does not say how many subscripts it takes, but the array's declaration does.
int32_t DeclaredDimensions(const Translator& translator) {
    // The address is only looked at and stays for TranslateIndex to take. Unless it is already
    // known during translation, the count is left to be found at run time.
    const Value* const array = translator.peek();
    if (array == nullptr || array->source != Value::Source::Address) return kAnyDimensions;
    const auto type = DeclaredArrayAt(translator, array->field.place);
    const auto& types = translator.module.types;
    // A declaration without bounds has size 0, which is kAnyDimensions, so such an array also
    // takes its count from its block.
    return type && type->number < types.size() ? static_cast<int32_t>(types[type->number].bounds.size())
                                               : kAnyDimensions;
}

void TranslateIndex(Translator& translator, int32_t dimensions) {
    // Other counts, the unknown one included, leave the subscripts on the stack for IndexArray,
    // which checks them against the block.
    if (dimensions != 1 && dimensions != 2) return translator.operation(IndexArray, {dimensions, kNotSaved});
    // Operands are taken in the reverse of the order in which they were pushed: the array's
    // address, the last subscript, then the first.
    const Field array = FieldOf(translator.takeAddress());
    const Value last = translator.take(sizeof(int16_t));
    if (dimensions == 1) return translator.produce(kSlotSize, FormFor<IndexVector>(last.mode()), array, last.field);

    // IndexMatrix has one operand for both subscripts, so each must lie in the frame, where an
    // offset is enough to find it.
    const auto offsetOf = [&](const Value& subscript) {
        return static_cast<int32_t>(translator.inFrame(subscript).field.place.offset);
    };
    const int32_t row = offsetOf(translator.take(sizeof(int16_t)));
    translator.produce(kSlotSize, IndexMatrix, array, FieldOf(row, offsetOf(last)));
}

template <bool preserves>
void Redim(moxThread& thread, const Operands& operands) {
    Machine& machine = thread.machine;
    const auto count = static_cast<size_t>(operands[0]);
    // This must come before the loop, which fills an array of kMaxArrayDimensions. A negative
    // operand turns into a huge count and is caught here too.
    if (count > kMaxArrayDimensions) thread.raise(Error::SubscriptOutOfRange);
    ArrayDescr& array = *machine.popAddress<ArrayDescr>();
    std::array<ArrayBounds, kMaxArrayDimensions> bounds;
    // Bounds were pushed lower before upper, first dimension first. For (1 To 3, 0 To 4) the pops
    // give 4, 0, 3, 1, and filling from the end puts the dimensions back in declared order.
    for (size_t dimension = count; dimension-- > 0;) {
        bounds[dimension].upper = machine.pop<int16_t>();
        bounds[dimension].lower = machine.pop<int16_t>();
    }
    thread.check(RedimArray(thread, array, {bounds.data(), count}, preserves));
}

void Erase(moxThread& thread, const Operands&) {
    thread.check(EraseArray(thread, *thread.machine.popAddress<ArrayDescr>()));
}

}  // namespace

bool TranslateArrays(Translator& translator, Op op) {
    switch (op) {
        using enum Op;
        case ARRAY_INDEX: TranslateIndex(translator, DeclaredDimensions(translator)); break;
        case DYNARRAY_INDEX: TranslateIndex(translator, translator.operand(0)); break;
        // The forms that save the index always go to IndexArray, as the one- and two-subscript
        // handlers do not keep it. This one carries only the frame offset, so the count is
        // supplied here; the next has both operands in the order IndexArray expects.
        case ARRAY_INDEX_SAVE_W: translator.operation(IndexArray, {kAnyDimensions, translator.operand(0)}); break;
        case DYNARRAY_INDEX_SAVE_W: translator.operation(IndexArray); break;
        case REDIM: translator.operation(Redim<false>); break;
        case REDIM_PRESERVE: translator.operation(Redim<true>); break;
        case ERASE: translator.operation(Erase); break;
        // Nothing has been emitted for an opcode that is not handled here.
        default: return false;
    }
    return true;
}

}  // namespace kx::interpreter
