// Input #, Line Input #, their console forms, and Input$. A statement is a start call, a call for each variable, and
// inputTerm. A file that has nothing left for an item is error 62; the console then gives 0, "" or Empty.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/runtime/arguments.h"

namespace kx::runtime {

void fileInputInit(moxThread& thread, int16_t number);
/// Asks for one line, which is all the data of the statement. The thread may be suspended meanwhile.
void userInputInit(moxThread& thread, std::string_view prompt);
void inputTerm(moxThread& thread);

/// A number ends at a blank, a comma or a line end. What is no number reads as 0, a fraction is cut off for an
/// Integer or Long, and a value out of range is error 6.
void inputInteger(moxThread& thread, NumberTarget<int16_t> target);
void inputLong(moxThread& thread, NumberTarget<int32_t> target);
void inputSingle(moxThread& thread, NumberTarget<float> target);
void inputDouble(moxThread& thread, NumberTarget<double> target);
void inputCurrency(moxThread& thread, NumberTarget<Currency> target);

/// A text between double quotes, or else up to a comma or a line end.
void inputString(moxThread& thread, StringDescr& target);
/// The same, but a text without quotes gets the type that it looks like.
void inputVariant(moxThread& thread, Variant& target);
void lineInput(moxThread& thread, StringDescr& target);

/// Input$(count, #number). The result is valid until the channel is next used.
std::string_view inputCharacters(Context& context, int16_t count, int16_t number);

}  // namespace kx::runtime
