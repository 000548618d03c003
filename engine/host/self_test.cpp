// The self-test entries. They use the engine API alone, so their scripts have no TRUE, FALSE or qzRunScript.
#include <kx/engine.h>
#include <kx/self_test.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/exports/entries.h"
#include "engine/core/values/error_sink.h"
#include "engine/host/error_records.h"
#include "engine/runtime/dialogs/message_box.h"
#include "platform/files/paths.h"
#include "platform/text/utf8.h"

namespace kx::host {

namespace {

constexpr const char* kCaption = "Mox Technical Evaluation Kit Error";
constexpr std::string_view kBlanks = " \t";
constexpr size_t kLongestName = 63;
constexpr size_t kLongestArguments = 255;

// ERRPROC gets no pointer to its caller's data, so this variable carries the code of a compile
// error from the callback back to Compile.
MOXSTATUS recordedError = 0;

/// Shows what failed and gives `result`, whatever becomes of the message: with no memory to word it, the bare format
/// goes to stderr, which needs none, and the result still says what failed.
MOXSTATUS Fail(MOXSTATUS result, std::string_view format,
               std::initializer_list<MessageArgument> arguments = {}) noexcept {
    // A status other than 0 means that wording or showing the message threw, and only then does
    // the plain write below run.
    const MOXSTATUS shown = ExportStatus([&] {
        const std::string text{FormatMessageText(format, arguments, platform::ScriptEncoding::Utf8)};
        if (!runtime::ShowFailure(text, kCaption))
            std::fprintf(stderr, "%s: %s\n", kCaption, platform::ToUtf8(text).c_str());
    });
    if (shown != 0) {
        // The format goes out with its placeholders unfilled, and the loop stops at the first
        // piece that cannot be written.
        for (const std::string_view piece :
             {std::string_view{kCaption}, std::string_view{": "}, format, std::string_view{"\n"}}) {
            if (write(STDERR_FILENO, piece.data(), piece.size()) < 0) break;
        }
    }
    return result;
}

std::string_view WithoutLeadingBlanks(const char* commandLine) {
    const std::string_view text = commandLine ? commandLine : "";
    // For a text that is empty or all blanks the search gives npos, which the minimum turns into
    // the size, so the result is empty and substr does not throw.
    return text.substr(std::min(text.find_first_not_of(kBlanks), text.size()));
}

std::string MakeModuleFileName(std::string_view source) {
    // The search starts beyond the folder, so a dot in a folder's name does not count. The first
    // dot after that ends the name: "demo.one.kxs" gives "demo.MXE", and a name with no dot keeps
    // its whole length.
    return std::string{source.substr(0, source.find('.', platform::DirectoryOf(source).size() + 1))} + ".MXE";
}

MOXSTATUS Compile(const std::string& source) {
    const std::string module = MakeModuleFileName(source);
    HMOX instance = nullptr;
    if (MOXINITIATE(&instance, 0) != 0) return Fail(ToStatus(Error::Failed), "MoxInitiate failed");

    // The variable outlives the call, so without this an error of an earlier compile would be
    // returned for this one.
    recordedError = 0;
    MOXSTATUS status = MOXUNLOADBYNAME(instance, source.c_str());
    if (status == 0)
        status = MOXCOMPILE(instance, source.c_str(), module.c_str(), ERRPROC, SAYYESPROC, nullptr, nullptr);
    // The instance is ended before the status is looked at, so a failed compile ends it too.
    if (MOXTERMINATE(instance) != 0) return Fail(ToStatus(Error::Failed), "MoxTerminate failed");
    return recordedError != 0 ? recordedError : status;
}

MOXSTATUS RunIn(HMOX instance, const std::string& module, const std::string& arguments) {
    HMOXTHREAD thread = nullptr;
    if (const MOXSTATUS status = MOXCREATETHREAD(instance, &thread))
        return Fail(status, "MoxCreateThread failed: %d", {status});
    if (const MOXSTATUS status = MOXRUN(thread, module.c_str(), arguments.c_str())) {
        const ErrorRecord error = ErrorOfThread(instance, thread);
        // With code 0 the thread has no error on record to describe, so the message gives the bare
        // status instead.
        if (error.code == 0) return Fail(status, "MoxRun failed: %d", {status});
        return Fail(status, "Error %d in procedure %s (Line %d)", {error.code, error.procedure, error.line});
    }
    const MOXSTATUS status = MOXKILLTHREAD(thread);
    return status == 0 ? status : Fail(status, "MoxKillThread failed: %d", {status});
}

MOXSTATUS Run(std::string_view commandLine) {
    // "demo 1 2" gives the name "demo" and the arguments "1 2". Just one blank is dropped between
    // them, so further blanks stay at the front of the arguments.
    const std::string_view name = commandLine.substr(0, commandLine.find_first_of(kBlanks));
    if (name.size() > kLongestName) return Fail(ToStatus(Error::Failed), "Bad Filename");
    const std::string arguments{platform::WholeCharactersPrefix(
        commandLine.substr(std::min(name.size() + 1, commandLine.size())), kLongestArguments, platform::kHostEncoding)};

    HMOX instance = nullptr;
    if (const MOXSTATUS status = MOXINITIATE(&instance, 0)) return Fail(status, "MoxInitiate failed: %d", {status});
    // The inner boundary turns a throw into a status, so that MOXTERMINATE below still runs.
    const MOXSTATUS status = ExportStatus([&] { return RunIn(instance, MakeModuleFileName(name), arguments); });
    MOXTERMINATE(instance);
    return status;
}

}  // namespace

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

// Whatever the harness cannot do for lack of memory, its own or the engine's, is a failure of the engine: the boundary
// gives -1, as for an instance that cannot be started.
int16_t kx::host::entries::MOXEVALUATIONKITCOMPILE(const char* commandLine) {
    return Compile(std::string{WithoutLeadingBlanks(commandLine)});
}

int16_t kx::host::entries::MOXEVALUATIONKITRUN(const char* commandLine) {
    return ExportStatus([&] { return Run(WithoutLeadingBlanks(commandLine)); });
}

int16_t kx::host::entries::ERRPROC(int16_t kind, MOXSTATUS code, int32_t, const char*, const char*) {
    if (kind != MOX_MESSAGE_ERROR) return 0;
    // A later error overwrites an earlier one, so Compile returns the last that was reported.
    recordedError = code;
    return 1;
}

int16_t kx::host::entries::SAYYESPROC(const char*) {
    return MOX_IMPLICIT_CALL;
}
