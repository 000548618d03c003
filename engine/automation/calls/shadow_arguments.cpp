#include "engine/automation/calls/shadow_arguments.h"

#include <kx/classes.h>

#include "engine/core/instance/instance.h"
#include "engine/core/values/arithmetic.h"
#include "engine/core/values/object_handle.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::automation {

using Passing = CallInterface::Passing;

std::unique_ptr<ShadowArguments> ShadowArguments::Make(Context& context, const CallInterface& interface,
                                                       std::byte* areaEnd) {
    auto made = std::make_unique<ShadowArguments>(context, interface.parameters.size());
    for (size_t index = 0; index < interface.parameters.size(); ++index) {
        made->shadows_[index].passing = interface.parameters[index].passing;
        made->fill(made->shadows_[index], areaEnd - interface.parameters[index].depth);
    }
    return made;
}

ShadowArguments::~ShadowArguments() {
    for (Shadow& shadow : shadows_) _MOXVARIANTCLEAR(context_, shadow.value);
}

void ShadowArguments::fill(Shadow& shadow, const std::byte* slot) {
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
            shadow.argument.pointer =
                shadow.variable ? static_cast<void*>(&shadow.value.value) : shadow.value.value.string;
            break;
        case Passing::OleVariantVariable:
            shadowVariant(shadow, static_cast<Variant*>(address));
            shadow.argument.pointer = &shadow.value;
            break;
        case Passing::OleVariant: {
            auto passed = Load<Variant>(slot);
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
    const Error status = _MOXVARIANTCOPY(context_, shadow.value, *variable);
    if (!context_.hasPendingError()) context_.check(status);
}

void ShadowArguments::writeBack() {
    for (Shadow& shadow : shadows_) {
        const Error status = shadow.variable != nullptr ? writeBack(shadow) : Error::None;
        if (Failed(status) && !context_.hasPendingError()) SetContextError(context_, status);
    }
}

Error ShadowArguments::writeBack(Shadow& shadow) {
    if (shadow.passing == Passing::ObjectVariable) {
        static_cast<ObjectSlot*>(shadow.variable)->handle = HandleOfObject(shadow.value.value.object);
        return Error::None;
    }
    if (shadow.passing == Passing::OleTextVariable) {
        return SetStringDescr(context_.heap(), *static_cast<StringDescr*>(shadow.variable), shadow.value.text());
    }
    auto& variable = *static_cast<Variant*>(shadow.variable);
    if (const Error status = AdoptOleVariant(context_, shadow.value, variable); Failed(status)) return status;
    const Variant owned = shadow.value;
    shadow.value.setType(VarType::Empty);
    return ReplaceVariant(context_, variable, owned);
}

Error AdoptOleVariant(Context& context, Variant& variant, const Variant& previous) {
    constexpr uint16_t kBoolean = 11;
    if (variant.type == kBoolean) variant = Variant::ofInteger(TruthOf(variant.value.integer != 0));
    if (variant.is(VarType::Object)) {
        if (previous.is(VarType::Object) && previous.value.object == variant.value.object) {
            variant.classWord = previous.classWord;
        } else if (variant.classWord == 0) {
            Instance& instance = *context.instance();
            const std::string name{instance.texts.get(TextId::ObjectClass)};
            const TypeHandle type = TypeHandle::fromBits(MOXGETCLASS(&instance, name.c_str()));
            variant.classWord = type.isFailure() ? 0 : type.number;
        }
        return Error::None;
    }
    const bool isStillMissing = variant.is(VarType::Missing) && previous.is(VarType::Missing);
    if (variant.varType() <= VarType::String || isStillMissing) return Error::None;
    variant.setType(VarType::Empty);
    return Error::TypeMismatch;
}

}  // namespace kx::automation
