#include "engine/runtime/system/send_keys.h"

#include <algorithm>
#include <utility>
#include <vector>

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
/// How long the programs that were typed into have to read a character that a spare key typed, before the key is
/// given back.
constexpr int kSettleMilliseconds = 200;
/// How long a script may compute before its statement callback's pumping starts to type the keys.
constexpr int64_t kGraceMilliseconds = 1000;
/// Owners are other programs' word, and may form a ring.
constexpr int kLongestOwnerChain = 64;

/// The keys that the layout leaves empty, lent to the characters that it lacks. Each keeps its character until the
/// playback ends, for a program reads the keyboard's map again only when it comes to the news of its change, which may
/// be after the keys: a map that had changed again meanwhile would spell them wrong.
class SpareKeys {
public:
    /// Learns which keys are spare, unless some are lent now.
    void learn(const platform::KeyboardMap& keyboard) {
        if (!lent_.empty()) return;
        spare_ = keyboard.spareKeyCodes();
        columns_ = keyboard.symbolsPerKey;
    }

    /// Leaves the lent keys out of a map, so that what they type now is not taken for the layout's.
    void hideFrom(platform::KeyboardMap& keyboard) const {
        for (const auto& [symbol, keyCode] : lent_) {
            if (keyCode < keyboard.firstKeyCode) continue;
            const size_t first = static_cast<size_t>(keyCode - keyboard.firstKeyCode) * keyboard.symbolsPerKey;
            if (first + keyboard.symbolsPerKey <= keyboard.symbols.size())
                std::fill_n(keyboard.symbols.begin() + static_cast<ptrdiff_t>(first), keyboard.symbolsPerKey, 0);
        }
    }

    /// The key that types `symbol`, lent to it now if need be; nothing while every spare key holds another.
    std::optional<uint8_t> keyFor(uint32_t symbol, WindowSystem& windows) {
        const auto lent =
            std::find_if(lent_.begin(), lent_.end(), [&](const auto& each) { return each.first == symbol; });
        if (lent != lent_.end()) return lent->second;
        if (lent_.size() >= spare_.size()) return std::nullopt;
        const uint8_t keyCode = spare_[lent_.size()];
        // The symbol with Shift and without, so that no modifier turns it into another.
        std::vector<uint32_t> symbols(std::max<size_t>(columns_, 2), 0);
        symbols[0] = symbols[1] = symbol;
        if (!windows.setKeySymbols(keyCode, 1, symbols)) return std::nullopt;
        lent_.emplace_back(symbol, keyCode);
        return keyCode;
    }

    bool isLending() const { return !lent_.empty(); }

    /// Gives the lent keys back to the layout, empty as they were: each run of neighbours at once, for every program
    /// reads the whole map again after each change.
    void giveBack() {
        WindowSystem* const windows = lent_.empty() ? nullptr : platform::OpenWindowSystem();
        std::vector<uint8_t> keys;
        for (const auto& [symbol, keyCode] : lent_) keys.push_back(keyCode);
        std::sort(keys.begin(), keys.end());
        const size_t columns = std::max<size_t>(columns_, 2);
        for (size_t first = 0, next = 0; windows && first < keys.size(); first = next) {
            for (next = first + 1; next < keys.size() && keys[next] == keys[next - 1] + 1;) ++next;
            windows->setKeySymbols(keys[first], next - first, std::vector<uint32_t>((next - first) * columns, 0));
        }
        lent_.clear();
    }

private:
    std::vector<uint8_t> spare_;
    size_t columns_ = 0;
    std::vector<std::pair<uint32_t, uint8_t>> lent_;  ///< By symbol, in the order lent.
};

/// Types the keys from the pump, so that a script can send them first and then open the box they are for.
/// Every key is up again when the pump goes on: it may not come back for a long time.
class Playback final : platform::EventSource {
public:
    Playback() { startServing(alarm_.descriptor()); }

    SENDKEYSERR start(Instance& instance, std::string_view keys) {
        WindowSystem* const windows = platform::OpenWindowSystem();
        std::optional<platform::KeyboardMap> keyboard = windows ? windows->keyboardMap() : std::nullopt;
        if (keyboard) {
            spareKeys_.learn(*keyboard);
            spareKeys_.hideFrom(*keyboard);
        }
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
        spareKeys_.giveBack();
        isSettling_ = false;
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
        if (std::exchange(isSettling_, false)) {
            spareKeys_.giveBack();
            if (!player.peek()) {
                stop();
                return true;
            }
        }
        WindowSystem& windows = *platform::OpenWindowSystem();
        int pause = kKeyMilliseconds;
        while (const std::optional<KeyEvent> event = player.peek()) {
            uint8_t keyCode = event->key.keyCode;
            if (event->key.symbol) {
                const std::optional<uint8_t> spare = spareKeys_.keyFor(event->key.symbol, windows);
                if (!spare && spareKeys_.isLending()) return settle();
                if (!spare) {
                    // The server would lend no key: the character is left out, rather than waited for in vain.
                    player.NextEvent();
                    continue;
                }
                keyCode = *spare;
            }
            player.NextEvent();
            windows.setKeyDown(keyCode, event->isDown);
            const uint8_t key = event->key.number;
            if (key == Key::kEnter || key == Key::kEscape || key == Key::kAlt || key == Key::kControl)
                pause = kCommandKeyMilliseconds;
            if (player.isAtRest()) break;
        }
        if (player.peek()) {
            alarm_.set(pause);
        } else if (spareKeys_.isLending()) {
            settle();
        } else {
            stop();
        }
        return true;
    }

    /// Waits before the spare keys are given back, until the programs that got them have read what they type.
    bool settle() {
        isSettling_ = true;
        alarm_.set(kSettleMilliseconds);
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
    SpareKeys spareKeys_;
    bool isSettling_ = false;  ///< The alarm is for giving back the spare keys.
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
    return SendKeys(*context, keys ? keys : "", wait != 0);
}

int32_t kx::host::entries::JRNLPLAYBACKHOOK(int16_t code, uint16_t, MOX_KEYEVENT* event) {
    Playback& playback = ThePlayback();
    if (code == MOX_PLAYBACK_SKIP) playback.player.NextEvent();
    const std::optional<KeyEvent> next = playback.player.peek();
    if (code == MOX_PLAYBACK_STOP || !next) playback.stop();
    if (code != MOX_PLAYBACK_PEEK || !event) return 0;
    *event = {};
    if (!next) return 0;
    const int down = next->isSystemKey ? MOX_SYSTEM_KEY_DOWN : MOX_KEY_DOWN;
    const int up = next->isSystemKey ? MOX_SYSTEM_KEY_UP : MOX_KEY_UP;
    *event = {static_cast<uint16_t>(next->isDown ? down : up),
              static_cast<uint16_t>(next->key.keyCode << 8 | next->key.number), 1,
              static_cast<uint32_t>(platform::CurrentClock().milliseconds())};
    return 0;
}

int16_t kx::host::entries::SEARCHFORDLG(uintptr_t window, MOX_DIALOGSEARCH* search) {
    WindowSystem* const windows = platform::OpenWindowSystem();
    const bool isFound = windows && search && IsUsableDialogOf(*windows, window, search->target);
    if (isFound) search->result = window;
    return !isFound;
}
