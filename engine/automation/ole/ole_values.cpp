/*
 * Carries values between script variants and automation variants, in both directions. On the way
 * out a value is copied and gets a string or reference of its own; on the way in it is moved, and
 * what scripts have no type for is released and replaced. Objects of the host's own have no
 * IUnknown to count through, so they are told apart first, by their class number, and copied or
 * cleared by other functions.
 */
#include "engine/automation/ole/ole_values.h"

#include "engine/automation/ole/interfaces.h"
#include "engine/automation/ole/ole_classes.h"
#include "engine/automation/ole/ole_errors.h"
#include "engine/core/exports/entries.h"
#include "engine/core/instance/instance.h"
#include "engine/core/symbols/class_registry.h"
#include "engine/core/values/arithmetic.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::automation {
namespace {

const OleClasses& ClassesOf(const Context& context) {
    return context.instance()->state<OleClasses>();
}

bool IsOfClass(const Context& context, const Variant& object, uint16_t base) {
    return object.classWord != 0 && ClassDerivesFrom(*context.instance(), object.classWord, base);
}

/// Takes over what `source` owns. `previous` is what the script passed, if the value comes back in its place.
Variant Adopt(Context& context, Variant& source, const Variant& previous) {
    // Asked before the exchange, which leaves `source` Empty and without a class.
    const bool isForeign = HoldsForeignObject(context, source);
    Variant value = std::exchange(source, Variant{});
    if (isForeign) return value;
    value.setType(value.varType());

    const bool isObject = value.type == VT_DISPATCH || value.type == VT_UNKNOWN;
    // The same object coming back keeps the class number that the script's variable had, where a
    // new variant would get that of `object`.
    if (isObject && previous.is(VarType::Object) && previous.value.object == value.value.object) return previous;
    if (value.type == VT_DISPATCH) return Variant::ofObject(value.value.object, ClassesOf(context).object);
    if (value.type == VT_BOOL) return Variant::ofInteger(TruthOf(value.value.integer != 0));
    const bool isStillOmitted = value.type == VT_ERROR && previous.is(VarType::Missing) &&
                                value.value.longInteger == previous.value.longInteger;
    // The plain types run from VT_EMPTY, which is 0, to VT_BSTR, which is 8. An IUnknown, 13, that
    // is not the previous object therefore falls through: it is released and becomes Null with an
    // error.
    if (value.type <= VT_BSTR || isStillOmitted) return value;

    KXCLEARVARIANT(&value);
    RaiseOleError(Error::ObjectError, context, TextId::UnsupportedResultType);
    return Variant::ofType(VarType::Null);
}

void CutAtFirstNul(Variant& variant) {
    if (!variant.is(VarType::String)) return;
    // The text "ab", a NUL and "cd" become "ab".
    const size_t length = variant.text().find('\0');
    if (length != std::string_view::npos) OverwriteScriptString(variant.value.string, variant.text().substr(0, length));
}

}  // namespace

bool HoldsForeignObject(const Context& context, const Variant& variant) {
    return variant.is(VarType::Object) && variant.value.object != nullptr && variant.classWord != 0 &&
           !IsOfClass(context, variant, ClassesOf(context).unknown);
}

Error EngineVariantToOle(Context& context, Variant& copy, const Variant& source) {
    copy = {};
    if (!source.is(VarType::Object)) return _MOXVARIANTCOPY(context, copy, source);
    if (HoldsForeignObject(context, source)) {
        // What its _addRef may post stays pending.
        _MOXVARIANTCOPY(context, copy, source);
        return Error::None;
    }
    copy = Variant::ofObject(source.value.object, 0);
    // A null stays VT_DISPATCH; an object whose class does not derive from `object` goes out as a
    // bare IUnknown.
    if (copy.value.object && !IsOfClass(context, source, ClassesOf(context).object)) copy.type = VT_UNKNOWN;
    AddReference(copy.value.object);
    return Error::None;
}

void OleVariantToEngine(Context& context, Variant& destination, Variant& source) {
    Variant value = Adopt(context, source, destination);
    CutAtFirstNul(value);
    ReplaceVariant(context, destination, value);
}

void OleResultToVariant(Context& context, Variant& result) {
    // With 0 here the value cannot pass for a foreign object, whatever the field held before.
    result.classWord = 0;
    result = Adopt(context, result, {});
}

void ClearOleVariant(Context& context, Variant& variant) {
    if (HoldsForeignObject(context, variant)) {
        _MOXVARIANTCLEAR(context, variant);
    } else {
        KXCLEARVARIANT(&variant);
    }
}

void OleStringToDescriptor(Context& context, StringDescr& destination, BSTR text) {
    const OwnedScriptString owned{text};
    AssignStringDescr(context, destination, ScriptStringView(text));
}

}  // namespace kx::automation

void kx::host::entries::KXCLEARVARIANT(VARIANT* variant) {
    if (variant == nullptr) return;
    // The variant is emptied before anything is released, so code that the release runs finds no
    // stale pointer in it.
    const VARIANT old = std::exchange(*variant, VARIANT{});
    if (old.type == VT_BSTR) kx::FreeHostScriptString(old.value.string);
    if (old.type == VT_DISPATCH || old.type == VT_UNKNOWN) kx::automation::ReleaseReference(old.value.object);
}

void kx::host::entries::FREEOLE2BSTR(BSTR string) {
    kx::FreeHostScriptString(string);
}
