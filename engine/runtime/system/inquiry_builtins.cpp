#include "engine/runtime/system/inquiry_builtins.h"

#include "engine/core/instance/error_texts.h"
#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/interpreter/text_crossing.h"
#include "engine/core/modules/module.h"
#include "engine/core/values/text_conversion.h"

namespace kx::runtime {
namespace {

/// Whether a String, lent or not, converts as CDbl and CDate would convert it. It is read where it stands.
bool IsNumberText(const Variant& value) {
    double number = 0;
    // A conversion takes a null string for 0, and CDbl refuses it.
    return value.hasText() && !value.anyText().empty() && !Failed(TextToNumber(number, value.anyText()));
}

bool IsDateText(Context& context, const Variant& value) {
    double serial = 0;
    return value.hasText() && !Failed(TextToDate(context, serial, value.anyText()));
}

ArrayBounds BoundsOf(Context& context, const ArrayDescr& array, int16_t dimension) {
    if (!array.block || dimension < 1 || dimension > array.block->dimensionCount) {
        context.raise(Error::SubscriptOutOfRange);
    }
    return array.block->bounds()[dimension - 1];
}

/// The text that one of the host's routines puts into a buffer; empty when it answers that it has none.
std::string AskHost(moxThread& thread, auto routine) {
    char buffer[kMaxMessageLength + 1] = {};
    const RuntimeCall call(thread);
    if (routine(buffer, int16_t{sizeof buffer}) <= 0) return {};
    return {buffer, strnlen(buffer, kMaxMessageLength)};
}

}  // namespace

int16_t errorNumber(moxThread& thread) {
    return ToStatus(thread.error.code);
}

int32_t erl(moxThread& thread) {
    return thread.error.line;
}

void setErrorNumber(moxThread& thread, int16_t number) {
    if (number < 0) thread.raise(Error::InvalidProcedureCall);
    // A recorded message belongs to the error it came with.
    if (ToError(number) != thread.error.code) thread.error.text.clear();
    thread.error.code = ToError(number);
}

std::string errorText(moxThread& thread, int16_t number) {
    const Error error = ToError(number);
    // A recorded message stands for its error for as long as that is the current one.
    if (Failed(error) && error == thread.error.code && !thread.error.text.empty()) {
        // The message is spelt as the module where the error happened spells its text, which need not be this one.
        const ModuleRecord* const failed = thread.owner().state<ModuleTable>().find(thread.error.module);
        const std::string_view text = thread.error.text.view();
        return failed ? platform::TextInEncoding(text, failed->encoding, RunningEncoding(&thread)) : std::string{text};
    }

    Instance& instance = thread.owner();
    const auto fromResources = [&](char* buffer, int16_t size) {
        return CallResourceRoutine(instance, TextIdOf(error), buffer, size);
    };
    std::string text = TextWithoutArguments(
        instance.texts.resourceRoutine() ? AskHost(thread, fromResources) : std::string{EngineText(TextIdOf(error))});
    if (!text.empty() || !instance.hooks.errorText) return text;
    return AskHost(thread, [&](char* buffer, int16_t size) { return instance.hooks.errorText(number, buffer, size); });
}

std::string currentErrorText(moxThread& thread) {
    return errorText(thread, errorNumber(thread));
}

// Lent text is a String to these, which read no more of it than they need.

bool isEmpty(const Variant& value) {
    return value.is(VarType::Empty);
}

bool isNull(const Variant& value) {
    return value.is(VarType::Null);
}

bool isMissing(const Variant& value) {
    return IsMissing(value);
}

bool isNumeric(Context& /*context*/, const Variant& value) {
    return value.is(VarType::Empty) || IsNumeric(value.varType()) || IsNumberText(value);
}

bool isDate(Context& context, const Variant& value) {
    return value.is(VarType::Date) || IsDateText(context, value);
}

int16_t varType(const Variant& value) {
    return static_cast<int16_t>(value.isLentText() ? VarType::String : value.varType());
}

int16_t lBound(Context& context, const ArrayDescr& array, int16_t dimension) {
    return BoundsOf(context, array, dimension).lower;
}

int16_t uBound(Context& context, const ArrayDescr& array, int16_t dimension) {
    return BoundsOf(context, array, dimension).upper;
}

std::string command(moxThread& thread) {
    return IncomingText(thread, thread.commandLine);
}

std::string_view moxOs() {
    // Scripts test this to choose their path syntax, and drive letters and backslashes do work here.
    return "WIN";
}

}  // namespace kx::runtime
