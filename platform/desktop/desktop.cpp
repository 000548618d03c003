#include "platform/desktop/desktop.h"

#include <cfenv>

#include "platform/desktop/host_toolkit.h"
#include "platform/desktop/window_system.h"
#include "platform/messages/alarm.h"
#include "platform/messages/pump.h"
#include "platform/process/installation.h"

namespace kx::platform {

namespace {

/// The toolkit computes with infinities, so a host's floating-point traps must be off meanwhile.
class TrapsMasked {
public:
    TrapsMasked() { std::feholdexcept(&host_); }
    TrapsMasked(const TrapsMasked&) = delete;
    TrapsMasked& operator=(const TrapsMasked&) = delete;
    ~TrapsMasked() { std::fesetenv(&host_); }

private:
    std::fenv_t host_;
};

/// The toolkit reads its connection on a thread of its own and has no descriptor to offer. So a host that sleeps in
/// its own loop is woken by the clock, and only while something depends on it.
class DesktopSource final : EventSource {
public:
    explicit DesktopSource(Desktop& desktop) : desktop_(desktop) { startServing(alarm_.descriptor()); }

    Desktop& use() {
        alarm_.set(kLookMilliseconds);
        return desktop_;
    }
    Desktop& desktop() const { return desktop_; }

private:
    static constexpr int kLookMilliseconds = 20;

    bool dispatch() override {
        alarm_.cancel();
        if (!desktop_.isAlive()) return false;
        const TrapsMasked masked;
        const ReentryGuard::Entry entry{reentry_};
        const bool hadWork = desktop_.dispatch(static_cast<bool>(entry));
        if (desktop_.needsDispatching()) alarm_.set(kLookMilliseconds);
        return hadWork;
    }

    bool sleep(int descriptor, int milliseconds) override {
        if (!desktop_.isAlive()) return false;
        const TrapsMasked masked;
        alarm_.cancel();
        desktop_.sleep(descriptor, milliseconds);
        return true;
    }

    // Our own application dispatches a GLib host's handlers too, when it runs on GLib's default context.
    bool servesHost() const override { return desktop_.isAlive() && (desktop_.belongsToHost() || IsInGlibLoop()); }

    // A dialog function that shows its progress must be seen to.
    bool dispatchOwn() override {
        const TrapsMasked masked;
        desktop_.repaintDialogs();
        return false;
    }

    Desktop& desktop_;
    Alarm alarm_;
    ReentryGuard reentry_;
};

/// Never destroyed, like the toolkit behind it.
DesktopSource* source = nullptr;

/// The GLib main loop of a host that is running us, until the desktop is opened: Qt serves it from then on.
class GlibLoopSource final : EventSource {
public:
    GlibLoopSource() { startServing(-1); }

private:
    bool dispatch() override {
        if (OpenedDesktop() || !IsInGlibLoop()) return false;
        // A host's handler that pumps would lead straight back here.
        if (const ReentryGuard::Entry entry{reentry_}; entry) DispatchGlibContext();
        return false;
    }

    /// GLib's descriptors are not ours to watch, so a wait looks now and then.
    int patienceMilliseconds() override { return !OpenedDesktop() && IsInGlibLoop() ? kLookMilliseconds : -1; }

    bool servesHost() const override { return true; }

    static constexpr int kLookMilliseconds = 20;
    ReentryGuard reentry_;
};

}  // namespace

Desktop* OpenDesktop() {
    if (!source) {
        const TrapsMasked masked;
        const auto open = reinterpret_cast<OpenDesktopFunction*>(LoadBackEnd("desktop", "KxOpenDesktop"));
        Desktop* desktop = open ? open(OpenWindowSystem(), FindScreen()) : nullptr;
        if (!desktop) return nullptr;
        source = new DesktopSource{*desktop};
    }
    return OpenedDesktop() ? &source->use() : nullptr;
}

Desktop* OpenDesktopForUser() {
    Desktop* const desktop = OpenDesktop();
    // An application of our own is only ever made where it is seen.
    const bool isUnseen = desktop && desktop->belongsToHost() && IsToldToShowNothingOn(desktop->platformName());
    return isUnseen ? nullptr : desktop;
}

Desktop* OpenedDesktop() {
    return source && source->desktop().isAlive() ? &source->desktop() : nullptr;
}

void JoinHostsToolkit() {
    if (source) return;
    // An application without widgets cannot be joined, and is not asked again.
    static const void* refused = nullptr;
    const HostToolkit toolkit = FindHostsToolkit();
    if (toolkit.qtApplication && toolkit.qtApplication != refused) {
        if (OpenDesktop()) return;
        refused = toolkit.qtApplication;
    }
    if (toolkit.isInGlibLoop) {
        // Never destroyed: it stands aside once it is not needed.
        static const GlibLoopSource* const glib = new GlibLoopSource;
        (void)glib;
    }
}

}  // namespace kx::platform
