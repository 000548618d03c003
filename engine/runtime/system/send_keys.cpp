#include "engine/runtime/system/send_keys.h"

#include <algorithm>

#include "engine/core/exports/entries.h"
#include "engine/core/instance/incoming_text.h"
#include "engine/core/instance/instance.h"
#include "engine/core/instance/thread.h"
#include "engine/core/instance/thread_run.h"
#include "engine/core/interpreter/runtime_call.h"
#include "engine/runtime/system/key_player.h"
#include "platform/desktop/desktop.h"
#include "platform/messages/alarm.h"
#include "platform/messages/pump.h"
#include "platform/process/clock.h"
#include "platform/text/code_page.h"
#include "platform/text/collation.h"
#include "platform/text/utf8.h"

namespace kx::runtime {
namespace {

using platform::DesktopWindow;
using platform::WindowSystem;

constexpr int kKeyMilliseconds = 2;
/// After a key that often opens or closes a window.
constexpr int kCommandKeyMilliseconds = 50;
constexpr int kRetryMilliseconds = 10;
/// How long a script may compute before its statement callback's pumping starts to type the keys.
constexpr int64_t kGraceMilliseconds = 1000;
/// Owners are other programs' word, and may form a ring.
constexpr int kLongestOwnerChain = 64;

/// Types the keys from the pump, so that a script can send them first and then open the box they are for.
/// Every key is up again when the pump goes on: it may not come back for a long time.
class Playback final : platform::EventSource {
public:
    Playback() { startServing(alarm_.descriptor()); }

    SENDKEYSERR start(Instance& instance, std::string_view keys) {
        WindowSystem* const windows = platform::OpenWindowSystem();
        const std::optional<platform::KeyboardMap> keyboard = windows ? windows->keyboardMap() : std::nullopt;
        SENDKEYSERR error = player.append(keys, keyboard ? &*keyboard : nullptr);
        if (!error && !keyboard) error = MOX_KEYS_NO_KEYBOARD;
        if (error) {
            stop();
            return error;
        }
        setOwner(&instance);
        startedAt_ = platform::CurrentClock().milliseconds();
        alarm_.set(0);
        return 0;
    }

    void stop() {
        player.clear();
        alarm_.cancel();
        setOwner(nullptr);
    }

    const Instance* owner() const { return owner_; }

    KeyPlayer player;

private:
    bool dispatch() override {
        if (!owner_ || !alarm_.isRinging()) return false;
        if (mustWait()) {
            alarm_.set(kRetryMilliseconds);
            return false;
        }
        int pause = kKeyMilliseconds;
        while (const std::optional<KeyEvent> event = player.NextEvent()) {
            platform::OpenWindowSystem()->setKeyDown(event->key.keyCode, event->isDown);
            const uint8_t key = event->key.number;
            if (key == Key::kEnter || key == Key::kEscape || key == Key::kAlt || key == Key::kControl)
                pause = kCommandKeyMilliseconds;
            if (player.isAtRest()) break;
        }
        player.peek() ? alarm_.set(pause) : stop();
        return true;
    }

    bool mustWait() const {
        const moxThread* const running = CurrentThread();
        const bool isBetweenStatements = running && running->busy && !running->runningDialog;
        if (isBetweenStatements && platform::CurrentClock().milliseconds() - startedAt_ < kGraceMilliseconds)
            return true;
        platform::Desktop* const desktop = platform::OpenedDesktop();
        return desktop && desktop->isFocusSettling();
    }

    void setOwner(Instance* instance) {
        if (owner_) owner_->control.sendingKeys = false;
        owner_ = instance;
        if (owner_) owner_->control.sendingKeys = true;
    }

