/*
 * Carries messages between the library and the window of its host, and exports the window calls a
 * host builds on. Every message to the host has the one registered number, and its code says what
 * is asked. SendToHost waits for the window procedure and lends it the block, while HandToHost
 * gives away a heap copy. A host's procedure can pass messages on to DEFKXMPROC, which fills in
 * default answers, makes engine calls and frees blocks that were given away. __KXRPC relies on
 * that path: the host receives the frame, and the engine's result comes back inside it.
 */
#include "engine/host/host_messages.h"

#include <cstdarg>
#include <cstdlib>

#include "engine/core/exports/entries.h"
#include "engine/host/link/remote_client.h"
#include "platform/files/paths.h"
#include "platform/messages/window.h"

namespace kx::host {

namespace {

constexpr std::string_view kDefaultVersion = "Generic Client 0x040A";

// One question fetches both names, and an unanswered one stays empty, so the next request for it
// asks again.
void AskHostForNames(ClientRecord& client) {
    KXCLIENTNAMEBLOCK answer{};
    SendToHost(client, KXM_GETCLIENTNAME, answer);
    client.host.productName = FieldText(answer.product);
    // The prefix is added only to a version that was given, since an empty string has to go on
    // meaning no answer.
    client.host.binaryStreamName =
        *answer.version ? std::string{KX_BINARY_STREAM_PREFIX}.append(FieldText(answer.version)) : "";
}

// The result is also stored in the frame, because __KXRPC reads it there and not from the host's
// return value.
intptr_t MakeEngineCall(uint16_t code, RpcFrame* frame) {
    if (!frame) return -1;
    switch (code) {
        case KXM_RPCLOAD: return frame->result = MOXLOAD(frame->instance, frame->path, frame->loaded);
        case KXM_RPCUNLOAD: return frame->result = MOXUNLOAD(frame->instance, frame->module);
        case KXM_RPCBREAKPOINT:
            return frame->result = MOXSETBREAKPOINT(frame->instance, frame->slot, frame->location, frame->locationSize,
                                                    frame->flags);
        default: return -1;
    }
}

// Types and order must match what the caller passed, as nothing checks them. The last branch takes
// any other code for a breakpoint, which relies on the range check in __KXRPC.
void ReadRpcArguments(RpcFrame& frame, va_list arguments) {
    frame.instance = va_arg(arguments, HMOX);
    if (frame.code == KXM_RPCLOAD) {
        frame.path = va_arg(arguments, const char*);
        frame.loaded = va_arg(arguments, HMOXMODULE*);
    } else if (frame.code == KXM_RPCUNLOAD) {
        frame.module = va_arg(arguments, HMOXMODULE);
    } else {
        // Types shorter than int are promoted when passed through an ellipsis, so they are read as
        // int and narrowed afterwards.
        frame.slot = static_cast<int16_t>(va_arg(arguments, int));
        frame.location = va_arg(arguments, const BreakpointLocation*);
        frame.locationSize = static_cast<int16_t>(va_arg(arguments, int));
        frame.flags = static_cast<uint16_t>(va_arg(arguments, int));
    }
}

void FreeBlockOf(const platform::Message& message) {
    std::free(reinterpret_cast<void*>(message.argument));
}

/// The boundary of an export that copies one of the host's names.
template <auto Function>
void ExportName(HKXCLIENT handle, char* buffer, int16_t size) noexcept {
    if (const auto remote = FindRemoteClient(handle)) {
        // When the remote side gives no answer the buffer is left as it was.
        if (const auto name = remote->call<Function>()) CopyTextBounded(buffer, size, *name, platform::kHostEncoding);
        return;
    }
    ExportOnClient(handle, [&](ClientRecord& client) {
        CopyTextBounded(buffer, size, Function(client), platform::kHostEncoding);
    });
}

intptr_t HandleByDefault(uint16_t code, intptr_t argument) {
    // Engine calls must part here: their argument is an RpcFrame with no block header, so the
    // freeing step below would misread it.
    if (code >= KXM_RPCLOAD) return MakeEngineCall(code, reinterpret_cast<RpcFrame*>(argument));
    if (!argument) return 0;
    switch (code) {
        case KXM_GETCURRENTDIR:
            // A path that does not fit is left unsaid, since part of it would name another folder.
            if (const auto folder = platform::CurrentDirectory(platform::CurrentDrive());
                folder && folder->size() < KX_PATH_SIZE) {
                SetField(reinterpret_cast<KXPATHBLOCK*>(argument)->path, *folder, platform::kHostEncoding);
            }
            break;
        case KXM_GETCLIENTNAME:
            SetField(reinterpret_cast<KXCLIENTNAMEBLOCK*>(argument)->version, kDefaultVersion, platform::kHostEncoding);
            break;
        // These have no default answer, but they still go on to the freeing step. An unknown code
        // does not, since its argument need not be a block at all.
        case KXM_RUN:
        case KXM_GETHELPFILE:
        case KXM_EDITORWINDOW:
        case KXM_GETINIFILE:
        case KXM_GETERRORTEXT:
        case KXM_STOP: break;
        default: return 0;
    }
    // A lent block, which may be on the sender's stack, has receiverFrees at 0 and is left alone.
    // A host that keeps a given block from DEFKXMPROC has to free it itself.
    if (auto* block = reinterpret_cast<HostMessageBlock*>(argument); block->receiverFrees) std::free(block);
    return 0;
}

}  // namespace

uint16_t HostMessageNumber() {
    static const uint16_t number = platform::RegisterMessage(KX_HOST_MESSAGE);
    return number;
}

// The window is looked up anew for each message, so one that has gone gives 0. The host may answer
// 0 as well, so the two cannot be told apart.
intptr_t SendToHost(const ClientRecord& client, uint16_t code, intptr_t argument) {
    const platform::Window* window = platform::Window::Find(client.host.window);
    return window ? window->send({HostMessageNumber(), code, argument}) : 0;
}

bool HandToHost(ClientRecord& client, uint16_t code, HostMessageBlock& header, size_t size, Delivery delivery) {
    platform::Window* window = platform::Window::Find(client.host.window);
    // It has to be malloc, because the receiver and FreeBlockOf both use free.
    void* block = window ? std::malloc(size) : nullptr;
    if (!block) return false;
    // The header is filled in before the copy, which takes it along. The size counts the header
    // and what follows it, and must fit in 16 bits.
    header = {.size = static_cast<uint16_t>(size), .receiverFrees = 1, .client = &client, .data = client.host.data};
    std::memcpy(block, &header, size);

    const platform::Message message{HostMessageNumber(), code, reinterpret_cast<intptr_t>(block)};
    if (delivery == Delivery::Posted) {
        window->post(message, FreeBlockOf);
    } else {
        // The receiver may have freed the block by the time this returns, so it must not be
        // touched again.
        window->send(message);
    }
    return true;
}

bool IsRunPosted(const ClientRecord& client) {
    const platform::Window* window = platform::Window::Find(client.host.window);
    return window && window->hasQueued(HostMessageNumber(), KXM_RUN);
}

// The reference is to the client's own string, so it must not outlive the client.
const std::string& ProductName(ClientRecord& client) {
    if (client.host.productName.empty()) AskHostForNames(client);
    return client.host.productName;
}

const std::string& BinaryStreamName(ClientRecord& client) {
    if (client.host.binaryStreamName.empty()) AskHostForNames(client);
    return client.host.binaryStreamName;
}

}  // namespace kx::host

