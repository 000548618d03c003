// The editor's end of the link: a client handle that stands for a client in another process.
// While it waits for a reply the host's requests are kept for later, so the editor is never entered in mid-call.
#pragma once

#include <memory>
#include <unordered_set>

#include "engine/host/client.h"
#include "engine/host/link/channel.h"
#include "engine/host/link/served_calls.h"

namespace kx::host {

class RemoteClient : public KXCLIENT {
public:
    RemoteClient(platform::Descriptor socket, KXEDITORPROC onRequest, intptr_t data)
        : channel_{std::move(socket)}, onRequest_{onRequest}, data_{data} {}

    /// Has the host make one of the served calls; nothing once the host has gone.
    template <auto Function, class... Arguments>
    std::optional<ResultOf<Function>> call(Arguments&&... arguments) noexcept {
        return ExportValue<std::optional<ResultOf<Function>>>(std::nullopt, [&] {
            const auto reply = exchange(frameOf<Function>(FrameKind::Call, arguments...));
            auto result = reply ? DecodePayload<ResultOf<Function>>(*reply) : std::nullopt;
            if (reply && !result) channel_.abort();
            return result;
        });
    }

    /// The same without waiting; false once the host has gone.
    template <auto Function, class... Arguments>
    bool notify(Arguments&&... arguments) noexcept {
        return ExportStatus([&] { channel_.send(frameOf<Function>(FrameKind::Notice, arguments...)); }) == 0 &&
               channel_.isOpen();
    }

    // The calls of <kx/host.h> that need more than forwarding.
    MOXSTATUS getErrorInfo(ErrorRecord& error);
    int16_t changeRunState(int16_t request);
    int32_t makeRemoteCall(const RpcFrame& frame);

    int descriptor() const { return channel_.descriptor(); }
    void dispatchRequests();
    void answer(const EditorRequestFrame& frame);
    void disconnect();

private:
    template <auto Function, class... Arguments>
    Frame frameOf(FrameKind kind, const Arguments&... arguments) {
        constexpr uint16_t kNumber = ServedCalls::NumberOf<Function>();
        return {kind, kNumber, ++lastId_, EncodePayload(ArgumentsOf<Function>(arguments...))};
    }

    std::optional<std::string> exchange(const Frame& call);
    void deliver(const Frame& frame);

    Channel channel_;
    KXEDITORPROC onRequest_;
    intptr_t data_;
    uint32_t lastId_ = 0;
    std::unordered_set<uint32_t> unanswered_;
    int16_t runState_ = KXRS_STOPPED;  ///< As last heard of.
    bool hasSaidGoodbye_ = false;
};

/// Null unless the handle came from _KXCONNECT.
std::shared_ptr<RemoteClient> FindRemoteClient(HKXCLIENT handle);

}  // namespace kx::host
