// Raising and reporting through a sink.
#include "engine/core/values/error_sink.h"

#include "engine/core/instance/error_texts.h"

namespace kx {

ErrorMessage::ErrorMessage(std::string_view text, platform::ScriptEncoding encoding) noexcept : encoding_(encoding) {
    platform::CopyTextBounded(characters_.data(), std::ssize(characters_), text, encoding);
}

// The flag is set only if the sink returns; a sink that unwinds leaves it as it was.
void RaiseSinkError(moxErrorSink& sink, Error code, uint32_t flags) {
    sink.raise(code, flags);
    sink.errorOccurred = true;
}

void ReportSinkError(moxErrorSink& sink, Error code, std::initializer_list<MessageArgument> arguments,
                     platform::ScriptEncoding encoding) {
    sink.report(code, FormatErrorMessage(sink.owner(), code, arguments, encoding));
    // A warning, from -9999 to -9000, leaves the flag alone, so ReportFirstSinkError can still
    // report an error after it.
    if (!IsWarning(code)) sink.errorOccurred = true;
}

// The message is not even formatted once an error has occurred. Here a warning sets the flag too,
// since ReportSinkErrorArg does so for every code.
void ReportFirstSinkError(moxErrorSink& sink, Error code, std::initializer_list<MessageArgument> arguments,
                          platform::ScriptEncoding encoding) {
    if (!sink.errorOccurred)
        ReportSinkErrorArg(sink, code, FormatErrorMessage(sink.owner(), code, arguments, encoding));
}

void ReportSinkErrorArg(moxErrorSink& sink, Error code, std::string_view text) {
    sink.report(code, text);
    sink.errorOccurred = true;
}

// Call this only inside a catch handler: the bare throw ends the process when no exception is
// being handled. Only the number survives; a raised error's text and isTrappable are dropped.
Error CurrentExceptionAsError() noexcept {
    try {
        throw;
    } catch (const RaisedError& error) {
        return error.code;
    } catch (const std::bad_alloc&) {
        return Error::OutOfMemory;
    } catch (...) {
        return Error::Internal;
    }
}

}  // namespace kx
