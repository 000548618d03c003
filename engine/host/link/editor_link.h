// The host's end of the link: it serves the editor's calls whenever the pump runs, and carries the host's requests.
// Calls nest in both directions, so every wait here goes on serving. No wait outlasts the editor.
#pragma once

#include <memory>
#include <vector>

#include "engine/host/link/channel.h"
#include "engine/host/link/requests.h"
#include "platform/messages/pump.h"
#include "platform/process/child_process.h"

namespace kx::host {

struct ClientRecord;

/// Whoever calls a method that may pump holds a reference, since the host may end the client meanwhile.
class EditorLink final : platform::EventSource, public std::enable_shared_from_this<EditorLink> {
public:
    EditorLink(ClientRecord& client, platform::Descriptor socket, platform::ChildProcess process);
    ~EditorLink() override;

    /// From the editor's start until it says that it closes, or the link is lost.
    bool isPresent() const { return client_ && !hasClosed_ && !channel_.hasEnded(); }
    /// What the editor still asks after this is served.
    void noteClosed() { hasClosed_ = true; }
    /// The client has no more use for this link.
    void detach();

    bool isServingCall() const { return callsInService_ > 0; }
    /// False when the editor may be blocked in a call that we cannot finish before we return.
    bool canWait() const;

    void tell(uint16_t code, const EditorRequest& request = {});
    /// Nothing when the editor has gone. A request that cannot be waited for is only told, and its answer is 0.
    std::optional<EditorRequest> ask(uint16_t code, const EditorRequest& request = {});
    void waitUntilClosed();

private:
    struct Question {
        uint32_t id;
        std::optional<EditorRequest> answer;
    };

    bool dispatch() override;
    bool isCompiling() const;
    void takeAnswer(const Frame& frame);
    void serve(const Frame& frame);
    bool wrapUp();
    template <class Test>
    void pumpUntil(Test isOver);

    ClientRecord* client_;
    Channel channel_;
    platform::ChildProcess process_;
    bool hasClosed_ = false;
    int callsInService_ = 0;
    uint32_t lastId_ = 0;
    std::vector<Question*> questions_;  ///< Those being waited for, innermost last.
    int reapingDelay_ = 1;
};

}  // namespace kx::host
