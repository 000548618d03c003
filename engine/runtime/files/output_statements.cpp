/*
 * Turns each item of a Print or Write statement into text and passes it to the OutputLine that the
 * running frame holds through OutputSlot. A start call checks its channel, then takes a state and
 * starts it; each item call looks that state up again; the end call flushes it and puts it back
 * for reuse. Print items go through PrintNumber or printString with a separator, Write items
 * through WriteItem with an optional quote. The Variant forms pick a route by type and then join
 * the same paths. An item or end call needs a start call before it.
 */
#include "engine/runtime/files/output_statements.h"

#include <cmath>

#include "engine/core/instance/instance.h"
#include "engine/core/values/text_conversion.h"
#include "engine/runtime/files/output_line.h"
#include "engine/runtime/files/statement_slot.h"
#include "engine/runtime/format/date_mask.h"

namespace kx::runtime {
namespace {

using OutputSlot = StatementSlot<OutputLine, StatementKind::Output>;

constexpr std::string_view kNullText = "#NULL#";

/// The text of a value from Integer to Currency; error 13 for any other.
NumberText TextOfNumber(Context& context, const Variant& number) {
    // Each case reads the member that matches the type, which also picks the NumberToText overload
    // for it.
    switch (number.varType()) {
        case VarType::Integer: return NumberToText(number.value.integer);
        case VarType::Long: return NumberToText(number.value.longInteger);
        case VarType::Single: return NumberToText(number.value.single);
        case VarType::Double: return NumberToText(number.value.real);
        case VarType::Currency: return NumberToText(number.currency());
        default: context.raise(Error::TypeMismatch);
    }
}

void PrintNumber(moxThread& thread, std::string_view number, int16_t separator) {
    OutputLine& line = OutputSlot::current(thread);
    line.printNumber(number);
    line.separate(PrintSeparator{separator});
}

// Numbers pass no quote and go out bare, strings pass a double quote and dates a #.
void WriteItem(moxThread& thread, std::string_view text, std::string_view quote = {}) {
    OutputSlot::current(thread).writeItem(text, quote);
}

// A serial between -1 and 1 has no whole day, so only its time is written: 0.25 takes the first
// mask. 36526 is whole and takes the date alone; 36526.25 takes both.
std::string_view WrittenDateMask(double serial) {
    if (std::fabs(serial) < 1) return "hh:nn:ss";
    return serial == std::trunc(serial) ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss";
}

}  // namespace

void outputInit(moxThread& thread, int16_t number) {
    // The emit routine has no channel to look up, so only its hook is tested. Both checks come
    // before begin, so a refused statement takes no state.
    if (number == OutputLine::kEmitRoutine) {
        if (!thread.owner().hooks.emit) thread.raise(Error::BadFileNumber);
    } else if (!ChannelOf(thread, number).writesText()) {
        thread.raise(Error::BadFileMode);
    }
    OutputSlot::begin(thread).start(thread, number);
}

void screenOutputInit(moxThread& thread) {
    OutputSlot::begin(thread).start(thread, OutputLine::kConsole);
}

void outputTerm(moxThread& thread) {
    outputTermFlags(thread, 0);
}

void outputTermFlags(moxThread& thread, int16_t flags) {
    OutputSlot::current(thread).FlushOutputLine(flags);
    // While a suspension is requested the state must stay in the frame, since the same end call is
    // made again and needs it.
    if (!thread.suspension.requested) OutputSlot::end(thread);
}

void printInteger(moxThread& thread, int16_t number, int16_t separator) {
    PrintNumber(thread, NumberToText(number), separator);
}

void printLong(moxThread& thread, int32_t number, int16_t separator) {
    PrintNumber(thread, NumberToText(number), separator);
}

void printSingle(moxThread& thread, float number, int16_t separator) {
    PrintNumber(thread, NumberToText(number), separator);
}

void printDouble(moxThread& thread, double number, int16_t separator) {
    PrintNumber(thread, NumberToText(number), separator);
}

void printCurrency(moxThread& thread, Currency number, int16_t separator) {
    PrintNumber(thread, NumberToText(number), separator);
}

void printString(moxThread& thread, std::string_view text, int16_t separator) {
    OutputLine& line = OutputSlot::current(thread);
    line.printText(text);
    line.separate(PrintSeparator{separator});
}

void printVariant(moxThread& thread, const Variant& value, int16_t separator) {
    switch (value.varType()) {
        // Empty adds no text, but its separator still takes effect.
        case VarType::Empty: return printString(thread, "", separator);
        case VarType::Null: return printString(thread, kNullText, separator);
        // A date is printed as text, so it gets none of the blanks that printNumber puts around a
        // number.
        case VarType::Date: return printString(thread, FormatDefault(value.value.date), separator);
        case VarType::String: return printString(thread, value.text(), separator);
        // The default value goes through the switch again, so it is laid out by its own type.
        case VarType::Object: return printVariant(thread, DefaultValueOf(thread, value), separator);
        default: return PrintNumber(thread, TextOfNumber(thread, value), separator);
    }
}

void printDelimiter(moxThread& thread, int16_t separator) {
    OutputSlot::current(thread).separate(PrintSeparator{separator});
}

void spc(moxThread& thread, int16_t count) {
    OutputSlot::current(thread).skipColumns(count);
}

void tab(moxThread& thread, int16_t column) {
    OutputSlot::current(thread).moveToColumn(column);
}

void writeInteger(moxThread& thread, int16_t number) {
    WriteItem(thread, NumberToText(number));
}

void writeLong(moxThread& thread, int32_t number) {
    WriteItem(thread, NumberToText(number));
}

void writeSingle(moxThread& thread, float number) {
    WriteItem(thread, NumberToText(number));
}

void writeDouble(moxThread& thread, double number) {
    WriteItem(thread, NumberToText(number));
}

void writeCurrency(moxThread& thread, Currency number) {
    WriteItem(thread, NumberToText(number));
}

void writeString(moxThread& thread, std::string_view text) {
    WriteItem(thread, text, "\"");
}

void writeVariant(moxThread& thread, const Variant& value) {
    switch (value.varType()) {
        // Empty is an item without text or quotes, which keeps it apart from an empty String,
        // written as two quotes.
        case VarType::Empty: return WriteItem(thread, "");
        // Null goes out without quotes, so a String holding the same characters still looks
        // different.
        case VarType::Null: return WriteItem(thread, kNullText);
        case VarType::Date:
            return WriteItem(thread, FormatDate(WrittenDateMask(value.value.date), value.value.date), "#");
        case VarType::String: return writeString(thread, value.text());
        case VarType::Object: return writeVariant(thread, DefaultValueOf(thread, value));
        default: return WriteItem(thread, TextOfNumber(thread, value));
    }
}

void setWidth(Context& context, int16_t width, int16_t number) {
    constexpr int16_t kWidest = 256;
    FileChannel& channel = ChannelOf(context, number);
    // The check comes before the assignment, so a refused width leaves the channel's old one in
    // force.
    if (width < 0 || width > kWidest) context.raise(Error::InvalidProcedureCall);
    channel.width = width;
}

}  // namespace kx::runtime
