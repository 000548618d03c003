// The errors and warnings of one compile: counted, and passed to the host with the place they belong to.
// A report returns, so that compiling goes on, unless the host asks to stop or memory has run out; then, as after a
// fatal error, a RaisedError unwinds to the compile's entry.
#pragma once

#include <kx/base.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/values/context.h"
#include "engine/core/values/error_sink.h"
#include "platform/text/utf8.h"

namespace kx::compiler {

/// Where the scanner is. It keeps this up to date.
struct SourcePlace {
    std::string name;  ///< Of the source, or of the include file being read.
    int line = 0;      ///< In that file.
};

class Diagnostics {
public:
    explicit Diagnostics(Instance& instance);
    Diagnostics(const Diagnostics&) = delete;
    Diagnostics& operator=(const Diagnostics&) = delete;

    /// `callback` is null, a MOXCOMPILEERRORPROC or, `withContext`, a MOXCOMPILEERRORPROCEX.
    void setCallback(MOXPROC callback, bool withContext);

    /// Reports an error or warning; `arguments` (texts and numbers) fill the placeholders of its message.
    template <typename... Arguments>
    void report(Error code, const Arguments&... arguments) {
        ReportSinkError(sink_, code, {MessageArgument{arguments}...}, context_.messageEncoding());
    }

    /// The same, unless the statement has had an error already.
    template <typename... Arguments>
    void reportFirst(Error code, const Arguments&... arguments) {
        ReportFirstSinkError(sink_, code, {MessageArgument{arguments}...}, context_.messageEncoding());
    }

    /// Reports an error and ends the compile, whose result it becomes.
    template <typename... Arguments>
    [[noreturn]] void fatal(Error code, const Arguments&... arguments) {
        report(code, arguments...);
        throw RaisedError{code};
    }

    bool statementFailed() const { return sink_.errorOccurred; }
    /// Lets the next statement report its first error.
    void endStatement() { ClearSinkError(sink_); }

    /// Stops at 32767, since it is the compile's result.
    int16_t errorCount() const { return errorCount_; }
    int lastErrorLine() const { return lastErrorLine_; }

    /// What the host's callbacks and the folding of constants are given. An error posted on it is reported by
    /// `raisePendingError`.
    MOXCONTEXT& context() { return context_; }
    /// How the compile's context reads text.
    void setTextEncoding(platform::ScriptEncoding encoding) { context_.encoding = encoding; }
    /// How the file being read is written, which is how the messages about it quote it.
    void setFileEncoding(platform::ScriptEncoding encoding) { context_.fileEncoding = encoding; }

    SourcePlace place;

private:
    class Sink final : public moxErrorSink {
    public:
        explicit Sink(Diagnostics& diagnostics) : diagnostics_(diagnostics) {}
        Instance* owner() override { return &diagnostics_.instance_; }
        void raise(Error code, uint32_t flags) override;
        void report(Error code, std::string_view text) override { diagnostics_.ReportMessage(code, text); }

    private:
        Diagnostics& diagnostics_;
    };

    class CompileContext final : public MOXCONTEXT {
    public:
        using MOXCONTEXT::MOXCONTEXT;
        void raisePendingError() override;
        platform::ScriptEncoding textEncoding() const override { return encoding; }
        platform::ScriptEncoding messageEncoding() const override { return fileEncoding; }

        /// That of the source, so that constants fold as they would compute when the module runs.
        platform::ScriptEncoding encoding = platform::ScriptEncoding::Utf8;
        platform::ScriptEncoding fileEncoding = platform::ScriptEncoding::Utf8;
    };

    void ReportMessage(Error code, std::string_view text);
    int16_t callHost(Error code, const char* text);

    Instance& instance_;
    Sink sink_{*this};
    CompileContext context_;
    MOXPROC callback_ = nullptr;
    bool callbackTakesContext_ = false;
    int16_t errorCount_ = 0;
    int lastErrorLine_ = 0;
};

}  // namespace kx::compiler
