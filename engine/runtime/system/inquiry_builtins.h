// The builtins that ask about the thread's state, or about the shape of a value rather than its contents.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/values/array_block.h"
#include "engine/runtime/arguments.h"

namespace kx::runtime {

/// Err and Erl.
int16_t errorNumber(moxThread& thread);
int32_t erl(moxThread& thread);
/// Err = number. It raises nothing, and leaves the line and the message as they are.
void setErrorNumber(moxThread& thread, int16_t number);

/// Error$: the current error's own message, else the number's text, else the host's; empty when nobody has one.
std::string errorText(moxThread& thread, int16_t number);
std::string currentErrorText(moxThread& thread);

bool isEmpty(const Variant& value);
bool isNull(const Variant& value);
bool isMissing(const Variant& value);
/// True for Empty and for a Date too.
bool isNumeric(Context& context, const Variant& value);
bool isDate(Context& context, const Variant& value);
int16_t varType(const Variant& value);

int16_t lBound(Context& context, const ArrayDescr& array, int16_t dimension);
int16_t uBound(Context& context, const ArrayDescr& array, int16_t dimension);

/// The text that the run was started with.
std::string command(moxThread& thread);
std::string_view moxOs();

}  // namespace kx::runtime
