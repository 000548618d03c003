// How errors travel: the one exception type, the sink through which engine code raises and reports numbered errors,
// and the boundary at which an export turns the exception back into a status.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string_view>
#include <type_traits>

#include "engine/core/values/errors.h"
#include "engine/core/values/message_format.h"

namespace kx {

class Instance;

/// The text that goes with an error: cut to kMaxMessageLength at whole characters of the encoding of the text that
/// it quotes, NUL-terminated, and kept without an allocation.
class ErrorMessage {
public:
    ErrorMessage() = default;
    ErrorMessage(std::string_view text, platform::ScriptEncoding encoding) noexcept;

    bool empty() const { return characters_[0] == '\0'; }
    void clear() { characters_[0] = '\0'; }
    const char* c_str() const { return characters_.data(); }
    std::string_view view() const { return c_str(); }
    /// How the text reads, which a copy of it into a smaller buffer must know to keep its characters whole.
    platform::ScriptEncoding encoding() const { return encoding_; }

private:
    std::array<char, kMaxMessageLength + 1> characters_{};
    platform::ScriptEncoding encoding_ = platform::ScriptEncoding::Utf8;
};

/// Carries a raised error to the run driver or the compile entry. It never crosses host code.
struct RaisedError {
    Error code;
    bool isTrappable = true;  ///< Whether On Error may take it.
    ErrorMessage text{};      ///< Empty when the number's standard text applies.
};

/// For the flags of moxErrorSink::raise: On Error does not get to see this error.
inline constexpr uint32_t kRaiseUntrappable = 1;

/// Where the errors of an instance, a thread or a compile go. A thread's sink unwinds the run, a compile's reports the
/// error and returns, and an instance's does nothing.
class moxErrorSink {
public:
    virtual ~moxErrorSink() = default;

    /// The instance whose texts are used for messages; null for the engine's own.
    virtual Instance* owner() = 0;
    virtual void raise(Error code, uint32_t flags) = 0;
    virtual void report(Error code, std::string_view text) = 0;

    /// Set by the functions below, until ClearSinkError.
    bool errorOccurred = false;
};

void RaiseSinkError(moxErrorSink& sink, Error code, uint32_t flags = 0);

/// Reports the error's message with its placeholders filled in: `ReportSinkError(sink, code, {name, position},
/// encoding)`. The message is cut at whole characters of `encoding`, that of the text that the arguments quote.
void ReportSinkError(moxErrorSink& sink, Error code, std::initializer_list<MessageArgument> arguments,
                     platform::ScriptEncoding encoding);

/// The same, unless an error has occurred already.
void ReportFirstSinkError(moxErrorSink& sink, Error code, std::initializer_list<MessageArgument> arguments,
                          platform::ScriptEncoding encoding);

/// Reports a message that is ready.
void ReportSinkErrorArg(moxErrorSink& sink, Error code, std::string_view text);

inline void ClearSinkError(moxErrorSink& sink) {
    sink.errorOccurred = false;
}

/// The error that the exception being handled stands for: a raised error's own number, 7 for lack of memory, else 51.
Error CurrentExceptionAsError() noexcept;

/// The boundary of an export that returns a status: `return ExportStatus([&] { return DoIt(...); });`.
/// The body returns an Error, a number, or nothing (success).
template <class Body>
MOXSTATUS ExportStatus(Body&& body) noexcept {
    try {
        if constexpr (std::is_void_v<decltype(body())>) {
            body();
            return 0;
        } else {
            return static_cast<MOXSTATUS>(body());
        }
    } catch (...) {
        return ToStatus(CurrentExceptionAsError());
    }
}

/// The boundary of an export that returns anything else: gives `failure` when the body throws.
template <class Result, class Body>
Result ExportValue(Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

}  // namespace kx