    platform::Alarm alarm_;
    Instance* owner_ = nullptr;
    int64_t startedAt_ = 0;
};

/// Never destroyed, like the pump.
Playback& ThePlayback() {
    static auto* const playback = new Playback;
    return *playback;
}

bool MustGiveUp(const Context& context) {
    return context.thread() ? IsHaltRequested(*context.thread()) : context.instance()->control.haltRequested;
}

SENDKEYSERR SendKeys(Context& context, std::string_view keys, bool wait) {
    if (keys.empty()) return 0;
    Playback& playback = ThePlayback();
    if (const SENDKEYSERR error = playback.start(*context.instance(), keys)) return error;
    const RuntimeCall call{context.thread()};
    while (wait && playback.owner()) MustGiveUp(context) ? playback.stop() : platform::WaitForMessages();
    return 0;
}

bool ShowsModalDialog(WindowSystem& windows, DesktopWindow window) {
    const std::vector<DesktopWindow> all = windows.topLevelWindows();
    return std::any_of(all.begin(), all.end(),
                       [&](DesktopWindow other) { return windows.ownerOf(other) == window && windows.isModal(other); });
}

bool IsUsableDialogOf(WindowSystem& windows, DesktopWindow window, DesktopWindow target) {
    DesktopWindow owner = windows.ownerOf(window);
    for (int links = 0; owner != 0 && owner != target && links < kLongestOwnerChain; ++links)
        owner = windows.ownerOf(owner);
    return owner != 0 && owner == target && !ShowsModalDialog(windows, window);
}

}  // namespace

void sendKeys(moxThread& thread, std::string_view keys, int16_t wait) {
    if (SendKeys(thread, keys.substr(0, keys.find('\0')), wait != 0) != 0) thread.raise(Error::InvalidProcedureCall);
}

void StopSendingKeys(Instance& instance) {
    if (instance.control.sendingKeys) ThePlayback().stop();
}

void appActivate(moxThread& thread, std::string_view title) {
    WindowSystem* const windows = title.empty() ? nullptr : platform::OpenWindowSystem();
    if (!windows) thread.raise(Error::InvalidProcedureCall);

    const std::string wanted = OutgoingText(&thread, title);
    const std::vector<DesktopWindow> all = windows->topLevelWindows();
    const auto found = std::find_if(all.begin(), all.end(), [&](DesktopWindow window) {
        return platform::SameTextIgnoringCase(windows->titleOf(window), wanted);
    });
    if (found == all.end()) thread.raise(Error::InvalidProcedureCall);

    MOX_DIALOGSEARCH search{*found, *found};
    if (ShowsModalDialog(*windows, *found)) {
        for (auto next = all.begin(); next != all.end() && SEARCHFORDLG(*next, &search) != 0;) ++next;
    }
    const auto target = static_cast<DesktopWindow>(search.result);
    windows->activate(target);
    // Else the keys that are sent next would go astray.
    windows->waitForFocus(target);
}

}  // namespace kx::runtime

using namespace kx;
using namespace kx::runtime;

SENDKEYSERR kx::host::entries::SENDKEYS(MOX_HCONTEXT handle, const char* keys, int16_t wait) {
    Context* const context = Context::fromHandle(handle);
    if (!context || !context->instance()) return MOX_KEYS_NO_KEYBOARD;
    const EngineFpuScope fpu;
    return ExportValue<SENDKEYSERR>(MOX_KEYS_NO_KEYBOARD,
                                    [&] { return SendKeys(*context, keys ? keys : "", wait != 0); });
}

int32_t kx::host::entries::JRNLPLAYBACKHOOK(int16_t code, uint16_t, MOX_KEYEVENT* event) {
    ExportStatus([&] {
        Playback& playback = ThePlayback();
        if (code == MOX_PLAYBACK_SKIP) playback.player.NextEvent();
        const std::optional<KeyEvent> next = playback.player.peek();
        if (code == MOX_PLAYBACK_STOP || !next) playback.stop();
        if (code != MOX_PLAYBACK_PEEK || !event) return;
        *event = {};
        if (!next) return;
        const int down = next->isSystemKey ? MOX_SYSTEM_KEY_DOWN : MOX_KEY_DOWN;
        const int up = next->isSystemKey ? MOX_SYSTEM_KEY_UP : MOX_KEY_UP;
        *event = {static_cast<uint16_t>(next->isDown ? down : up),
                  static_cast<uint16_t>(next->key.keyCode << 8 | next->key.number), 1,
                  static_cast<uint32_t>(platform::CurrentClock().milliseconds())};
    });
    return 0;
}

int16_t kx::host::entries::SEARCHFORDLG(uintptr_t window, MOX_DIALOGSEARCH* search) {
    const bool isFound = ExportValue(false, [&] {
        WindowSystem* const windows = platform::OpenWindowSystem();
        return windows && search && IsUsableDialogOf(*windows, window, search->target);
    });
    if (isFound) search->result = window;
    return !isFound;
}
