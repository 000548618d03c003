/*
 * Builds the argument array of an IDispatch call back to front and carries changed values home
 * afterwards. Each argument has a slot in arguments_ and a shadow with the same count_, and the
 * shadow owns whatever had to be copied. The order is to add everything, take the parameters, make
 * the call, and write back only if it succeeded.
 */
#include "engine/automation/ole/dispatch_arguments.h"

#include "engine/automation/ole/interfaces.h"
#include "engine/automation/ole/ole_values.h"
#include "engine/core/values/object_references.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::automation {

// Both vectors get their full size here and never grow, so references into a shadow stay valid
// during the call.
DispatchArguments::DispatchArguments(Context& context, size_t capacity)
    : context_{context}, arguments_(capacity), shadows_(capacity) {}

DispatchArguments::~DispatchArguments() {
    // Only the shadows are cleared, since the entries of arguments_ are plain copies that share
    // their strings and objects.
    for (Shadow& shadow : shadows_) KXCLEARVARIANT(&shadow.value);
}

const Variant& DispatchArguments::copyOf(const Variant& value) {
    // The server would take it for an IDispatch, and call it.
    if (HoldsForeignObject(context_, value)) throw RaisedError{Error::ArgumentTypeMismatch};
    Variant& copy = nextShadow().value;
    context_.check(EngineVariantToOle(context_, copy, value));
    return copy;
}

void DispatchArguments::add(const Variant& argument) {
    if (!argument.is(ByReference(VarType::Variant))) return push(copyOf(argument));
    Shadow& shadow = nextShadow();
    shadow.variant = static_cast<Variant*>(argument.value.reference);
    // This fills the same shadow as above, because count_ moves on only with push.
    copyOf(*shadow.variant);
    push(Variant::ofReference(VarType::Variant, &shadow.value));
}

void DispatchArguments::addObject(void* object) {
    push(Variant::ofObject(object, 0));
}

void DispatchArguments::addObjectVariable(ObjectSlot& variable) {
    Shadow& shadow = nextShadow();
    shadow.object = &variable;
    shadow.value = Variant::ofObject(variable.object(), 0);
    // The shadow needs a reference of its own, which the server may release when it puts another
    // object in its place.
    AddReference(shadow.value.value.object);
    push(Variant::ofReference(VarType::Object, &shadow.value.value));
}

void DispatchArguments::addText(std::string_view text) {
    context_.check(SetVariantText(context_, nextShadow().value, text));
    push(nextShadow().value);
}

void DispatchArguments::addTextReference(std::string_view text, StringDescr* variable) {
    Shadow& shadow = nextShadow();
    shadow.text = variable;
    context_.check(SetVariantText(context_, shadow.value, text));
    push(Variant::ofReference(VarType::String, &shadow.value.value));
}

DISPPARAMS DispatchArguments::parameters(std::span<const DISPID> names) {
    // With room for four and two added, the arguments lie at indexes 2 and 3, so the array starts
    // at 2.
    return {.arguments = arguments_.data() + (arguments_.size() - count_),
            .names = names.data(),
            .argumentCount = static_cast<uint16_t>(count_),
            .nameCount = static_cast<uint16_t>(names.size())};
}

void DispatchArguments::writeBack() {
    for (Shadow& shadow : shadows_) {
        shadow.value.classWord = 0;
        if (shadow.variant) OleVariantToEngine(context_, *shadow.variant, shadow.value);
        if (shadow.text) AssignStringDescr(context_, *shadow.text, shadow.value.text());
        if (shadow.object) {
            // The shadow's reference moves to the variable, and the old one is released last. If
            // the server changed nothing, the object had one reference from each, and one remains.
            const ObjectSlot old = *shadow.object;
            shadow.object->handle = HandleOfObject(shadow.value.value.object);
            shadow.value = {};
            DecRefThunk(context_, old.classNumber(), old.object());
        }
    }
}

}  // namespace kx::automation
