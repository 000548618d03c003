/*
 * Carries out the editor's calls on a client in this process. ServeCall picks a function by its
 * number, and Serve decodes the arguments from the payload, makes the call and encodes the result.
 * The functions in served know nothing of frames, so the same ones are also called directly for a
 * client that lives in the editor's own process. Outcomes pair a status with a value, since a
 * raised error cannot cross the link.
 */
#include "engine/host/link/served_calls.h"

#include "engine/host/client.h"
#include "engine/host/host_messages.h"
#include "platform/desktop/window_system.h"
#include "platform/messages/window.h"

namespace kx::host {

namespace {

// One instance exists for each served function, all with the same signature, so that they fit into
// one table. An empty result means that the payload could not be decoded, and EditorLink::serve
// closes the channel on it.
template <auto Function>
std::optional<std::string> Serve(ClientRecord& client, std::string_view payload) {
    const auto arguments = DecodePayload<ArgumentsOf<Function>>(payload);
    if (!arguments) return std::nullopt;
    const auto call = [&](const auto&... each) { return Function(client, each...); };
    if constexpr (std::is_void_v<ResultOf<Function>>) {
        std::apply(call, *arguments);
        // An empty string, not an empty optional: the call was made, and a caller that waits still
        // gets a reply.
        return std::string{};
    } else {
        return EncodePayload(std::apply(call, *arguments));
    }
}

// The position in the call list is the number that travels in a frame, so both processes must be
// built with the list in the same order.
template <auto... Functions>
constexpr auto ServersOf(CallList<Functions...>) {
    return std::array{&Serve<Functions>...};
}

// The record is taken by value because the host writes through the pointer it is sent. The answer
// is fetched in a statement of its own, so that the record is copied into the outcome only after
// the host has changed it.
template <class Record>
Outcome<Record, intptr_t> LetHostAdjust(ClientRecord& client, uint16_t code, Record record) {
    const intptr_t answer = SendToHost(client, code, reinterpret_cast<intptr_t>(&record));
    return {answer, record};
}

/// The outcome of a call that fills in a value.
template <class Value, class Fill>
Outcome<Value> Filled(Fill fill) {
    Outcome<Value> outcome;
    // Errors raised by the fill become the status here. The value is returned even then and may be
    // half filled, so callers must look at the status first.
    outcome.status = ExportStatus([&] { return fill(outcome.value); });
    return outcome;
}

}  // namespace

std::optional<std::string> ServeCall(ClientRecord& client, uint16_t number, std::string_view payload) {
    static constexpr auto kServers = ServersOf(ServedCalls{});
    // The number comes from the other process, so it is checked against the table before it is
    // used as an index. An unknown number ends the same way as a bad payload.
    return number < kServers.size() ? kServers[number](client, payload) : std::nullopt;
}

namespace served {

int16_t Compile(ClientRecord& client, const std::string& path, uint32_t options) {
    return KXCOMPILE(&client, path.c_str(), options);
}

int16_t CompileBuffer(ClientRecord& client, const std::string& text, uint32_t options) {
    // The size is passed along with the text, while Compile hands over its path as a terminated
    // string.
    return KXCOMPILEBUFFER(&client, text.data(), static_cast<uint32_t>(text.size()), options);
}

Outcome<ErrorRecord> GetErrorInfo(ClientRecord& client) {
    return Filled<ErrorRecord>([&](ErrorRecord& error) { return KXGETERRORINFO(&client, &error); });
}

MOXSTATUS ResetErrorInfo(ClientRecord& client) {
    return KXRESETERRORINFO(&client);
}

void MarkErrorReported(ClientRecord& client) {
    _KXERRORHASBEENREPORTED(&client);
}

void SetWindow(ClientRecord& client, uintptr_t window) {
    SetEditorWindow(client, window);
}

void SetModal(ClientRecord& client, int16_t isModal) {
    client.editor.isModal = isModal != 0;
}

int16_t IsAlive(ClientRecord& client) {
    // Being alive is judged by the host's window: a client whose record still exists gives 0 once
    // that window cannot be found.
    return platform::Window::Find(client.host.window) != nullptr;
}

HKXWINDOW GetWindow(ClientRecord& client) {
    return client.host.window;
}

std::string GetTitle(ClientRecord& client) {
    const platform::Window* window = platform::Window::Find(client.host.window);
    return window ? window->title() : "";
}

void Raise(ClientRecord& client) {
    const platform::Window* window = platform::Window::Find(client.host.window);
    // A window may exist without a counterpart on the desktop, and then there is nothing to raise.
    if (!window || !window->desktopWindow()) return;
    if (platform::WindowSystem* desktop = platform::OpenWindowSystem()) desktop->activate(window->desktopWindow());
}

void PlaceBehindEditor(ClientRecord& client) {
    const platform::Window* window = platform::Window::Find(client.host.window);
    // The editor's window is known only after SetWindow has stored one; until then this does
    // nothing.
    if (!window || !window->desktopWindow() || !client.editor.window) return;
    if (platform::WindowSystem* desktop = platform::OpenWindowSystem()) {
        desktop->placeBehind(window->desktopWindow(), static_cast<platform::DesktopWindow>(client.editor.window));
    }
}

std::string GetProductName(ClientRecord& client) {
    return ProductName(client);
}

std::string GetBinaryVersion(ClientRecord& client) {
    return BinaryStreamName(client);
}

std::string GetFullPathName(ClientRecord& client, const std::string& module) {
    // Starts out empty, so a lookup that writes nothing gives an empty string.
    char path[KX_PATH_SIZE] = "";
    _KXGETFULLPATHNAME(&client, module.c_str(), path);
    return path;
}

Outcome<KXFONT, intptr_t> AdjustFont(ClientRecord& client, const KXFONT& font) {
    return LetHostAdjust(client, KXM_GETFONT, font);
}

Outcome<KXPLACEMENT, intptr_t> AdjustPlacement(ClientRecord& client, const KXPLACEMENT& placement) {
    return LetHostAdjust(client, KXM_GETPLACEMENT, placement);
}

std::string AdjustPath(ClientRecord& client, uint16_t code, const std::string& path) {
    // The code comes from the caller and is passed on to the host as a message, so anything but
    // the three path queries gives the path back unchanged.
    if (code != KXM_GETHELPFILE && code != KXM_GETINIFILE && code != KXM_GETCURRENTDIR) return path;
    // The host is shown no default rather than part of one.
    const bool fits = path.size() < KX_PATH_SIZE;
    KXPATHBLOCK block{};
    if (fits) SetField(block.path, path, platform::kHostEncoding);
    SendToHost(client, code, block);
    // A default that fitted is replaced by whatever the block now holds, even by an empty path.
    // One that was too long was not shown to the host, so a block that is still empty means no
    // choice was made, and the long default is returned whole.
    return fits || *block.path ? std::string{FieldText(block.path)} : path;
}

int16_t PostRun(ClientRecord& client, const std::string& path, const std::string& arguments, uint32_t flags) {
    // A run that is posted but has not begun counts as busy too, so the second of two quick
    // requests gets -1 instead of queueing behind the first.
    const bool isBusy = client.runs.isInProgress() || IsRunPosted(client);
    // Both texts must fit into the block with their terminators. A longer one is refused, since a
    // shortened path would name another file.
    if (isBusy || path.size() >= KX_PATH_SIZE || arguments.size() >= KX_PATH_SIZE) return -1;
    KXRUNBLOCK block{.flags = flags};
    SetField(block.path, path, platform::kHostEncoding);
    SetField(block.arguments, arguments, platform::kHostEncoding);
    // The message is only posted: 0 means that the host will get it, not that the run has started.
    return HandToHost(client, KXM_RUN, block.header, sizeof block, Delivery::Posted) ? 0 : -1;
}

void PostStop(ClientRecord& client) {
    HostMessageBlock block{};
    HandToHost(client, KXM_STOP, block, sizeof block, Delivery::Posted);
}

int16_t ChangeRunState(ClientRecord& client, int16_t request) {
    // A Pause that crossed the end of its run must not leave the next one a state to begin with.
    return KXRUNSTATE(&client, client.runs.runningThread ? request : int16_t{KXRS_QUERY});
}

Outcome<KXTHREADID> GetCurrentThread(ClientRecord& client) {
    // At depth 0 there is no run, so currentThread is not looked at and the value stays at its
    // default.
    if (client.runs.depth == 0) return {ToStatus(Error::NotAThread)};
    return {0, IdOfThread(client.runs.currentThread)};
}

Outcome<KXTHREADINFO> GetThreadInfo(ClientRecord& client, KXTHREADID thread) {
    ThreadInfo info{};
    const MOXSTATUS status = MOXGETTHREADINFO(ThreadOfId(client, thread), &info, sizeof info);
    // Threads are given as ids and not as the handles in info, because the receiver may be another
    // process. The order must follow the fields of KXTHREADINFO.
    return {status,
            {info.module, info.procedure, info.line, info.state, info.depth, IdOfThread(info.callerThread),
             IdOfThread(info.nestedThread)}};
}

Outcome<HMOXMODULE> LoadModule(ClientRecord& client, const std::string& path) {
    return Filled<HMOXMODULE>(
        [&](HMOXMODULE& module) { return __KXRPC(&client, KXM_RPCLOAD, 0, client.instance, path.c_str(), &module); });
}

MOXSTATUS UnloadModule(ClientRecord& client, HMOXMODULE module) {
    return static_cast<MOXSTATUS>(__KXRPC(&client, KXM_RPCUNLOAD, 0, client.instance, module));
}

Outcome<HMOXMODULE> FindModule(ClientRecord& client, const std::string& name) {
    return Filled<HMOXMODULE>(
        [&](HMOXMODULE& module) { return MOXFINDMODULE(client.instance, name.c_str(), &module); });
}

Outcome<std::string> GetModuleName(ClientRecord& client, HMOXMODULE module) {
    char name[MOX_NAME_SIZE] = "";
    const MOXSTATUS status = MOXGETMODULENAME(client.instance, module, name);
    // The name is copied into a string of the outcome, so it does not depend on the local array.
    // After a failure it is normally just empty.
    return {status, name};
}

MOXSTATUS SetBreakpoint(ClientRecord& client, int16_t slot, const BreakpointLocation& location, uint16_t flags) {
    const auto status = static_cast<MOXSTATUS>(
        __KXRPC(&client, KXM_RPCBREAKPOINT, 0, client.instance, slot, &location, int{sizeof location}, flags));
    // The client's own note of which slots are set changes only after the engine has accepted the
    // call. The range check guards the array: setting slot 2 stores true there, clearing it stores
    // false, and a negative slot touches nothing.
    if (status == 0 && slot >= 0 && slot < MOX_BREAKPOINT_SLOTS)
        client.editor.breakpoints[slot] = !(flags & MOX_BREAKPOINT_CLEAR);
    return status;
}

Outcome<BreakpointLocation> GetBreakpoint(ClientRecord& client, int16_t slot) {
    return Filled<BreakpointLocation>([&](BreakpointLocation& location) {
        return MOXGETBREAKPOINT(client.instance, slot, &location, sizeof location);
    });
}

Outcome<VariableViews> ListScopes(ClientRecord& client, uint16_t scopes) {
    // The views are built inside the fill, so an error raised while looking at the paused run
    // becomes the status of the outcome. ListChildren and GetValues work the same way.
    return Filled<VariableViews>([&](VariableViews& views) { views = ViewScopes(client.runs.paused(), scopes); });
}

Outcome<VariableViews> ListChildren(ClientRecord& client, const VariablePath& path) {
    return Filled<VariableViews>([&](VariableViews& views) { views = ViewChildren(client.runs.paused(), path); });
}

Outcome<VariableViews> GetValues(ClientRecord& client, const std::vector<VariablePath>& paths) {
    return Filled<VariableViews>([&](VariableViews& views) { views = ViewValues(client.runs.paused(), paths); });
}

}  // namespace served

}  // namespace kx::host
