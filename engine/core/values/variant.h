// Variant values: the record, and how it is cleared, copied and converted.
// A stored variant owns its script string or one reference on its object; one that was built from the evaluation stack
// or by a factory below only looks at the value, and is simply dropped.
#pragma once

#include <kx/values.h>

#include <cstdint>
#include <string_view>

#include "engine/core/values/currency.h"
#include "engine/core/values/errors.h"
#include "engine/core/values/script_string.h"
#include "engine/core/values/type_handle.h"

namespace kx {

class MOXCONTEXT;

#pragma pack(push, 1)
/// The public record with methods. It is trivial and unaligned, like all script data; `Variant{}` is Empty.
/// Its value holds native pointers: an object is the host's own pointer, not the handle that slots hold, and a
/// by-reference String or Object points at a pointer-sized cell.
struct Variant : MOX_TAGVARIANT {
    /// What the value of an omitted optional argument reads as.
    static constexpr uint32_t kMissingValue = 0x80020004;

    /// The whole type word, so a by-reference variant equals none of the plain types.
    VarType varType() const { return static_cast<VarType>(type); }
    bool is(VarType other) const { return varType() == other; }
    bool isByReference() const { return (type & kByReference) != 0; }
    VarType referencedType() const { return static_cast<VarType>(type & ~kByReference); }
    /// Whether clearing or copying takes more than the 16 bytes.
    bool holdsResource() const { return is(VarType::String) || is(VarType::Object); }

    /// Writes the type and zeroes the class word and the reserved words. Releases nothing.
    void setType(VarType newType) { Store<uint64_t>(this, static_cast<uint16_t>(newType)); }

    Currency currency() const { return {value.currency}; }
    /// The characters of a String.
    std::string_view text() const { return ScriptStringView(value.string); }

    /// A look at text that belongs to someone else, which a String argument of a builtin or an operand of Like is
    /// handed as, so that reading it costs no copy. It owns nothing, and only the readers that ask for it get one.
    static constexpr uint16_t kLentText = 0x1008;
    bool isLentText() const { return type == kLentText; }
    std::string_view lentText() const { return {Load<const char*>(&value), Load<uint32_t>(&reserved)}; }
    static Variant ofLentText(std::string_view text) {
        Variant variant = of<const char*>(static_cast<VarType>(kLentText), text.data());
        Store<uint32_t>(&variant.reserved, static_cast<uint32_t>(text.size()));
        return variant;
    }
    /// The characters of a String or of lent text.
    std::string_view anyText() const { return isLentText() ? lentText() : text(); }
    bool hasText() const { return is(VarType::String) || isLentText(); }

