#include "engine/host/host_messages.h"

#include <cstdlib>

#include "platform/files/paths.h"
#include "platform/messages/window.h"

namespace kx::host {

namespace {

constexpr std::string_view kDefaultVersion = "Generic Client 0x040A";

void AskHostForNames(ClientRecord& client) {
    KXCLIENTNAMEBLOCK answer{};
    SendToHost(client, KXM_GETCLIENTNAME, answer);
    client.host.productName = FieldText(answer.product);
    client.host.binaryStreamName =
        *answer.version ? std::string{KX_BINARY_STREAM_PREFIX}.append(FieldText(answer.version)) : "";
}

intptr_t HandleByDefault(uint16_t code, intptr_t argument) {
    if (!argument) return 0;
    switch (code) {
        case KXM_GETCURRENTDIR:
            // A path that does not fit is left unsaid, since part of it would name another folder.
            if (const auto folder = platform::CurrentDirectory(platform::CurrentDrive());
                folder && folder->size() < KX_PATH_SIZE) {
                SetField(reinterpret_cast<KXPATHBLOCK*>(argument)->path, *folder);
            }
            break;
        case KXM_GETCLIENTNAME:
            SetField(reinterpret_cast<KXCLIENTNAMEBLOCK*>(argument)->version, kDefaultVersion);
            break;
        case KXM_RUN:
        case KXM_GETHELPFILE:
        case KXM_EDITORWINDOW:
        case KXM_GETINIFILE:
        case KXM_GETERRORTEXT:
        case KXM_STOP: break;
        default: return 0;
    }
    if (auto* block = reinterpret_cast<HostMessageBlock*>(argument); block->receiverFrees) std::free(block);
    return 0;
}

}  // namespace

uint16_t HostMessageNumber() {
    static const uint16_t number = platform::RegisterMessage(KX_HOST_MESSAGE);
    return number;
}

intptr_t SendToHost(const ClientRecord& client, uint16_t code, intptr_t argument) {
    const platform::Window* window = platform::Window::Find(client.host.window);
    return window ? window->send({HostMessageNumber(), code, argument}) : 0;
}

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

HKXWINDOW KXCREATEWINDOW(KXWINDOWPROC procedure, const char* title, uintptr_t desktopWindow) noexcept {
    if (!procedure) return 0;
    const auto deliver = [procedure](platform::WindowId window, const platform::Message& message) {
        return procedure(window, message.number, message.code, message.argument);
    };
    return ExportValue<HKXWINDOW>(0,
                                  [&] { return platform::Window::Create(deliver, title ? title : "", desktopWindow); });
}

int16_t KXDESTROYWINDOW(HKXWINDOW window) noexcept {
    return platform::Window::Destroy(window);
}

uint16_t KXMESSAGENUMBER(const char* name) noexcept {
    return name ? ExportValue<uint16_t>(0, [&] { return platform::RegisterMessage(name); }) : 0;
}

int KXDESCRIPTOR() noexcept {
    return ExportValue(-1, platform::PumpDescriptor);
}

void KXDISPATCH(int milliseconds) noexcept {
    ExportStatus([&] { platform::WaitForMessages(milliseconds); });
}

intptr_t DEFKXMPROC(HKXWINDOW, uint16_t message, uint16_t code, intptr_t argument) noexcept {
    return ExportValue<intptr_t>(0,
                                 [&] { return message == HostMessageNumber() ? HandleByDefault(code, argument) : 0; });
}

void _KXGETCLIENTNAME(HKXCLIENT handle, char* buffer, int16_t size) noexcept {
    if (size >= 2)
        ExportOnClient(handle, [&](ClientRecord& client) { CopyTextBounded(buffer, size, ProductName(client)); });
}

void _KXGETCLIENTBINARYVERSION(HKXCLIENT handle, char* buffer, int16_t size) noexcept {
    if (buffer && size < 2) return;
    ExportOnClient(handle, [&](ClientRecord& client) { CopyTextBounded(buffer, size, BinaryStreamName(client)); });
}
