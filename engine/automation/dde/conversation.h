// One DDE conversation with a program on the session bus, as docs/servers.md describes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bus/message.h"

namespace kx {
class moxThread;
}
namespace kx::platform {
class SessionBus;
}

namespace kx::automation {

/// How an exchange went.
struct DdeAnswer {
    uint16_t status = 0;  ///< The server's; 0 when none came.
    int16_t error = 0;    ///< A MOX_DDE_ERROR_ value, or 0.
    std::string data{};   ///< Of a request that was acknowledged, as it was sent.
};

/// Texts are the script's. A wait ends early if `caller`, which may be null, is halted.
class moxDdeChannel {
public:
    /// Null when no program takes up the conversation in time.
    static std::shared_ptr<moxDdeChannel> Open(std::string_view application, std::string_view topic, moxThread* caller);

    moxDdeChannel(std::shared_ptr<platform::SessionBus> bus, std::string server, uint32_t number);
    moxDdeChannel(const moxDdeChannel&) = delete;
    moxDdeChannel& operator=(const moxDdeChannel&) = delete;
    /// Tells the server.
    ~moxDdeChannel();

    DdeAnswer execute(std::string_view command, moxThread* caller);
    DdeAnswer poke(std::string_view item, std::string_view data, moxThread* caller);
    DdeAnswer request(std::string_view item, moxThread* caller);

private:
    platform::BusCall compose(const char* method, std::vector<platform::BusValue> arguments) const;
    DdeAnswer exchange(const platform::BusCall& call, std::string_view signature, int16_t timeOut, moxThread* caller);

    std::shared_ptr<platform::SessionBus> bus_;
    std::string server_;  ///< Its unique name, so that a program that takes over the service is not mistaken for it.
    uint32_t number_;
};

}  // namespace kx::automation
