// Records: copying them, moving their pieces to and from files, and copying an argument back into one of their
// members or into an array element.
#include <algorithm>
#include <cstring>

#include "engine/core/instance/services.h"
#include "engine/core/interpreter/opcodes/strings.h"
#include "engine/core/interpreter/opcodes/variants.h"
#include "engine/core/interpreter/stack_variant.h"
#include "engine/core/interpreter/translator.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/traversal.h"

namespace kx::interpreter {
namespace {

// `a` is the source, `c` the destination and `b` the number of bytes. It is a memmove since the
// two places may overlap, as when a record is assigned to itself. Nothing is counted or released,
// so it does not suit records that own strings or objects.
void CopyBytes(const Step* step, std::byte* frame, std::byte* top, moxThread& thread) {
    std::memmove(&At<std::byte>(step->c.place, frame), &At<std::byte>(step->a.place, frame),
                 static_cast<size_t>(step->b.numbers[0]));
    return Continue(step + 1, frame, top, thread);
}

// For records whose members own something. The destination's address is on top and the source's
// below it; the operand is the index of the type in the module.
void CopyOwningRecord(moxThread& thread, const Operands& operands) {
    Machine& machine = thread.machine;
    std::byte* const destination = machine.popAddress();
    const std::byte* const source = machine.popAddress();
    if (source == destination) return;
    const TypeDescriptor& type = machine.module().types[static_cast<size_t>(operands[0])];
    const TypeScope scope = ScopeOf(machine.module());

    // The old contents are released last: an object of theirs may be all that keeps the source alive.
    const HeapBlock<void> old{thread.heap().allocateUnfilled(type.size + 1u)};
    if (!old) thread.raise(Error::OutOfMemory);
    std::memcpy(old.get(), destination, type.size);
    // From here until the walk with CopyFixUp, both records name the same strings and objects. The
    // walk gives the destination its own; releasing the old contents works on the saved bytes,
    // which no variable names any more.
    std::memmove(destination, source, type.size);
    const Error copied = WalkRecord(thread, scope, type, destination, WalkMode::CopyFixUp);
    const Error released = WalkRecord(thread, scope, type, old.get(), WalkMode::Release);
    // Both walks are run before either result is looked at, so a failed copy still releases the
    // old contents. If both fail, the copy's error is the one raised.
    thread.check(Failed(copied) ? copied : released);
}

// Cast straight from an operand of the instruction, so the order of the enumerators is part of the
// instruction's format. A number beyond Wide ends in the default case of CopyBack.
enum class CopyKind : int32_t { Variant, FixedString, String, Word, Long, Wide };

/// The element that the subscripts saved before a call now name; null if its array has shrunk meanwhile.
std::byte* PopCopyBackTarget(Machine& machine, int32_t levels, int32_t memberOffset) {
    // The member offset applies to the popped address, before any subscript. With one level, the
    // sum is the address of an array descriptor; a popped index of 3 and offset of 8 then lead to
    // 8 bytes into element 3. With two levels, that spot holds the next descriptor.
    std::byte* target = machine.popAddress() + memberOffset;
    for (int32_t level = 0; level < levels; ++level) {
        const auto index = machine.pop<uint16_t>();
        const auto offset = machine.pop<uint16_t>();
        // The pair is popped even when the target is already lost. Stopping early would leave
        // subscripts on the stack, and the caller would take them for the value.
        if (target == nullptr) continue;
        const auto array = Load<ArrayDescr>(target);
        target = array.block && index < array.count ? array.block->element(index) + offset : nullptr;
    }
    return target;
}

template <class T>
void PopInto(Machine& machine, std::byte* target) {
    // Popped before the target is tested, so the stack ends at the same height whether or not
    // there is somewhere to store.
    const T value = machine.pop<T>();
    if (target != nullptr) Store<T>(target, value);
}

// From the top, the stack holds the address, the pairs of subscripts and then the value. Each kind
// but the default pops its value even if the target is null; the copy is then dropped without an
// error. `length` matters to FixedString alone.
void CopyBack(moxThread& thread, const Operands& operands) {
    Machine& machine = thread.machine;
    const auto [levels, kind, memberOffset, length] = operands;
    std::byte* const target = PopCopyBackTarget(machine, levels, memberOffset);
    switch (static_cast<CopyKind>(kind)) {
        case CopyKind::Variant: {
            const Variant value = PopVariant(thread);
            if (target != nullptr) AssignVariant(thread, *reinterpret_cast<Variant*>(target), value);
            break;
        }
        case CopyKind::FixedString: {
            const std::string_view text = TextOf(*machine.popAddress<StringDescr>());
            if (target != nullptr) StoreFixedString(reinterpret_cast<char*>(target), static_cast<size_t>(length), text);
            break;
        }
        case CopyKind::String: {
            const std::string_view text = TextOf(*machine.popAddress<StringDescr>());
            if (target != nullptr) AssignStringDescr(thread, *reinterpret_cast<StringDescr*>(target), text);
            break;
        }
        case CopyKind::Word: PopInto<uint16_t>(machine, target); break;
        case CopyKind::Long: PopInto<uint32_t>(machine, target); break;
        case CopyKind::Wide: PopInto<uint64_t>(machine, target); break;
        // Anything else was passed as itself, and a String among those has been written back by its call.
        default: break;
    }
}

// The value stays on the stack for the rest of the statement and is only noted for destruction,
// with its type's number. A null pointer has nothing to destroy and is not noted.
void DestroyDataValueLater(moxThread& thread, const Operands& operands) {
    Machine& machine = thread.machine;
    if (machine.topSlot() == 0) return;
    machine.releases.add(thread, machine.frame(), ReleaseList::Kind::DataType, PointerAt<std::byte>(machine.topSlot()),
                         static_cast<uint16_t>(operands[0]));
}

// Get and Put. Each piece has its channel pushed first.

template <auto transfer>
void TransferBytes(moxThread& thread, const Operands&) {
    // The length is on top, the address below it and the channel, pushed first, at the bottom.
    // Length and address are popped in statements of their own because C++ does not fix the order
    // in which arguments are evaluated; only one pop may stay inside the call. The 16-bit length
    // limits a piece to 65535 bytes.
    const size_t count = thread.machine.pop<uint16_t>();
    char* const bytes = thread.machine.popAddress<char>();
    (UpperLayers().*transfer)(thread, thread.machine.pop<int16_t>(), {bytes, count});
}

// The descriptor is passed by reference, so that Get can replace the string in it. The flags go on
// to the service unread.
template <auto transfer>
void TransferString(moxThread& thread, const Operands&) {
    const auto flags = thread.machine.pop<uint16_t>();
    StringDescr& string = *thread.machine.popAddress<StringDescr>();
    (UpperLayers().*transfer)(thread, thread.machine.pop<int16_t>(), string, flags);
}

template <auto transfer>
void TransferVariant(moxThread& thread, const Operands&) {
    Variant& variant = *thread.machine.popAddress<Variant>();
    (UpperLayers().*transfer)(thread, thread.machine.pop<int16_t>(), variant);
}

// Comes after the last piece of a Get or Put; there is no data left to pop, only the channel.
template <auto end>
void EndTransfer(moxThread& thread, const Operands&) {
    (UpperLayers().*end)(thread, thread.machine.pop<int16_t>());
}

}  // namespace

bool TranslateRecords(Translator& translator, Op op) {
    switch (op) {
        using enum Op;
        case COPY_REC_W: {
            // The destination is on top, as in CopyOwningRecord, so it is taken first.
            const Field destination = FieldOf(translator.takeAddress());
            const Field source = FieldOf(translator.takeAddress());
            // CopyBytes writes memory without going through `translator.store`, so the store is
            // announced here, ahead of the step.
            translator.beforeStore();
            translator.emit(CopyBytes, source, FieldOf(translator.operand(0)), destination);
            break;
        }
        case COPY_RECSTR_W: translator.operation(CopyOwningRecord); break;
        case OP_COPYBK_W: {
            // A number copied back into a variable, not into an element, is a store.
            const auto kind = static_cast<CopyKind>(translator.operand(1));
            // A width of 0 marks the kinds that are more than plain bytes, and the unknown ones;
            // they need CopyBack at run time.
            const size_t width = kind == CopyKind::Word   ? sizeof(uint16_t)
                                 : kind == CopyKind::Long ? sizeof(uint32_t)
                                 : kind == CopyKind::Wide ? sizeof(uint64_t)
                                                          : 0;
            if (translator.operand(0) != 0 || width == 0) {
                translator.operation(CopyBack);
                break;
            }
            // The address comes off before the value, in the same order as in CopyBack. For a Word
            // with a member offset of 6, this becomes a two-byte store 6 bytes past the popped
            // address.
            Place target = translator.takeAddress();
            target.offset += static_cast<uint32_t>(translator.operand(2));
            Value value = translator.take(std::max(width, sizeof(int16_t)));
            value.size = width;
            translator.store(value, target);
            break;
        }
        case OP_TRASH_ADT_W:
            translator.operation(DestroyDataValueLater);
            translator.defersRelease();
            break;

        // Get and Put share their handlers; the member of Services given as the template argument
        // is all that tells them apart.
        case OP_GET_BYTES: translator.operation(TransferBytes<&Services::getBytes>); break;
        case OP_GET_STRING: translator.operation(TransferString<&Services::getString>); break;
        case OP_GET_VARIANT: translator.operation(TransferVariant<&Services::getVariant>); break;
        case OP_GET_TERM: translator.operation(EndTransfer<&Services::endGet>); break;
        case OP_PUT_BYTES: translator.operation(TransferBytes<&Services::putBytes>); break;
        case OP_PUT_STRING: translator.operation(TransferString<&Services::putString>); break;
        case OP_PUT_VARIANT: translator.operation(TransferVariant<&Services::putVariant>); break;
        case OP_PUT_TERM: translator.operation(EndTransfer<&Services::endPut>); break;
        default: return false;
    }
    return true;
}

}  // namespace kx::interpreter
