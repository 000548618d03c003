// Constant values: how they are made, and how they become code.
#include "engine/compiler/codegen/constants.h"

#include <string>

#include "engine/compiler/codegen/builtin_types.h"
#include "engine/compiler/codegen/compile_context.h"
#include "engine/compiler/codegen/nodes.h"
#include "engine/compiler/codegen/references.h"
#include "engine/core/values/string_descriptor.h"

namespace kx::compiler {
namespace {

// Makes constant operands and turns them into push instructions only when EmitConstant is called,
// so that a constant needs no code before then. The Make functions wrap a Variant through
// ConstantOf, which takes the operand's type from the Variant. EmitConstant then replaces the
// constant with a code value, and passes references on to CompileReferenceValue.
ParserValue ConstantOf(const Variant& variant) {
    return {.type = DeclaredTypeOf(variant.varType()), .flags = {.constant = true}, .constant = variant};
}

/// Pushes the first `sizeof(Bits)` bytes of the constant's value, as words from the lowest.
template <typename Bits>
void EmitImmediate(moxParser& parser, const Variant& constant, Op pushZero, Op push) {
    // The raw bits are compared, not the number, so a Double of minus zero is not taken for zero
    // and keeps its sign. A Long of 65537 is pushed as the words 1 and 1.
    const Bits bits = Load<Bits>(&constant.value);
    if (bits == 0) {
        parser.code.emit(pushZero);
    } else if constexpr (sizeof(Bits) == 4) {
        parser.code.emit(push, bits, bits >> 16);
    } else {
        parser.code.emit(push, bits, bits >> 16, bits >> 32, bits >> 48);
    }
}

}  // namespace

ParserValue MakeIntegerConstant(int16_t number) {
    return ConstantOf(Variant::ofInteger(number));
}

ParserValue MakeLongConstant(int32_t number) {
    return ConstantOf(Variant::ofLong(number));
}

ParserValue MakeSingleConstant(float number) {
    return ConstantOf(Variant::ofSingle(number));
}

ParserValue MakeDoubleConstant(double number) {
    return ConstantOf(Variant::ofDouble(number));
}

ParserValue MakeCurrencyConstant(int64_t scaled) {
    return ConstantOf(Variant::ofCurrency({scaled}));
}

ParserValue MakeDateConstant(double serial) {
    return ConstantOf(Variant::ofDate(serial));
}

ParserValue MakeStringConstant(moxParser& parser, std::string_view text) {
    // The text is copied into the node pool, so the caller's own need not outlive the call.
    return ConstantOf(Variant::ofString(parser.nodes.makeString(text)));
}

ParserValue MakeNullConstant() {
    ParserValue null = ConstantOf(Variant::ofType(VarType::Null));
    // Null has no declared type of its own and can only be held by a Variant.
    null.type = TypeCode::Variant;
    return null;
}

ParserValue MakeNothingConstant() {
    ParserValue nothing = ConstantOf(Variant::ofObject(nullptr, 0));
    nothing.flags.wantsObject = true;
    return nothing;
}

ParserValue MakeConstantVariant(moxParser& parser, const Variant& variant) {
    return variant.is(VarType::String) ? MakeStringConstant(parser, variant.text()) : ConstantOf(variant);
}

void ResetConstantValue(ParserValue& value) {
    value = MakeLongConstant(0);
}

void EmitConstant(moxParser& parser, ParserValue& value) {
    if (value.flags.reference) return CompileReferenceValue(parser, value);
    if (!value.flags.constant) return;

    // The copy is needed because the next line overwrites the operand, constant included. That
    // line also takes the position before anything is emitted, so it marks the first push.
    const Variant constant = value.constant;
    value = MakeCodeValue(DeclaredTypeOf(constant.varType()), parser.code.position());
    switch (constant.varType()) {
        case VarType::Integer: EmitPushInteger(parser, Load<int16_t>(&constant.value)); break;
        case VarType::Long:
        // Single shares the path of Long, as only its four bytes matter here.
        case VarType::Single: EmitImmediate<uint32_t>(parser, constant, Op::PUSHZ4, Op::PUSHI4); break;
        case VarType::Double:
        case VarType::Currency:
        case VarType::Date: EmitImmediate<uint64_t>(parser, constant, Op::PUSHZ8, Op::PUSHI8); break;
        case VarType::String: EmitStringConstant(parser, constant.text()); break;
        case VarType::Object: parser.code.emit(Op::PUSHZ4); break;
        default: break;  // Empty, Null and Missing get their code when they are converted.
    }
}

CodePosition EmitStringConstant(moxParser& parser, std::string_view text) {
    if (text.empty()) return parser.code.emit(Op::NULL_STRING);

    // The stored form is a 16-bit length, the text and a closing zero byte, which the size plus
    // one takes in: a text of two characters takes 5 bytes.
    std::string stored(sizeof(uint16_t), '\0');
    Store<uint16_t>(stored.data(), static_cast<uint16_t>(text.size()));
    stored += text;
    const uint16_t offset = parser.image.AllocConstantSpace(stored.c_str(), stored.size() + 1);
    // The descriptor only points into the constant data, so it must not lie where the frame frees descriptors.
    return parser.code.emit(Op::CONST_STRING_W, AllocStatementBytes(parser, sizeof(StringDescr)), offset);
}

}  // namespace kx::compiler
