/*
 * Sets up automation for an instance: a base class for objects with reference counting and
 * conversion, a late-bound class on top of it, and the script functions that create or fetch
 * objects. InitOleAutomation does this in that order, as the second class needs the number of the
 * first and the functions need the number of the second. The members that scripts reach through
 * these classes also keep the instance's OleObjectTable in step with the references they add and
 * drop. The exported functions only look at what the setup has left behind.
 */
#include "engine/automation/ole/ole_classes.h"

#include <kx/native.h>
#include <kx/registration.h>

#include <span>

#include "engine/automation/ole/dynamic_invoke.h"
#include "engine/automation/ole/object_table.h"
#include "engine/automation/ole/type_node.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/stack_variant.h"

namespace kx::automation {
namespace {

Instance* InstanceOf(MOX_HCONTEXT handle) {
    const Context* const context = Context::fromHandle(handle);
    return context ? context->instance() : nullptr;
}

uint32_t AddRefMember(void* object, MOX_HCONTEXT context) noexcept {
    // The table is made on first use here, whereas DecRefMember only looks for one that exists.
    // The object's own count is raised even without an instance.
    if (Instance* instance = InstanceOf(context)) {
        // Without room for the table there is nothing in it to keep count for.
        ExportStatus([&] { instance->state<OleObjectTable>().noteAddRef(object); });
    }
    return AddReference(object);
}

uint32_t DecRefMember(void* object, MOX_HCONTEXT context) noexcept {
    const Instance* const instance = InstanceOf(context);
    OleObjectTable* const table = instance ? instance->findState<OleObjectTable>() : nullptr;
    // The table is told before the reference goes, because the object may be destroyed by the
    // release and its address taken by another. If the server's count then reaches 0, the object
    // is forgotten whatever the table had counted.
    if (table) table->noteRelease(object);
    const uint32_t left = ReleaseReference(object);
    if (table && left == 0) table->ForgetOleObject(object);
    return left;
}

void* ConvertTypeMember(void* object, intptr_t /*sourceValue*/, MOXTYPE target, intptr_t targetValue,
                        MOX_HCONTEXT handle) noexcept {
    return ExportValue<void*>(nullptr, [&]() -> void* {
        Context& context = *Context::fromHandle(handle);
        OleTypeNode* const node = OleTypeNode::fromValue(targetValue);
        void* const converted = node ? node->convert(object, context) : nullptr;
        // The interpreter takes a converted object for a borrowed one, so the statement owns its reference.
        if (moxThread* thread = context.thread()) {
            interpreter::ReleaseAtNextStatement(*thread, Variant::ofObject(converted, MOX_TYPE_NUMBER(target)));
        }
        return converted;
    });
}

// A base of 0 means none. The number is stored as soon as the class exists, so it is set even when
// the status of the members then makes this return a failure.
Error RegisterClass(Instance& instance, TextId name, uint16_t base, intptr_t value, uint16_t flags,
                    std::span<const HostMethodEntry> members, uint16_t& number) {
    const MOXTYPE baseType = MOX_MAKE_TYPE(MOX_TYPE_CLASS_OBJECT, base);
    MOXSTATUS memberStatus = 0;
    const TypeHandle type = TypeHandle::fromBits(MOXREGISTERCLASS(
        &instance, instance.texts.get(name).c_str(), 0, value, base != 0, &baseType,
        static_cast<int16_t>(members.size()), members.data(), nullptr, nullptr, flags, nullptr, &memberStatus));
    if (type.isFailure()) return ToError(type.number);
    number = type.number;
    return ToError(memberStatus);
}

// The class for unknown objects must come first: its number is the base of the other, which takes
// over its `_addRef`, `_decRef` and `_cvtype`.
Error RegisterClasses(Instance& instance, OleClasses& classes) {
    const HostMethodEntry unknownMembers[] = {
        SpecialMemberEntry("_addRef", MOX_TYPE_NO_VALUE, AddRefMember),
        SpecialMemberEntry("_decRef", MOX_TYPE_NO_VALUE, DecRefMember),
        SpecialMemberEntry("_cvtype", MOX_TYPE_LONG, ConvertTypeMember),
    };
    const Error error = RegisterClass(instance, TextId::UnknownClass, 0, 0, MOX_CLASS_PERMANENT | MOX_CLASS_CONVERTIBLE,
                                      unknownMembers, classes.unknown);
    if (Failed(error)) return error;

    const HostMethodEntry objectMembers[] = {SpecialMemberEntry("_DynamicInvoke", MOX_TYPE_INTEGER, DynamicInvoke)};
    // This node is made from the instance alone, not from an imported interface, and gives the
    // late-bound class its value.
    const OleTypeNode& node = instance.state<TypeNodes>().add(std::make_unique<OleTypeNode>(instance));
    return RegisterClass(instance, TextId::ObjectClass, classes.unknown, node.value(),
                         MOX_CLASS_PERMANENT | MOX_CLASS_LATE_BOUND, objectMembers, classes.object);
}

// The first type is the result, so it is left out of the count: the three types for CreateObject
// make two parameters.
Error RegisterFunction(Instance& instance, TextId name, std::span<const MOXTYPE> types, int16_t ordinal) {
    return ToError(MOXREGISTERDLLPROC(&instance, instance.texts.get(name).c_str(),
                                      static_cast<int16_t>(types.size() - 1), types.data(), MOX_ENGINE_LIBRARY,
                                      ordinal));
}

}  // namespace

// A text loaded for the instance comes first, and the engine's own stands in when that is empty.
std::string AutomationText(const Instance& instance, TextId id) {
    const std::string text = instance.texts.load(id);
    return text.empty() ? std::string{EngineText(id)} : text;
}

Error InitOleAutomation(Instance& instance) {
    // A switch that starts with a small "n" leaves automation off. That is no error, and since no
    // OleClasses state is made here, MOXOLEISENABLED then finds none.
    if (instance.texts.get(TextId::AutomationSwitch).starts_with('n')) return Error::None;
    OleClasses& classes = instance.state<OleClasses>();
    if (const Error error = RegisterClasses(instance, classes); Failed(error)) return error;

    constexpr MOXTYPE kText = MOX_TYPE_STRING | MOX_TYPE_BYVAL | MOX_TYPE_OPTIONAL;
    const MOXTYPE object = MOX_MAKE_TYPE(MOX_TYPE_CLASS_OBJECT, classes.object);
    const MOXTYPE create[] = {object, kText, MOX_TYPE_CONTEXT};
    const MOXTYPE get[] = {object, kText, kText, MOX_TYPE_CONTEXT};
    const Error error = RegisterFunction(instance, TextId::CreateObject, create, kCreateObjectOrdinal);
    return Failed(error) ? error : RegisterFunction(instance, TextId::GetObject, get, kGetObjectOrdinal);
}

void OleShutdown(Instance& instance) {
    IREGTERMINATE(&instance);
}

void ForgetOleObject(Instance& instance, void* object) {
    // Uses findState so that forgetting an object doesn't create a table just to find it empty.
    if (OleObjectTable* table = instance.findState<OleObjectTable>()) table->ForgetOleObject(object);
}

}  // namespace kx::automation

using namespace kx;

int16_t kx::host::entries::MOXOLEISENABLED(HMOX handle) {
    const auto* classes = handle ? Instance::fromHandle(handle)->findState<automation::OleClasses>() : nullptr;
    // The state alone is not enough, since it is made before the classes are registered; the
    // number of the late-bound class shows that this got far enough.
    return classes != nullptr && classes->object != 0;
}

// Registers nothing and ignores the three strings: it looks up the late-bound class by name and
// gives its type.
MOXTYPE kx::host::entries::MOXOLEENABLE(HMOX handle, const char*, const char*, const char*) {
    return ExportTypeOnInstance(handle, [](Instance& instance) {
        return TypeHandle::fromBits(
            ::MOXGETCLASS(&instance, automation::AutomationText(instance, TextId::ObjectClass).c_str()));
    });
}
