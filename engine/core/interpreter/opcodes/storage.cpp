// Constants, and the loads, stores and addresses of variables. Almost none of these leaves a step of its own.
#include <algorithm>

#include "engine/core/interpreter/translator.h"

namespace kx::interpreter {
namespace {

constexpr size_t kVariant = Value::kVariantSize;

// The byte is read unsigned and widened to a whole slot, so 0xFF becomes 0x000000FF, which is 255
// and not -1.
void LoadByte(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Write<uint32_t>(step->c, frame, Read<uint8_t, Mode::Indirect>(step->a, frame));
    return Continue(step + 1, frame, top, thread);
}

// The handle is fetched when the step runs, so the translated steps hold nothing that belongs to
// one thread.
void LoadContext(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    Write<uint32_t>(step->c, frame, SlotOf(thread.handle()));
    return Continue(step + 1, frame, top, thread);
}

// Only a single byte costs a step, since it must be widened to a slot first. Any other size pushes
// a value that merely names the place, so nothing is read yet and whatever consumes the entry
// reads it there.
void PushFrom(Translator& translator, Place place, size_t size) {
    size == 1 ? translator.produce(kSlotSize, LoadByte, FieldOf(place)) : translator.push(Value::Variable(place, size));
}

void StoreTop(Translator& translator, Place destination, size_t size) {
    // A byte still occupies at least two bytes on the stack. For size 1 the take is max(1, 2) = 2
    // bytes, and the size is then cut to 1 so that the neighbour of the destination is left alone.
    // Sizes 2, 4 and 8 pass through unchanged.
    Value value = translator.take(std::max(size, sizeof(int16_t)));
    value.size = size;
    translator.store(value, destination);
}

/// What the by-reference parameter in the first operand points to, `offset` bytes on.
Place Referent(const Translator& translator, int32_t offset = 0) {
    // A negative offset wraps: -4 becomes 0xFFFFFFFC, which in 32-bit addition steps four bytes
    // back.
    return {translator.operand(0), static_cast<uint32_t>(offset)};
}

/// How many bytes a load or a store moves.
size_t WidthOf(Op op) {
    switch (op) {
        using enum Op;
            // clang-format off
        case PUSH_LOC1_W: case PUSH_MD1_W: case PUSH_GLOBAL1_W: case PUSH_GLOBAL1_MEM_W: case PUSH_PARAM1_W:
        case DEREF1: case STORE1: case GENREF1_W:
            return 1;
        case PUSH_LOC2_W: case PUSH_MD2_W: case PUSH_GLOBAL2_W: case PUSH_GLOBAL2_MEM_W: case PUSH_PARAM2_W:
        // Plain POP drops two bytes, while POP4 falls to the default.
        case DEREF2: case STORE2: case GENREF2_W: case STORE_LOC2: case OP_NOPOP_2_W: case POP:
            return 2;
        case PUSH_LOC8_W: case PUSH_MD8_W: case PUSH_GLOBAL8_W: case PUSH_GLOBAL8_MEM_W: case PUSH_PARAM8_W:
        case DEREF8: case STORE8: case GENREF8_W: case PUSH_CON8_W: case OP_NOPOP_8_W: case POP8:
            return 8;
        case PUSH_LOC_V_W: case PUSH_MD_V_W: case PUSH_GLOBAL_V_W: case PUSH_GLOBALV_MEM_W: case PUSH_PARAMV_W:
        case DEREF_V:
            return kVariant;
        default:
            return 4;
            // clang-format on
    }
}

}  // namespace

// False means that the opcode was not translated; on those paths nothing has been taken, pushed or
// emitted.
bool TranslateStorage(Translator& translator, Op op) {
    using enum Op;
    if (op >= PUSHI_0 && op <= PUSHI_31) {
        // The opcodes of this range must stay consecutive, because the constant is the distance
        // from the first: PUSHI_0 + 7 pushes 7.
        translator.push(Value::Immediate(static_cast<int>(op) - static_cast<int>(PUSHI_0)));
        return true;
    }

    const size_t width = WidthOf(op);
    switch (op) {
            // clang-format off
        case PUSHI1: case PUSHI1N: case PUSHI2: case PUSHI4: case PUSHZ4:
            translator.push(Value::Immediate(translator.operand(0)));
            break;
        case PUSHI8:
            // The eight bytes are carried as raw bits, with no conversion. A Double of 1.0 travels
            // as the integer 0x3FF0000000000000. The size is given explicitly so that the entry
            // covers eight bytes.
            translator.push(Value::Immediate(static_cast<int64_t>(translator.instruction().bits64()), sizeof(double)));
            break;
        case PUSHZ8:
            translator.push(Value::Immediate(0, sizeof(double)));
            break;

        case PUSH_LOC_V_W:
            // The load comes first, because the note that follows is about the entry just pushed.
            PushFrom(translator, translator.placeOf(0), width);
            // Such as a by-reference argument's temporary, read back after its call to be copied back.
            if (translator.stillHoldsNoObject(translator.placeOf(0))) translator.notesNoObject();
            break;
        case PUSH_LOC1_W: case PUSH_LOC2_W: case PUSH_LOC4_W: case PUSH_LOC8_W:
        case PUSH_MD1_W: case PUSH_MD2_W: case PUSH_MD4_W: case PUSH_MD8_W: case PUSH_MD_V_W:
        case PUSH_GLOBAL1_W: case PUSH_GLOBAL2_W: case PUSH_GLOBAL4_W: case PUSH_GLOBAL8_W: case PUSH_GLOBAL_V_W:
        case PUSH_GLOBAL1_MEM_W: case PUSH_GLOBAL2_MEM_W: case PUSH_GLOBAL4_MEM_W: case PUSH_GLOBAL8_MEM_W:
        case PUSH_GLOBALV_MEM_W: case PUSH_CON8_W: case PUSH_ADDR_W:
            PushFrom(translator, translator.placeOf(0), width);
            break;
        case PUSH_PARAM1_W: case PUSH_PARAM2_W: case PUSH_PARAM4_W: case PUSH_PARAM8_W: case PUSH_PARAMV_W:
            // The parameter holds an address, so the value is read through it and not from the
            // parameter itself.
            PushFrom(translator, Referent(translator), width);
            break;
        case DEREF1: case DEREF2: case DEREF4: case DEREF8:
            PushFrom(translator, translator.takeAddress(), width);
            break;
        case DEREF_V: {
            // This must be asked while the address is still on top. Taking it removes the entry
            // that carries the knowledge, which is then handed on to the Variant pushed in its
            // place.
            const bool noObject = translator.topHoldsNoObject(kSlotSize);
            PushFrom(translator, translator.takeAddress(), width);
            if (noObject) translator.notesNoObject();
            break;
        }

        case PUSHA_LOC_W: case PUSHA_MD_W: case PUSHA_GLOBAL_W: case PUSHA_GLOBAL_MEM_W: case PUSHA_CON_W:
        case PUSHA_LOC_DESCR_W: case PUSHA_MD_DESCR_W: case PUSHA_GLOBAL_DESCR_W:
            translator.push(Value::AddressOf(translator.placeOf(0)));
            break;
        case PUSH_ADDR_MEM_W:
            // The second operand is a distance from the address that the first operand holds, and
            // only the sum is pushed; nothing is read from there.
            translator.push(Value::AddressOf(Referent(translator, translator.operand(1))));
            break;

        case STORE1: case STORE2: case STORE4: case STORE8:
            // The address lies above the value. It is taken while the arguments are evaluated,
            // before StoreTop takes the value beneath it.
            StoreTop(translator, translator.takeAddress(), width);
            break;
        case STORE_LOC2: case STORE_LOC4:
            StoreTop(translator, translator.placeOf(0), width);
            break;
        case OP_NOPOP_2_W: case OP_NOPOP_4_W: case OP_NOPOP_8_W:
            // The value is taken, stored and then pushed again as a load from the temporary, so
            // the expression goes on with what was stored.
            StoreTop(translator, translator.placeOf(0), width);
            PushFrom(translator, translator.placeOf(0), width);
            break;
        case GENREF1_W: case GENREF2_W: case GENREF4_W: case GENREF8_W:
            // A value has no address of its own, so it is put in the temporary first and the
            // address of that is pushed.
            StoreTop(translator, translator.placeOf(0), width);
            translator.push(Value::AddressOf(translator.placeOf(0)));
            break;

        case POP: case POP4: case POP8:
            translator.take(width);
            break;
            // clang-format on

        case DUPA:
        case DUP2: {
            // Either opcode copies one slot. Both new entries describe the same source, so the
            // duplicate needs no step here.
            const Value slot = translator.take(kSlotSize);
            translator.push(slot);
            translator.push(slot);
            break;
        }
        case ADDL_CONST_W: {
            Place place = translator.takeAddress();
            // The addition is modulo 2^32, so a negative constant works too: offset 12 plus -4
            // (0xFFFFFFFC) gives 8. The sum is folded into the place and costs no step here.
            place.offset += static_cast<uint32_t>(translator.operand(0));
            translator.push(Value::AddressOf(place));
            break;
        }
        case PUSH_DEREFED: {
            // The address is taken once and used twice: it goes back first, and the slot it points
            // to ends up above it.
            const Place place = translator.takeAddress();
            translator.push(Value::AddressOf(place));
            PushFrom(translator, place, kSlotSize);
            break;
        }
        case CLEARA: {
            const Place place = translator.takeAddress();
            translator.store(Value::Immediate(0), place);
            translator.push(Value::AddressOf(place));
            break;
        }
        case PUSH_CONTEXT:
            // A builtin has the thread, and never reads that slot.
            if (translator.nextIs(BUILTIN_W)) return false;
            // This is reached only when no builtin follows; in that case the slot has a reader and
            // must really be filled.
            translator.produce(kSlotSize, LoadContext);
            break;
        default: return false;
    }
    return true;
}

}  // namespace kx::interpreter
