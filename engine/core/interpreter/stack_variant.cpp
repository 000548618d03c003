#include "engine/core/interpreter/stack_variant.h"

#include "engine/core/instance/thread.h"
#include "engine/core/values/object_handle.h"

namespace kx::interpreter {
namespace {

template <class T>
std::byte* Put(std::byte* top, T value) {
    Store<T>(top, value);
    return top + sizeof(T);
}

template <class T>
T Take(std::byte*& top) {
    top -= sizeof(T);
    return Load<T>(top);
}

}  // namespace

std::byte* PushVariantToStack(std::byte* top, const Variant& variant) {
    switch (variant.varType()) {
        case VarType::Integer: top = Put<int32_t>(top, Load<int16_t>(&variant.value)); break;
        case VarType::Long:
        case VarType::Single: top = Put(top, Load<uint32_t>(&variant.value)); break;
        case VarType::Double:
        case VarType::Currency:
        case VarType::Date: top = Put(top, Load<uint64_t>(&variant.value)); break;
        case VarType::String: top = Put(top, SlotOf(variant.value.string)); break;
        case VarType::Object:
            top = Put(top, HandleOfObject(Load<void*>(&variant.value)));
            top = Put<uint32_t>(top, variant.classWord);
            break;
        default:
            if (variant.isLentText()) {
                // Only the operands of Like are pushed lent, and popped again by it.
                top = Put(top, SlotOf(variant.lentText().data()));
                top = Put(top, static_cast<uint32_t>(variant.lentText().size()));
                break;
            }
            if (!variant.isByReference()) break;
            // A host's reference may point anywhere, and a slot cannot.
            if (!IsLowAddress(Load<void*>(&variant.value))) return PushVariantToStack(top, Dereferenced(variant));
            top = Put(top, SlotOf(Load<void*>(&variant.value)));
    }
    return Put<uint32_t>(top, variant.type);
}

std::byte* PopVariantFromStack(std::byte* top, Variant& variant) {
    variant = Variant::ofType(static_cast<VarType>(Take<uint32_t>(top)));
    switch (variant.varType()) {
        case VarType::Integer: variant = Variant::ofInteger(static_cast<int16_t>(Take<int32_t>(top))); break;
        case VarType::Long:
        case VarType::Single: Store<uint32_t>(&variant.value, Take<uint32_t>(top)); break;
        case VarType::Double:
        case VarType::Currency:
        case VarType::Date: Store<uint64_t>(&variant.value, Take<uint64_t>(top)); break;
        case VarType::String: variant = Variant::ofString(PointerAt<char>(Take<uint32_t>(top))); break;
        case VarType::Object: {
            const auto classNumber = static_cast<uint16_t>(Take<uint32_t>(top));
            variant = Variant::ofObject(ObjectOfHandle(Take<ObjectHandle>(top)), classNumber);
            break;
        }
        case VarType::Missing: variant = Variant::ofMissing(); break;
        default:
            if (variant.isLentText()) {
                const uint32_t length = Take<uint32_t>(top);
                variant = Variant::ofLentText({PointerAt<char>(Take<uint32_t>(top)), length});
            } else if (variant.isByReference()) {
                Store<void*>(&variant.value, PointerAt<std::byte>(Take<uint32_t>(top)));
            }
    }
    return top;
}

void PushVariant(moxThread& thread, const Variant& variant) {
    thread.machine.registers.top = PushVariantToStack(thread.machine.registers.top, variant);
}

Variant PopVariant(moxThread& thread) {
    Variant variant;
    thread.machine.registers.top = PopVariantFromStack(thread.machine.registers.top, variant);
    return variant;
}

void ReleaseAtNextStatement(moxThread& thread, const Variant& variant) {
    if (!variant.holdsResource()) return;
    void* const resource = Load<void*>(&variant.value);
    if (resource == nullptr) return;
    const auto kind = variant.is(VarType::String) ? ReleaseList::Kind::ScriptString : ReleaseList::Kind::Object;
    thread.machine.releases.add(thread, thread.machine.frame(), kind, resource, variant.classWord);
}

}  // namespace kx::interpreter
