#include "engine/host/link/editor_link.h"

#include "engine/core/instance/instance.h"
#include "engine/core/instance/library.h"
#include "engine/core/instance/thread.h"
#include "engine/host/client.h"
#include "engine/host/link/served_calls.h"

namespace kx::host {

namespace {

/// How often the host's own pump gets a turn during a wait, and a frame that was put off gets another look.
constexpr int kTurnMilliseconds = 20;

/// A call may be served in the middle of any script, which must find the engine as it left it.
class ServiceScope {
public:
    ServiceScope(ClientRecord& client, int& count, bool isCounted)
        : instance_{*Instance::fromHandle(client.instance)}, count_{count}, outerCount_{count} {
        count_ += isCounted;
    }
    ~ServiceScope() {
        count_ = outerCount_;
        SetCurrentThread(moxThread::fromHandle(thread_));
    }

private:
    HMOXTHREAD thread_ = CurrentThread();
    CurrentInstanceScope instance_;
    int& count_;
    int outerCount_;
};

}  // namespace

EditorLink::EditorLink(ClientRecord& client, platform::Descriptor socket, platform::ChildProcess process)
    : client_{&client}, channel_{std::move(socket)}, process_{std::move(process)} {
    startServing(channel_.descriptor());
}

EditorLink::~EditorLink() {
    stopServing();
}

void EditorLink::detach() {
    client_ = nullptr;
    stopServing();
    channel_.abort();
}

bool EditorLink::isCompiling() const {
    return client_ && Instance::fromHandle(client_->instance)->compile;
}

bool EditorLink::canWait() const {
    return !isServingCall() && !isCompiling();
}

void EditorLink::tell(uint16_t code, const EditorRequest& request) {
    channel_.send({FrameKind::Notice, code, 0, EncodePayload(request)});
}

std::optional<EditorRequest> EditorLink::ask(uint16_t code, const EditorRequest& request) {
    // The editor answers this one even while it waits for us.
    if (!canWait() && code != KXE_QUERYFILE) {
        tell(code, request);
        return EditorRequest{};
    }
    Question question{++lastId_, std::nullopt};
    questions_.push_back(&question);
    const Error error = ToError(ExportStatus([&] {
        channel_.send({FrameKind::Call, code, question.id, EncodePayload(request)});
        pumpUntil([&] { return question.answer.has_value(); });
    }));
    questions_.pop_back();
    if (Failed(error)) throw RaisedError{error};
    if (channel_.hasFrames()) channel_.snooze(0);
    return question.answer;
}

void EditorLink::waitUntilClosed() {
    if (canWait()) pumpUntil([] { return false; });
}

template <class Test>
void EditorLink::pumpUntil(Test isOver) {
    // With the socket closed no answer can come, but what came before may still be put off by a compile.
    const auto goesOn = [&] { return isPresent() && !isOver() && (channel_.isOpen() || !isCompiling()); };
    while (goesOn()) {
        client_->host.pump(client_, client_->host.data);
        if (goesOn()) platform::WaitForMessages(kTurnMilliseconds);
    }
    if (channel_.hasEnded()) dispatch();
}

bool EditorLink::dispatch() {
    const auto self = shared_from_this();
    channel_.receive();

    // What the editor sent after an answer is meant for a host that has acted on that answer.
    const bool hasAnswerWaiting = !questions_.empty() && questions_.back()->answer;
    const bool takesCalls = !hasAnswerWaiting && !isCompiling();
    const auto frame = channel_.take([&](const Frame& each) { return takesCalls || each.kind == FrameKind::Reply; });
    if (frame) {
        // Without its reply the editor would wait for ever.
        if (ExportStatus([&] { frame->kind == FrameKind::Reply ? takeAnswer(*frame) : serve(*frame); }) != 0)
            channel_.abort();
        return true;
    }
    if (takesCalls && channel_.hasEnded()) return wrapUp();
    if (channel_.hasFrames() || !channel_.isOpen()) channel_.snooze(kTurnMilliseconds);
    return false;
}

void EditorLink::takeAnswer(const Frame& frame) {
    const auto answer = DecodePayload<EditorRequest>(frame.payload);
    if (!answer) return channel_.abort();
    for (Question* question : questions_) {
        if (question->id == frame.id) question->answer = answer;
    }
}

void EditorLink::serve(const Frame& frame) {
    const ServiceScope scope{*client_, callsInService_, frame.kind == FrameKind::Call};
    std::optional<std::string> reply = ServeCall(*client_, frame.code, frame.payload);
    if (!reply) return channel_.abort();
    if (frame.kind == FrameKind::Call) channel_.send({FrameKind::Reply, frame.code, frame.id, std::move(*reply)});
}

/// Tells the client that the link is lost, and then looks ever more seldom whether the process has ended.
bool EditorLink::wrapUp() {
    constexpr int kLongestDelay = 8000;
    if (process_.hasEnded()) {
        stopServing();
    } else {
        channel_.snooze(reapingDelay_ = std::min(2 * reapingDelay_, kLongestDelay));
    }
    if (!client_ || hasClosed_) return false;
    SetEditorWindow(*client_, 0);
    return true;
}

}  // namespace kx::host