    /// A variant of that type whose value is all zero.
    static Variant ofType(VarType type) { return of<uint64_t>(type, 0); }
    static Variant ofInteger(int16_t number) { return of<int64_t>(VarType::Integer, number); }
    static Variant ofLong(int32_t number) { return of<int64_t>(VarType::Long, number); }
    static Variant ofSingle(float number) { return of<float>(VarType::Single, number); }
    static Variant ofDouble(double number) { return of<double>(VarType::Double, number); }
    static Variant ofCurrency(Currency amount) { return of<int64_t>(VarType::Currency, amount.scaled); }
    static Variant ofDate(double serial) { return of<double>(VarType::Date, serial); }
    static Variant ofMissing() { return of<uint64_t>(VarType::Missing, kMissingValue); }
    /// Holds this very script string; nothing is copied.
    static Variant ofString(char* scriptString) { return of<char*>(VarType::String, scriptString); }
    static Variant ofReference(VarType type, void* cell) { return of<void*>(ByReference(type), cell); }
    /// Takes no reference.
    static Variant ofObject(void* object, uint16_t classNumber) {
        Variant variant = of<void*>(VarType::Object, object);
        variant.classWord = classNumber;
        return variant;
    }

private:
    template <class T>
    static Variant of(VarType type, T payload) {
        Variant variant;
        variant.setType(type);
        variant.value.currency = 0;
        Store<T>(&variant.value, payload);
        return variant;
    }
};
#pragma pack(pop)
static_assert(sizeof(Variant) == 16 && alignof(Variant) == 1);

/// The out-of-line halves of _MOXVARIANTCLEAR and _MOXVARIANTCOPY.
Error ClearObjectVariant(MOXCONTEXT& context, Variant& variant);
Error CopyResourceVariant(MOXCONTEXT& context, Variant& destination, const Variant& source);

/// Releases the value and leaves Empty. After releasing an object the status is the context's pending error, which
/// stays pending.
inline Error _MOXVARIANTCLEAR(MOXCONTEXT& context, Variant& variant) {
    if (variant.is(VarType::Object)) return ClearObjectVariant(context, variant);
    if (variant.is(VarType::String)) FreeScriptString(variant.value.string);
    variant.setType(VarType::Empty);
    return Error::None;
}

/// Makes `destination` own a copy of `source`. The old value is released last, so `source` may be a look at it.
/// Fails with 7, leaving the destination as it was; after an object's member ran the status is the pending error.
inline Error _MOXVARIANTCOPY(MOXCONTEXT& context, Variant& destination, const Variant& source) {
    if (destination.holdsResource() || source.holdsResource()) return CopyResourceVariant(context, destination, source);
    destination = source;
    return Error::None;
}

/// Hands `value`, with whatever it owns, over to `destination`, and then releases what that held before.
inline Error ReplaceVariant(MOXCONTEXT& context, Variant& destination, const Variant& value) {
    Variant old = destination;
    destination = value;
    return _MOXVARIANTCLEAR(context, old);
}

/// A host may hold a byte copy of a String variant whose text has been freed since, through another copy or by a
/// script that assigned to it: that text is no longer the variant's, which becomes an empty String, so that the host's
/// calls neither free nor read it again. The engine's own variants never need this.
void ForgetFreedText(Variant& variant) noexcept;

/// Makes `destination` a String with a copy of `text`. Fails with 14 or 7, leaving the destination as it was.
[[nodiscard]] Error SetVariantText(MOXCONTEXT& context, Variant& destination, std::string_view text);

/// A look at the value that a by-reference variant points to; any other variant as it is.
Variant Dereferenced(const Variant& variant);

/// Stores `source`, converted to `target`, in `destination`; they may be the same variant. Fails with 13, 94 (Null),
/// 6, 7, or Error::NotANumber. A failure leaves a variant that is converted in place as it was; any other destination
/// is left Empty, or Null when the source is.
[[nodiscard]] Error _MOXVARIANTCHANGETYPE(MOXCONTEXT& context, Variant& destination, const Variant& source,
                                          VarType target);

/// Asks an object for its default member. True when the Empty variant `result` now owns a value that is not an object.
bool GetDefaultValue(MOXCONTEXT& context, const Variant& object, Variant& result);

/// Gives a field read by Input # the type that its text suggests. Fails only for lack of memory.
[[nodiscard]] Error VariantFromText(MOXCONTEXT& context, Variant& result, std::string_view text);

/// A variant that starts Empty and is cleared when it goes out of scope.
class ScopedVariant : public Variant {
public:
    explicit ScopedVariant(MOXCONTEXT& context) : Variant{}, context_{context} {}
    /// Takes over what `owned` owns.
    ScopedVariant(MOXCONTEXT& context, const Variant& owned) : Variant{owned}, context_{context} {}
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    ~ScopedVariant() { _MOXVARIANTCLEAR(context_, *this); }

    /// Hands the value, and its ownership, to the caller.
    [[nodiscard]] Variant release() {
        const Variant owned = *this;
        setType(VarType::Empty);
        return owned;
    }

private:
    MOXCONTEXT& context_;
};

}  // namespace kx
