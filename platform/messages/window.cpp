/*
 * Keeps windows in a table by number and delivers messages to their procedures. `send` calls the
 * procedure at once; `post` queues a message, and the pump later calls `dispatch`, which sends one
 * at a time. The counter in `queueLength_` follows the length of the queue, so its descriptor
 * wakes the pump while messages wait. A watcher is a second source that turns a readable
 * descriptor into a sent message.
 */
#include "platform/messages/window.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <algorithm>
#include <map>
#include <vector>

#include "platform/memory/lasting.h"
#include "platform/text/code_page.h"

namespace kx::platform {

namespace {

struct WindowTable {
    std::map<WindowId, Window> byId;
};

std::map<WindowId, Window>& Windows() noexcept {
    // A host may destroy its window from a static destructor.
    return Lasting<WindowTable>().byId;
}

}  // namespace

// The number is the name's place in a list that only grows: the first name gets 0xC000, the second
// 0xC001, and a known name in another case its old number.
uint16_t RegisterMessage(std::string_view name) {
    constexpr uint16_t kFirstNumber = 0xC000;
    static auto& names = *new std::vector<std::string>;
    auto found = std::find(names.begin(), names.end(), LowerCased(name));
    if (found == names.end()) found = names.insert(found, LowerCased(name));
    return static_cast<uint16_t>(kFirstNumber + (found - names.begin()));
}

class Window::Watcher final : EventSource {
public:
    Watcher(const Window& window, int descriptor, const Message& message)
        : window_(window), watched_(descriptor), message_(message) {
        startServing(descriptor);
    }

private:
    bool dispatch() override {
        pollfd readable{watched_, POLLIN, 0};
        if (poll(&readable, 1, 0) <= 0 || (readable.revents & POLLNVAL) != 0) return false;
        window_.send(Message{message_});
        return true;
    }

    const Window& window_;
    int watched_;
    Message message_;
};

WindowId Window::Create(Procedure procedure, std::string title, uintptr_t desktopWindow) {
    static WindowId last = 0;
    const WindowId id = ++last;
    const Window& window =
        Windows().try_emplace(id, id, std::move(procedure), std::move(title), desktopWindow).first->second;
    // Without its counter the window could not wake the pump, so it is removed and 0, which is no
    // window's number, is returned.
    if (window.queueLength_) return id;
    Destroy(id);
    return 0;
}

bool Window::Destroy(WindowId id) {
    return Windows().erase(id) != 0;
}

Window* Window::Find(WindowId id) {
    const auto found = Windows().find(id);
    return found != Windows().end() ? &found->second : nullptr;
}

Window::Window(WindowId id, Procedure procedure, std::string title, uintptr_t desktopWindow)
    : id_(id),
      procedure_(std::move(procedure)),
      title_(std::move(title)),
      desktopWindow_(desktopWindow),
      queueLength_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK | EFD_SEMAPHORE)) {
    startServing(queueLength_.get());
}

Window::~Window() {
    // The base destructor would do this only after the counter was closed.
    stopServing();
    for (const auto& [message, discard] : queue_) {
        if (discard) discard(message);
    }
}

intptr_t Window::send(const Message& message) const {
    // Copies, because the procedure may destroy this window and must not lose itself while it
    // runs.
    return Procedure{procedure_}(WindowId{id_}, message);
}

void Window::post(const Message& message, void (*discard)(const Message&)) {
    queue_.push_back({message, discard});
    eventfd_write(queueLength_.get(), 1);
}

bool Window::hasQueued(uint16_t number, uint16_t code) const {
    return std::any_of(queue_.begin(), queue_.end(),
                       [&](const Posted& each) { return each.message.number == number && each.message.code == code; });
}

void Window::watch(int descriptor, const Message& message) {
    // The old watcher goes first, as epoll would refuse the same descriptor twice.
    watcher_.reset();
    if (descriptor >= 0) watcher_ = std::make_unique<Watcher>(*this, descriptor, message);
}

bool Window::dispatch() {
    if (queue_.empty()) return false;
    // Taken off the queue before sending, since the procedure may pump or destroy the window; no
    // member is touched after `send`.
    const Message message = queue_.front().message;
    queue_.pop_front();
    eventfd_t ignored;
    eventfd_read(queueLength_.get(), &ignored);
    send(message);
    return true;
}

}  // namespace kx::platform
