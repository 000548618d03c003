// The frames of the link between a host and its editor. Both ends get each input: a host whose script is paused serves
// it as calls, and an editor reads it from its socket as replies and requests.
#include <sys/socket.h>

#include "engine/host/client.h"
#include "engine/host/link/requests.h"
#include "engine/host/link/served_calls.h"
#include "engine/host/script_files.h"
#include "tests/fuzz/targets/sandbox.h"
#include "tests/fuzz/targets/targets.h"

namespace kx::fuzz {
namespace {

using namespace host;

constexpr std::string_view kPausedScript = R"(
Type T
    n As Long
    s As String
    f As String * 3
End Type
Global g(1 To 2, 3) As T
Dim m() As Variant
Function F(a As T, b() As Variant, Optional c)
    Dim d() As Currency
    Stop
    F = 1
End Function
Sub Main
    ReDim m(1)
    m(0) = "text"
    F g(1, 1), m()
End Sub
)";
constexpr uint16_t kAllScopes = MOX_VAR_PARAMETER | MOX_VAR_LOCAL | MOX_VAR_MODULE | MOX_VAR_GLOBAL;

/// An editor may have its host rewrite any script file. This one must stay in the current directory.
bool NamesAnotherFolder(const Frame& call) {
    // The payload is searched as encoded bytes, so a separator anywhere in it blocks the call,
    // even when it is not part of a path.
    const bool takesPath = call.code == ServedCalls::NumberOf<served::Compile>() ||
                           call.code == ServedCalls::NumberOf<served::LoadModule>();
    return takesPath && call.payload.find_first_of("/\\:") != std::string::npos;
}

// Lives on RunHost's stack and reaches the callback as the client's instance data. `frames` is the
// part of the input that is still to be served.
struct Replay {
    std::string_view frames;
    bool hasPaused = false;
};

// The first call finds the script running and asks for a pause. The call that comes in the paused
// state serves the whole input in one go and then halts the script, so F never gets past Stop by
// itself.
MOXSTATUS ServeWhilePaused(HKXCLIENT handle, intptr_t data, MOXSTATUS /*code*/) {
    ClientRecord& client = *FindClient(handle);
    if (!client.runs.paused()) {
        KXRUNSTATE(handle, KXRS_PAUSED);
        return 0;
    }
    // Bound by reference, so that the flag and the shortened view are written to RunHost's Replay.
    auto& [frames, hasPaused] = *reinterpret_cast<Replay*>(data);
    hasPaused = true;
    for (;;) {
        const auto [status, call, length] = DecodeFrame(frames);
        // A frame that is cut short or malformed ends the replay, and so does an empty rest.
        if (status != DecodedFrame::Status::Whole) return MOX_HALTED;
        Require(EncodeFrame(call) == frames.substr(0, length), "a frame is encoded as it came");
        // Taken off before the call is served, so that this callback, if entered again from within
        // it, would go on with the next frame.
        frames.remove_prefix(length);
        if (!NamesAnotherFolder(call)) ServeCall(client, call.code, call.payload);
    }
}

void RunHost(std::string_view input) {
    SandboxedClient client{ServeWhilePaused};
    const std::string path = NormalizeScriptPath("paused").value();
    WriteFile(path, kPausedScript);
    // The file is needed on disk and in the sandbox's map: the host layer opens the real one,
    // while the engine's search finds a name by its exact key in the map.
    client.allow(path);
    Replay replay{input};
    // Must precede KXRUN, whose callback dereferences the pointer.
    KXSETCLIENTINSTANCEDATA(client.get(), reinterpret_cast<intptr_t>(&replay));
    KXRUN(client.get(), path.c_str(), nullptr, 0, 0);
    // Without a pause no frame would be served, and each input would pass untested. The flag is
    // set before the first frame is decoded, so an empty input satisfies this too.
    Require(replay.hasPaused, "the script pauses");
}

void RunEditor(std::string_view input) {
    int ends[2];
    Require(socketpair(AF_UNIX, SOCK_STREAM, 0, ends) == 0, "there is a socket");
    const platform::Descriptor hostEnd{ends[0]};
    // Nobody reads yet, so a blocking send of a large input could hang. This one sends what fits.
    send(hostEnd.get(), input.data(), input.size(), MSG_DONTWAIT);
    // Once the input is used up, the editor reads the end of the stream instead of waiting for
    // more. The other direction stays open for what it writes.
    shutdown(hostEnd.get(), SHUT_WR);

    // Nobody reads the answers, so they must not fill the socket.
    const auto answer = [](HKXCLIENT client, intptr_t hostDescriptor, EditorRequestFrame* request) {
        _KXANSWERREQUEST(client, request);
        char unread[KX_LONG_PATH_SIZE];
        // Ends with -1 when nothing is waiting. A blocking recv would hang there.
        while (recv(static_cast<int>(hostDescriptor), unread, sizeof unread, MSG_DONTWAIT) > 0) {
        }
    };
    HKXCLIENT client = nullptr;
    Require(_KXCONNECT(ends[1], answer, hostEnd.get(), &client) == 0, "an editor can connect");
    // Seeds numbers its replies 1, 2 and 3 in the order of these three queries: variables, error,
    // title. The seeded title has 12 characters and so does not fit the 8 bytes below.
    _KXLISTVARIABLES(
        client, kAllScopes, [](intptr_t, const KXVARIABLE*) {}, 0);
    ErrorRecord error;
    KXGETERRORINFO(client, &error);
    char title[8];
    _KXGETCLIENTTITLE(client, title, sizeof title);
    _KXDISPATCHREQUESTS(client);
    _KXDISCONNECT(client);
}

void Run(std::string_view input) {
    RunHost(input);
    RunEditor(input);
}

template <auto Function>
std::string Call(const ArgumentsOf<Function>& arguments = {}) {
    return EncodeFrame({FrameKind::Call, ServedCalls::NumberOf<Function>(), 1, EncodePayload(arguments)});
}

// Makes one input for each function in the list, with default arguments, so a call added to
// ServedCalls gets its seed without a change here.
template <auto... Functions>
Inputs EachCall(CallList<Functions...>) {
    return {Call<Functions>()...};
}

Inputs Seeds(const Inputs& /*scripts*/) {
    const VariablePath element{MOX_VAR_GLOBAL, "g", {1, 2}};
    const std::vector<VariablePath> values = {element, {MOX_VAR_PARAMETER, "b", {0}}, {MOX_VAR_LOCAL, "d", {}}};
    constexpr HMOXMODULE kFirstModule = 1;
    const auto reply = [](uint32_t id, const auto& value) {
        return EncodeFrame({FrameKind::Reply, 0, id, EncodePayload(value)});
    };

    Inputs inputs = EachCall(ServedCalls{});
    // Frames joined in one input are served one after another during the same pause.
    inputs.push_back(Call<served::ListScopes>({kAllScopes}) + Call<served::ListChildren>({element}) +
                     Call<served::GetValues>({values}));
    inputs.push_back(Call<served::SetBreakpoint>({0, {kFirstModule, 11}, 0}) + Call<served::GetBreakpoint>({0}) +
                     Call<served::UnloadModule>({kFirstModule}) + Call<served::CompileBuffer>({"Dim x", 0}));
    // Meant for the editor's end: three replies, then a call in the other direction, which is a
    // request for `answer`.
    inputs.push_back(reply(1, Outcome<VariableViews>{0, {{.name = "x", .bounds = {{0, 1}}, .text = "text"}}}) +
                     reply(2, Outcome<ErrorRecord>{}) + reply(3, std::string{"A long title"}) +
                     EncodeFrame({FrameKind::Call, KXE_EDITFILE, 1, EncodePayload(EditorRequest{.path = "a.kxs"})}));
    return inputs;
}

}  // namespace

const Target kLinkTarget{"link", Run, Seeds};

}  // namespace kx::fuzz
