// The one message pump. Everything that waits (a dialog, a paused script, a call to another program) waits here, so
// that host windows, the editor link, the desktop and the bus are all served meanwhile. A wait blocks; it never spins.
// What a host's own toolkit would dispatch, its input above all, is handled only where the host may expect it: in
// DoEvents and in the waits, never between two statements.
#pragma once

namespace kx::platform {

/// Something the pump serves, from `startServing` until `stopServing` or its destruction.
class EventSource {
public:
    EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;
    virtual ~EventSource();

    /// Handles what is ready, without blocking, and says whether there was anything. It may pump in turn, and it may
    /// destroy any source, itself included.
    virtual bool dispatch() = 0;

    /// The longest the pump may sleep before this source needs `dispatch` with its descriptor silent; -1 for ever.
    virtual int patienceMilliseconds() { return -1; }

    /// A toolkit must do the sleeping itself to keep its timers going. Such a source sleeps here until it has had an
    /// event, `descriptor` is readable or the time is up, and returns true.
    virtual bool sleep(int /*descriptor*/, int /*milliseconds*/) { return false; }

    /// Whether `dispatch` runs the host's own event handlers, as a toolkit's loop that the host shares with us does.
    virtual bool servesHost() const { return false; }
    /// In place of `dispatch` for such a source while a script runs: handles what is ours alone.
    virtual bool dispatchOwn() { return false; }

protected:
    /// `descriptor` wakes the pump when it is readable; -1 for none. Stop serving before closing it.
    void startServing(int descriptor);
    void stopServing();

private:
    bool isServing_ = false;
    int descriptor_ = -1;
};

/// A run of a script, for as long as it lives. A host's handler may start one from inside a dispatch, and it is then
/// an event loop of its own, as a modal dialog of the host's would be: its sources dispatch afresh, however deep.
class NestedRun {
public:
    NestedRun() { ++depth_; }
    NestedRun(const NestedRun&) = delete;
    NestedRun& operator=(const NestedRun&) = delete;
    ~NestedRun() { --depth_; }

    /// How many runs are in progress, each inside the one before.
    static int depth() { return depth_; }

private:
    static inline int depth_ = 0;
};

/// Keeps a source's dispatch from running inside itself, as a handler that pumps, or a host's notifier on the pump's
/// descriptor, would have it; in a run that started meanwhile it may dispatch again.
class ReentryGuard {
public:
    /// Marks the guard entered for as long as it lives, unless it is inside an earlier entry in the same run.
    class Entry {
    public:
        explicit Entry(ReentryGuard& guard) : guard_(guard), outerDepth_(guard.depth_) {
            isEntered_ = outerDepth_ != NestedRun::depth();
            if (isEntered_) guard_.depth_ = NestedRun::depth();
        }
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;
        ~Entry() {
            if (isEntered_) guard_.depth_ = outerDepth_;
        }

        /// False inside an earlier entry of the same run: the caller must not dispatch again.
        explicit operator bool() const { return isEntered_; }

    private:
        ReentryGuard& guard_;
        int outerDepth_;
        bool isEntered_;
    };

private:
    /// The depth of the run in which the innermost entry dispatches; -1 when none does.
    int depth_ = -1;
};

/// Dispatches every source once, without blocking, and says whether any had work.
bool PumpMessages();

/// The same for the sources that run none of the host's handlers: what may be served while a script runs.
bool PumpOwnMessages();

/// Dispatches what is ready; if nothing is, first sleeps until something is or `milliseconds` (-1: no limit) are up.
/// It may return early, so call it in a loop that tests what is waited for.
void WaitForMessages(int milliseconds = -1);

/// A descriptor that is readable whenever a source's is, for a host's own event loop to watch.
int PumpDescriptor();

}  // namespace kx::platform
