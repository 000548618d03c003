// Passing one argument to its parameter: by value, by reference, or by reference through a temporary of the
// parameter's type. The operations report nothing themselves, since only the call knows the argument's number.
#pragma once

#include <cstdint>

#include "engine/compiler/codegen/parser_value.h"
#include "engine/core/values/errors.h"

namespace kx::compiler {

/// What a call description says of each argument. A code below 128 is a value of that many bytes.
namespace argument_code {
inline constexpr uint8_t kInteger = 2;
inline constexpr uint8_t kLong = 4;
inline constexpr uint8_t kAddress = 129;
inline constexpr uint8_t kVariantByValue = 130;
inline constexpr uint8_t kVariantByReference = 131;
inline constexpr uint8_t kStringByValue = 132;
inline constexpr uint8_t kStringByReference = 133;
inline constexpr uint8_t kResultSlot = 134;
inline constexpr uint8_t kDoubleByValue = 135;
inline constexpr uint8_t kSingleByValue = 136;
inline constexpr uint8_t kCurrencyByValue = 137;
inline constexpr uint8_t kDoubleByReference = 138;
inline constexpr uint8_t kCurrencyByReference = 139;
inline constexpr uint8_t kObjectByValue = 140;
inline constexpr uint8_t kObjectByReference = 141;

constexpr int StackBytes(uint8_t code) {
    if (code == kVariantByValue) return 16;
    return code == kDoubleByValue || code == kCurrencyByValue ? 8 : 4;
}
}  // namespace argument_code

/// Whether what the callee leaves in a temporary goes back into the variable or property that it stood for.
enum class CopyBack { Never, Wanted };

/// The node's callee and parameter type have been set. Each sets its argument code and its copy-back code.
Error PassArgument(moxParser& parser, ExpressionNode& node, CopyBack copyBack);
/// An argument beyond the declared parameters, which goes by reference as it is.
Error PassExtraArgument(moxParser& parser, ExpressionNode& node, CopyBack copyBack);
/// Pushes the address for a node whose value is a resolved reference.
Error CompileReferenceArgument(moxParser& parser, ExpressionNode& node, CopyBack copyBack);

/// The conventions that take strings and variants in their automation form.
constexpr bool IsAlternateConvention(uint16_t code) {
    return (code >= 8 && code <= 11) || (code >= 21 && code <= 25);
}

}  // namespace kx::compiler
