/*
 * Converts arguments to the form that a routine takes, and afterwards converts back what it leaves
 * there. Make walks the parameters, and fill picks the conversion by the parameter's passing and
 * sets what argument() leads to. Shadows with a variable must go through writeBack before they are
 * destroyed, since the destructor clears the values that it reads.
 */
#include "engine/automation/calls/shadow_arguments.h"

#include "engine/automation/ole/ole_classes.h"
#include "engine/automation/ole/ole_values.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::automation {

using Passing = CallInterface::Passing;

std::unique_ptr<ShadowArguments> ShadowArguments::Make(Context& context, const CallInterface& interface,
                                                       std::byte* areaEnd) {
    // The vector has its full size from here on, because the argument pointers lead into its
    // elements and growth would leave them dangling.
    auto made = std::make_unique<ShadowArguments>(context, interface.parameters.size());
    for (size_t index = 0; index < interface.parameters.size(); ++index) {
        made->shadows_[index].passing = interface.parameters[index].passing;
        // Depths count down from the end: a depth of 12 means the slot at areaEnd - 12.
        made->fill(made->shadows_[index], areaEnd - interface.parameters[index].depth);
    }
    return made;
}

ShadowArguments::~ShadowArguments() {
    for (Shadow& shadow : shadows_) ClearOleVariant(context_, shadow.value);
}

void ShadowArguments::fill(Shadow& shadow, const std::byte* slot) {
    // For OleVariant the slot holds the variant itself, so this address means nothing there and
    // that case loads the slot again.
    void* const address = PointerAt<std::byte>(Load<uint32_t>(slot));
    switch (shadow.passing) {
        case Passing::ObjectVariable:
            // The cell stands for the variable, reference and all, so its type stays Empty and nothing releases it.
            shadow.variable = address;
            shadow.value.value.object = static_cast<ObjectSlot*>(address)->object();
            shadow.argument.pointer = &shadow.value.value;
            break;
        case Passing::OleText:
        case Passing::OleTextVariable:
            context_.check(SetVariantText(context_, shadow.value, TextOf(*static_cast<StringDescr*>(address))));
            shadow.variable = shadow.passing == Passing::OleText ? nullptr : address;
            // For a variable the routine gets the address of the string pointer, so that it can
            // replace the string; for a plain value, the string pointer itself.
            shadow.argument.pointer =
                shadow.variable ? static_cast<void*>(&shadow.value.value) : shadow.value.value.string;
            break;
        case Passing::OleVariantVariable:
            shadowVariant(shadow, static_cast<Variant*>(address));
            shadow.argument.pointer = &shadow.value;
            break;
        case Passing::OleVariant: {
            auto passed = Load<Variant>(slot);
            // Other variants are passed bit for bit. Their variable stays null and their value
            // Empty, so nothing is written back or released for them.
            if (passed.is(ByReference(VarType::Variant))) {
                shadowVariant(shadow, static_cast<Variant*>(passed.value.reference));
                passed.value.reference = &shadow.value;
            }
            shadow.argument.variant = passed;
            break;
        }
        default: break;
    }
}

void ShadowArguments::shadowVariant(Shadow& shadow, Variant* variable) {
    shadow.variable = variable;
    context_.check(EngineVariantToOle(context_, shadow.value, *variable));
}

void ShadowArguments::writeBack() {
    for (Shadow& shadow : shadows_) {
        const Error status = shadow.variable != nullptr ? writeBack(shadow) : Error::None;
        // A failure does not stop the loop, and an error that is already pending is kept.
        if (Failed(status) && !context_.hasPendingError()) SetContextError(context_, status);
    }
}

Error ShadowArguments::writeBack(Shadow& shadow) {
    if (shadow.passing == Passing::ObjectVariable) {
        auto& variable = *static_cast<ObjectSlot*>(shadow.variable);
        // This must come before the handle is overwritten, since the old object is found through
        // it.
        if (variable.object() != shadow.value.value.object) ForgetOleObject(*context_.instance(), variable.object());
        variable.handle = HandleOfObject(shadow.value.value.object);
        return Error::None;
    }
    if (shadow.passing == Passing::OleTextVariable) {
        return SetStringDescr(context_.heap(), *static_cast<StringDescr*>(shadow.variable), shadow.value.text());
    }
    OleVariantToEngine(context_, *static_cast<Variant*>(shadow.variable), shadow.value);
    return Error::None;
}

}  // namespace kx::automation
