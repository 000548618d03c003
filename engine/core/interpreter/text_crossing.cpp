#include "engine/core/interpreter/text_crossing.h"

#include <algorithm>

#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/call_frame.h"
#include "engine/core/interpreter/prepared_procedure.h"
#include "engine/core/modules/module_format.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/core/values/variant.h"
#include "platform/memory/far.h"
#include "platform/memory/unaligned.h"

namespace kx::interpreter {
namespace {

std::string_view TextAt(uint32_t place, bool isVariant) {
    if (!isVariant) return TextOf(*PointerAt<StringDescr>(place));
    const Variant& variant = *PointerAt<Variant>(place);
    return variant.is(VarType::String) ? variant.text() : std::string_view{};
}

Error SetTextAt(moxThread& thread, uint32_t place, bool isVariant, std::string_view text) {
    if (isVariant) return SetVariantText(thread, *PointerAt<Variant>(place), text);
    return SetStringDescr(thread.heap(), *PointerAt<StringDescr>(place), text);
}

/// Whether the value at `place` holds text that a conversion may change.
bool HoldsText(uint32_t place, bool isVariant) {
    if (place == 0) return false;
    return !isVariant || PointerAt<Variant>(place)->is(VarType::String);
}

}  // namespace

void TextCrossing::convert(moxThread& thread, uint32_t place, bool isVariant) {
    if (!HoldsText(place, isVariant)) return;
    // The same variable may be passed twice, and is converted once.
    if (std::any_of(arguments_.begin(), arguments_.end(), [&](const Argument& each) { return each.place == place; }))
        return;
    const std::string_view text = TextAt(place, isVariant);
    std::string converted = platform::TextInEncoding(text, caller_, callee_);
    if (converted == text) return;
    arguments_.push_back({place, isVariant, std::string{text}, std::move(converted)});
    thread.check(SetTextAt(thread, place, isVariant, arguments_.back().converted));
}

void TextCrossing::enter(moxThread& thread, const ProcPrototype& prototype) {
    // Each parameter is a reference, the first nearest the frame, and a String or Variant result's lies below them.
    const std::byte* const argumentsEnd = thread.machine.registers.frame - kFrameHeaderSize;
    const size_t count = prototype.parameterTypes.size();
    if (count * kSlotSize != thread.machine.frame().procedure->argumentBytes) return;
    const TypeHandle result = prototype.resultType;
    if (result.is(TypeCode::String) || result.is(TypeCode::Variant)) {
        result_ = Load<uint32_t>(argumentsEnd - (count + 1) * kSlotSize);
        resultIsVariant_ = result.is(TypeCode::Variant);
    }
    for (size_t index = 0; index < count; ++index) {
        const TypeHandle type = prototype.parameterTypes[index];
        if (type.isArray() || !(type.is(TypeCode::String) || type.is(TypeCode::Variant))) continue;
        convert(thread, Load<uint32_t>(argumentsEnd - (index + 1) * kSlotSize), type.is(TypeCode::Variant));
    }
}

void TextCrossing::leave(moxThread& thread) noexcept {
    try {
        for (const Argument& argument : arguments_) {
            if (!HoldsText(argument.place, argument.isVariant)) continue;
            const std::string_view now = TextAt(argument.place, argument.isVariant);
            // What the callee left alone is the caller's own again, even where the callee's encoding lacks some of it.
            const std::string back =
                now == argument.converted ? argument.original : platform::TextInEncoding(now, callee_, caller_);
            (void)SetTextAt(thread, argument.place, argument.isVariant, back);
        }
        if (HoldsText(result_, resultIsVariant_)) {
            const std::string back = platform::TextInEncoding(TextAt(result_, resultIsVariant_), callee_, caller_);
            (void)SetTextAt(thread, result_, resultIsVariant_, back);
        }
    } catch (const std::bad_alloc&) {
        // The texts stay as the callee spelt them.
    }
}

}  // namespace kx::interpreter
