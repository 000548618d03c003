#include "engine/runtime/system/console.h"

#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/core/values/string_descriptor.h"
#include "engine/runtime/dialogs/input_box.h"
#include "engine/runtime/dialogs/message_box.h"

namespace kx::runtime {
namespace {

struct ScopedDescr : StringDescr {
    ScopedDescr() : StringDescr{} {}
    ScopedDescr(const ScopedDescr&) = delete;
    ScopedDescr& operator=(const ScopedDescr&) = delete;
    ~ScopedDescr() { FreeStringDescr(*this); }
};

void CallEmitRoutine(moxThread& thread, const StringDescr& text, uint16_t flags) {
    thread.suspension.resuming = false;
    const RuntimeCall call(thread);
    if (const MOXEMITPROC emit = thread.owner().hooks.emit) emit(&text, flags);
}

Error CallUserIoRoutine(moxThread& thread, const StringDescr& text, StringDescr* reply) {
    const HostHooks& hooks = thread.owner().hooks;
    const RuntimeCall call(thread);
    // Only the extended form can ask its context whether it is being called again, so only it has the flag kept.
    if (hooks.userIoTakesContext()) {
        return ToError(reinterpret_cast<MOXUSERIOEXPROC>(hooks.userIo)(&text, reply, thread.handle()));
    }
    thread.suspension.resuming = false;
    return ToError(reinterpret_cast<MOXUSERIOPROC>(hooks.userIo)(&text, reply));
}

std::string ShowInBox(moxThread& thread, uint16_t request, std::string_view text) {
    const Waiting waiting = (request & user_io::kCannotWait) != 0 ? Waiting::Blocks : Waiting::MaySuspend;
    if ((request & user_io::kInput) != 0) return RunInputBox(thread, {.prompt = text}, waiting);
    RunMessageBox(thread, text, 0, {}, waiting);
    return {};
}

std::string GiveToHost(moxThread& thread, uint16_t request, std::string_view text) {
    ScopedDescr line;
    AssignStringDescr(thread, line, text);
    if ((request & user_io::kEmit) != 0) {
        CallEmitRoutine(thread, line, request & user_io::kStatementFlags);
        return {};
    }

    ScopedDescr reply;
    const Error answer = CallUserIoRoutine(thread, line, (request & user_io::kInput) != 0 ? &reply : nullptr);
    if (answer != Error::Suspended) return IncomingText(thread, TextOf(reply));
    if ((request & user_io::kCannotWait) == 0) thread.requestSuspension();
    return {};
}

}  // namespace

std::string EmitUserIo(moxThread& thread, uint16_t request, std::string_view text) {
    if ((request & user_io::kEmit) == 0 && !thread.owner().hooks.userIo) return ShowInBox(thread, request, text);
    const platform::ScriptEncoding encoding = RunningEncoding(&thread);
    if (encoding == platform::ScriptEncoding::Utf8 && platform::IsWellFormedUtf8(text))
        return GiveToHost(thread, request, text);

    // The host gets UTF-8, read sequence by sequence from a module in UTF-8 and from the code page from one in
    // Windows-1252, whose bytes could read either way. A line's UTF-8 may outgrow a string, and then goes in pieces
    // that end at characters and never between the CR and the LF of a line end, the last with the request.
    const std::string shown = platform::ToConsoleText(text, encoding);
    std::string_view rest = shown;
    while (rest.size() > kMaxDescrLength) {
        size_t end = platform::WholeCharactersLength(rest, kMaxDescrLength, platform::ScriptEncoding::Utf8);
        if (rest[end - 1] == '\r' && rest[end] == '\n') --end;
        GiveToHost(thread, request & ~user_io::kInput, rest.substr(0, end));
        rest.remove_prefix(end);
    }
    return GiveToHost(thread, request, rest);
}

}  // namespace kx::runtime
