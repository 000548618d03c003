// A host window: a procedure and a queue of messages that the pump delivers. It shows nothing; it is how the library
// addresses its host. A send is a call, and a post is queued.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/files/descriptor.h"
#include "platform/messages/pump.h"

namespace kx::platform {

/// The number of a named message: the same for the same name, whatever its case, for the life of the process.
uint16_t RegisterMessage(std::string_view name);

struct Message {
    uint16_t number = 0;
    uint16_t code = 0;
    intptr_t argument = 0;
};

/// A window's number. Numbers are not reused, so one that outlives its window just finds nothing. 0 is no window.
using WindowId = uintptr_t;

class Window final : EventSource {
public:
    using Procedure = std::function<intptr_t(WindowId, const Message&)>;

    /// `desktopWindow` is the host's own top-level window on the display (an X11 window id), or 0.
    static WindowId Create(Procedure procedure, std::string title, uintptr_t desktopWindow);
    static bool Destroy(WindowId id);
    static Window* Find(WindowId id);

    Window(WindowId id, Procedure procedure, std::string title, uintptr_t desktopWindow);
    ~Window() override;

    const std::string& title() const { return title_; }
    uintptr_t desktopWindow() const { return desktopWindow_; }

    /// The procedure may destroy the window.
    intptr_t send(const Message& message) const;

    /// `discard` frees what the message carries if the window ends before delivering it.
    void post(const Message& message, void (*discard)(const Message&) = nullptr);
    bool hasQueued(uint16_t number, uint16_t code) const;

    /// Has the pump send `message` for as long as `descriptor` is readable, in place of any earlier such wish; -1 ends
    /// it.
    void watch(int descriptor, const Message& message);

private:
    class Watcher;

    struct Posted {
        Message message;
        void (*discard)(const Message&);
    };

    bool dispatch() override;

    WindowId id_;
    Procedure procedure_;
    std::string title_;
    uintptr_t desktopWindow_;
    std::deque<Posted> queue_;
    Descriptor queueLength_;  ///< A semaphore that counts the queue, so that it is readable while there is any.
    std::unique_ptr<Watcher> watcher_;
};

}  // namespace kx::platform
