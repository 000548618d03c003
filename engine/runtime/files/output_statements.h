// Print, Write and Emit. A statement is a start call, a call for each item and an end call, which hands the
// collected line over in one piece: to the file, the console or the host's emit routine.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/runtime/arguments.h"

namespace kx::runtime {

/// Starts a statement on an Output or Append channel, or for -1 on the emit routine.
void outputInit(moxThread& thread, int16_t number);
void screenOutputInit(moxThread& thread);

/// The console may suspend the thread here. The low four `flags` go to the emit routine.
void outputTerm(moxThread& thread);
void outputTermFlags(moxThread& thread, int16_t flags);

/// The items of Print, each with what follows it: 1 for a comma, 3 for the line end, 0 or 2 for nothing.
/// A number has a blank after it, and one before it in place of a minus sign.
void printInteger(moxThread& thread, int16_t number, int16_t separator);
void printLong(moxThread& thread, int32_t number, int16_t separator);
void printSingle(moxThread& thread, float number, int16_t separator);
void printDouble(moxThread& thread, double number, int16_t separator);
void printCurrency(moxThread& thread, Currency number, int16_t separator);
void printString(moxThread& thread, std::string_view text, int16_t separator);
void printVariant(moxThread& thread, const Variant& value, int16_t separator);
void printDelimiter(moxThread& thread, int16_t separator);
void spc(moxThread& thread, int16_t count);
/// Moves to a column, counted from 1; on the next line when it has been passed.
void tab(moxThread& thread, int16_t column);

/// The items of Write, in the form that Input reads back.
void writeInteger(moxThread& thread, int16_t number);
void writeLong(moxThread& thread, int32_t number);
void writeSingle(moxThread& thread, float number);
void writeDouble(moxThread& thread, double number);
void writeCurrency(moxThread& thread, Currency number);
void writeString(moxThread& thread, std::string_view text);
void writeVariant(moxThread& thread, const Variant& value);

/// Width #number, width: Print starts a new line rather than let an item pass it. 0 lets lines run on.
void setWidth(Context& context, int16_t width, int16_t number);

}  // namespace kx::runtime