using namespace kx;
using namespace kx::host;

HKXWINDOW entries::KXCREATEWINDOW(KXWINDOWPROC procedure, const char* title, uintptr_t desktopWindow) {
    if (!procedure) return 0;
    const auto deliver = [procedure](platform::WindowId window, const platform::Message& message) {
        return procedure(window, message.number, message.code, message.argument);
    };
    return platform::Window::Create(deliver, title ? title : "", desktopWindow);
}

int16_t entries::KXDESTROYWINDOW(HKXWINDOW window) {
    return platform::Window::Destroy(window);
}

uint16_t entries::KXMESSAGENUMBER(const char* name) {
    return name ? platform::RegisterMessage(name) : 0;
}

int16_t entries::KXWATCHDESCRIPTOR(HKXWINDOW handle, int descriptor, uint16_t message) {
    platform::Window* const window = platform::Window::Find(handle);
    if (!window) return 0;
    // The descriptor travels as the message's argument with code 0, so one procedure can tell
    // several watched descriptors apart.
    window->watch(descriptor, {message, 0, descriptor});
    return 1;
}

int entries::KXDESCRIPTOR() {
    return platform::PumpDescriptor();
}

void entries::KXDISPATCH(int milliseconds) {
    platform::WaitForMessages(milliseconds);
}

intptr_t entries::DEFKXMPROC(HKXWINDOW, uint16_t message, uint16_t code, intptr_t argument) {
    return message == HostMessageNumber() ? HandleByDefault(code, argument) : 0;
}

int32_t entries::__KXRPC(HKXCLIENT handle, int code, int reserved, va_list arguments) {
    // The code decides which types are read from the argument list, so it is checked before any
    // are taken.
    if (code < KXM_RPCLOAD || code > KXM_RPCBREAKPOINT) return -1;
    // The result starts at -1, which is what the caller gets if the window is gone or the host
    // never has the call made.
    RpcFrame frame{.code = static_cast<uint16_t>(code), .reserved = static_cast<uint16_t>(reserved), .result = -1};
    ReadRpcArguments(frame, arguments);

    if (const auto remote = FindRemoteClient(handle)) return remote->makeRemoteCall(frame);
    // The frame can live on this stack because the message is sent and not posted.
    ExportOnClient(handle,
                   [&](ClientRecord& client) { SendToHost(client, frame.code, reinterpret_cast<intptr_t>(&frame)); });
    return frame.result;
}

void entries::_KXGETCLIENTNAME(HKXCLIENT handle, char* buffer, int16_t size) {
    // Two bytes are the least that hold a character and its NUL.
    if (size >= 2) ExportName<served::GetProductName>(handle, buffer, size);
}

void entries::_KXGETCLIENTBINARYVERSION(HKXCLIENT handle, char* buffer, int16_t size) {
    if (!buffer || size >= 2) ExportName<served::GetBinaryVersion>(handle, buffer, size);
}
