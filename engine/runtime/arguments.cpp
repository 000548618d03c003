/*
 * Converts the Variant arguments of builtins into owned results, through the engine's type change
 * and default-member lookup, and raises on the context where those fail.
 */
#include "engine/runtime/arguments.h"

#include "engine/core/values/arithmetic.h"

namespace kx::runtime {

ScopedVariant CoerceArgument(Context& context, const Variant& argument, VarType type) {
    Variant result{};
    const Error status = _MOXVARIANTCHANGETYPE(context, result, IsMissing(argument) ? Variant{} : argument, type);
    // Running out of memory keeps its own error; any other failed conversion becomes a type
    // mismatch.
    if (Failed(status)) context.raise(status == Error::OutOfMemory ? status : Error::TypeMismatch);
    return {context, result};
}

ScopedVariant ConvertArgument(Context& context, const Variant& argument, VarType type) {
    Variant result{};
    context.check(RunTimeErrorOf(_MOXVARIANTCHANGETYPE(context, result, argument, type)));
    return {context, result};
}

ScopedVariant DefaultValueOf(Context& context, const Variant& object, Error failure) {
    Variant result{};
    if (!GetDefaultValue(context, object, result)) context.raise(failure);
    return {context, result};
}

}  // namespace kx::runtime
