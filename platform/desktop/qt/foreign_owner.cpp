#include "platform/desktop/qt/foreign_owner.h"

#include <dlfcn.h>
#include <xcb/xcb.h>

#include <QtGui/qguiapplication_platform.h>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace kx::platform {

namespace {

/// What we hear of the owner: where the keyboard goes, whether it is still there, and the windows it gets, which
/// would lie above ours.
constexpr uint32_t kOwnerEvents =
    XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
/// Kept from the owner, which would otherwise be told of what happens over our window.
constexpr uint32_t kInputEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
                                  XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                  XCB_EVENT_MASK_BUTTON_MOTION;
/// The owner cuts our window down to its own size, whatever that becomes.
constexpr uint16_t kLargestSize = INT16_MAX;
/// Set on an event that a client sent in the server's name.
constexpr uint8_t kSentEvent = 0x80;

xcb_connection_t* Connection() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

/// For a request that may name a window which has gone meanwhile: its error is dropped, and costs no round trip.
void Forget(xcb_connection_t* connection, xcb_void_cookie_t request) {
    xcb_discard_reply(connection, request.sequence);
}

void Raise(xcb_connection_t* connection, xcb_window_t window) {
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    Forget(connection, xcb_configure_window_checked(connection, window, XCB_CONFIG_WINDOW_STACK_MODE, &above));
}

/// GTK 3's windows, in a GTK program. A window manager asks a window to close in a message that goes to the window's
/// own client alone; GTK makes it an event of the window's widget, which a handler of ours hears before the widget's
/// own handlers of a close do.
class GtkWindows {
public:
    /// True when it has taken the event.
    using EventHandler = int(void* widget, const int* eventType, void* owner);
    static constexpr int kCloseEvent = 0;

    /// Has `handler` hear the events of the widget of the X11 window `owner`, if GTK made that window here.
    void watch(uint32_t owner, EventHandler* handler) {
        if (watches_.contains(owner) || !load()) return;
        void* window = lookUp_(defaultDisplay_(), owner);
        void* widget = nullptr;
        if (window) userData_(window, &widget);
        if (!widget) return;
        auto watch = std::make_unique<Watch>(widget);
        watch->handler = connect_(widget, "event", reinterpret_cast<void (*)()>(handler),
                                  reinterpret_cast<void*>(uintptr_t{owner}), nullptr, 0);
        // The host's own code may destroy its window meanwhile.
        addWeakPointer_(widget, &watch->widget);
        watches_.emplace(owner, std::move(watch));
    }

    void forget(uint32_t owner) {
        const auto found = watches_.find(owner);
        if (found == watches_.end()) return;
        if (void* const widget = found->second->widget) {
            removeWeakPointer_(widget, &found->second->widget);
            if (isConnected_(widget, found->second->handler)) disconnect_(widget, found->second->handler);
        }
        watches_.erase(found);
    }

private:
    struct Watch {
        void* widget;  ///< Null once it has gone.
        unsigned long handler = 0;
    };

    /// Nothing is loaded here: a host that has GTK has it already.
    bool load() {
        if (isConnected_) return true;
        void* const gdk = dlopen("libgdk-3.so.0", RTLD_LAZY | RTLD_NOLOAD);
        void* const gobject = gdk ? dlopen("libgobject-2.0.so.0", RTLD_LAZY | RTLD_NOLOAD) : nullptr;
        if (!gobject) return false;
        defaultDisplay_ = reinterpret_cast<void* (*)()>(dlsym(gdk, "gdk_display_get_default"));
        lookUp_ = reinterpret_cast<void* (*)(void*, unsigned long)>(dlsym(gdk, "gdk_x11_window_lookup_for_display"));
        userData_ = reinterpret_cast<void (*)(void*, void**)>(dlsym(gdk, "gdk_window_get_user_data"));
        connect_ = reinterpret_cast<unsigned long (*)(void*, const char*, void (*)(), void*, void*, int)>(
            dlsym(gobject, "g_signal_connect_data"));
        disconnect_ = reinterpret_cast<void (*)(void*, unsigned long)>(dlsym(gobject, "g_signal_handler_disconnect"));
        addWeakPointer_ = reinterpret_cast<void (*)(void*, void**)>(dlsym(gobject, "g_object_add_weak_pointer"));
        removeWeakPointer_ = reinterpret_cast<void (*)(void*, void**)>(dlsym(gobject, "g_object_remove_weak_pointer"));
        const auto isConnected =
            reinterpret_cast<int (*)(void*, unsigned long)>(dlsym(gobject, "g_signal_handler_is_connected"));
        if (defaultDisplay_ && lookUp_ && userData_ && connect_ && disconnect_ && addWeakPointer_ && removeWeakPointer_)
            isConnected_ = isConnected;
        return isConnected_ != nullptr;
    }

    std::map<uint32_t, std::unique_ptr<Watch>> watches_;
    void* (*defaultDisplay_)() = nullptr;
    void* (*lookUp_)(void* display, unsigned long window) = nullptr;
    void (*userData_)(void* window, void** widget) = nullptr;
    unsigned long (*connect_)(void* object, const char* signal, void (*handler)(), void* data, void* free,
                              int flags) = nullptr;
    void (*disconnect_)(void* object, unsigned long handler) = nullptr;
    void (*addWeakPointer_)(void* object, void** pointer) = nullptr;
    void (*removeWeakPointer_)(void* object, void** pointer) = nullptr;
    int (*isConnected_)(void* object, unsigned long handler) = nullptr;  ///< Set once all are there.
};

/// The shields, by owner, and the native events that concern them, which pass through here before Qt sees them.
class Shields final : QAbstractNativeEventFilter {
public:
    static Shields& all() {
        static auto* const shields = new Shields;
        return *shields;
    }

    /// False when the owner is not there.
    bool add(ForeignOwnerShield& shield, xcb_connection_t* connection) {
        const xcb_window_t owner = shield.owner();
        if (!watches_.contains(owner)) {
            xcb_generic_error_t* error = nullptr;
            auto* attributes =
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, owner), &error);
            std::free(error);
            if (!attributes) return false;
            // Our connection may be the owner's own, when the host is a Qt program: what it asked for stays.
            const uint32_t asked = attributes->your_event_mask;
            std::free(attributes);
            const uint32_t mask = asked | kOwnerEvents;
            Forget(connection, xcb_change_window_attributes_checked(connection, owner, XCB_CW_EVENT_MASK, &mask));
            watches_[owner] = asked;
            gtk_.watch(owner, RefuseClose);
        }
        if (shields_.empty()) qApp->installNativeEventFilter(this);
        shields_.push_back(&shield);
        return true;
    }

    /// Also for one that was never added, or whose owner has gone.
    void remove(const ForeignOwnerShield& shield, xcb_connection_t* connection) {
        if (std::erase(shields_, &shield) == 0) return;
        if (shields_.empty() && qApp) qApp->removeNativeEventFilter(this);
        const xcb_window_t owner = shield.owner();
        const auto watch = watches_.find(owner);
        if (watch == watches_.end() ||
            std::any_of(shields_.begin(), shields_.end(), [&](auto* each) { return each->owner() == owner; })) {
            return;
        }
        if (connection) {
            Forget(connection,
                   xcb_change_window_attributes_checked(connection, owner, XCB_CW_EVENT_MASK, &watch->second));
        }
        watches_.erase(watch);
        gtk_.forget(owner);
    }

private:
    /// The user's close of a GTK window while a dialog stands in front of it is refused, as GTK's own modal dialogs
    /// refuse it, and the dialog comes forward instead. Qt refuses that of a Qt window.
    static int RefuseClose(void*, const int* eventType, void* owner) noexcept {
        if (*eventType != GtkWindows::kCloseEvent) return false;
        const ForeignOwnerShield* shield =
            all().newestUpOver(static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(owner)));
        if (!shield) return false;
        shield->bringDialogForward();
        return true;
    }

    bool nativeEventFilter(const QByteArray& kind, void* message, qintptr*) override {
        if (kind != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type) {
            case XCB_BUTTON_PRESS:
            case XCB_BUTTON_RELEASE:
            case XCB_KEY_PRESS:
            case XCB_KEY_RELEASE: {
                // The four have the same layout.
                const auto* input = reinterpret_cast<const xcb_button_press_event_t*>(event);
                const ForeignOwnerShield* shield = shieldWith(input->event);
                if (!shield) return false;
                if (event->response_type == XCB_BUTTON_PRESS) shield->bringDialogForward();
                return true;
            }
            case XCB_FOCUS_IN: {
                const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
                // A grab takes the keys wherever the focus is, and with the focus on the pointer's window our window
                // gets them; otherwise the owner or one of its windows has the keyboard now.
                const bool ownerHasKeyboard =
                    focus->mode != XCB_NOTIFY_MODE_GRAB && focus->detail != XCB_NOTIFY_DETAIL_POINTER &&
                    focus->detail != XCB_NOTIFY_DETAIL_POINTER_ROOT && focus->detail != XCB_NOTIFY_DETAIL_NONE;
                if (const ForeignOwnerShield* shield = newestUpOver(focus->event); shield && ownerHasKeyboard)
                    shield->bringDialogForward();
                return isOnlyOurs(focus->event, XCB_EVENT_MASK_FOCUS_CHANGE);
            }
            case XCB_FOCUS_OUT:
                return isOnlyOurs(reinterpret_cast<const xcb_focus_out_event_t*>(event)->event,
                                  XCB_EVENT_MASK_FOCUS_CHANGE);
            case XCB_DESTROY_NOTIFY: {
                const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
                const bool isOurs = isOnlyOurs(destroyed->event, maskFor(destroyed->event, destroyed->window));
                if (destroyed->window == destroyed->event) ownerDestroyed(destroyed->window);
                return isOurs;
            }
            case XCB_CREATE_NOTIFY: {
                const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event);
                return childChanged(created->parent, created->window);
            }
            case XCB_MAP_NOTIFY: {
                const auto* mapped = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                return childChanged(mapped->event, mapped->window);
            }
            case XCB_CONFIGURE_NOTIFY: {
                const auto* configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
                return childChanged(configured->event, configured->window);
            }
            case XCB_CIRCULATE_NOTIFY: {
                const auto* circulated = reinterpret_cast<const xcb_circulate_notify_event_t*>(event);
                return childChanged(circulated->event, circulated->window);
            }
            case XCB_UNMAP_NOTIFY: {
                const auto* unmapped = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
                return isOnlyOurs(unmapped->event, maskFor(unmapped->event, unmapped->window));
            }
            case XCB_REPARENT_NOTIFY: {
                const auto* reparented = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
                return isOnlyOurs(reparented->event, maskFor(reparented->event, reparented->window));
            }
            case XCB_GRAVITY_NOTIFY: {
                const auto* moved = reinterpret_cast<const xcb_gravity_notify_event_t*>(event);
                return isOnlyOurs(moved->event, maskFor(moved->event, moved->window));
            }
            default: return false;
        }
    }

    static uint32_t maskFor(xcb_window_t heard, xcb_window_t subject) {
        return heard == subject ? XCB_EVENT_MASK_STRUCTURE_NOTIFY : XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    }

    /// Whether the event came only because we asked for it, and so is for no one else.
    bool isOnlyOurs(xcb_window_t owner, uint32_t mask) const {
        const auto watch = watches_.find(owner);
        return watch != watches_.end() && (watch->second & mask) == 0;
    }

    /// A window of the owner's own has come, or been moved, and may lie above ours now.
    bool childChanged(xcb_window_t owner, xcb_window_t child) {
        if (!watches_.contains(owner)) return false;
        if (owner != child && !shieldWith(child)) {
            xcb_connection_t* const connection = Connection();
            for (const ForeignOwnerShield* shield : shields_) {
                if (connection && shield->owner() == owner && shield->window()) Raise(connection, shield->window());
            }
            if (connection) xcb_flush(connection);
        }
        return isOnlyOurs(owner, maskFor(owner, child));
    }

    void ownerDestroyed(xcb_window_t owner) {
        if (watches_.erase(owner) == 0) return;
        gtk_.forget(owner);
        for (ForeignOwnerShield* shield : shields_) {
            if (shield->owner() == owner) shield->forgetOwner();
        }
    }

    const ForeignOwnerShield* shieldWith(xcb_window_t window) const {
        const auto found = std::find_if(shields_.begin(), shields_.end(),
                                        [&](const ForeignOwnerShield* each) { return each->window() == window; });
        return found != shields_.end() && window != XCB_NONE ? *found : nullptr;
    }

    const ForeignOwnerShield* newestUpOver(xcb_window_t owner) const {
        const auto found = std::find_if(shields_.rbegin(), shields_.rend(), [&](const ForeignOwnerShield* each) {
            return each->owner() == owner && each->isUp();
        });
        return found != shields_.rend() ? *found : nullptr;
    }

    std::vector<ForeignOwnerShield*> shields_;  ///< The newest last.
    GtkWindows gtk_;
    /// What our connection had asked to hear of each owner before.
    std::map<xcb_window_t, uint32_t> watches_;
};

}  // namespace

ForeignOwnerShield::ForeignOwnerShield(uint32_t owner, std::function<QWidget*()> front)
    : owner_(owner), front_(std::move(front)) {
    xcb_connection_t* const connection = Connection();
    if (!connection || !owner_ || !Shields::all().add(*this, connection)) {
        owner_ = 0;
        return;
    }
    window_ = xcb_generate_id(connection);
    // We hear the clicks ourselves, so that no one else can: only one client may hear them on a window. The keys too,
    // for the server would give them to the owner, when it has the keyboard, if no one heard them here.
    const uint32_t values[] = {XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE,
                               kInputEvents};
    Forget(connection, xcb_create_window_checked(connection, 0, window_, owner_, 0, 0, kLargestSize, kLargestSize, 0,
                                                 XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT,
                                                 XCB_CW_EVENT_MASK | XCB_CW_DONT_PROPAGATE, values));
    xcb_flush(connection);
}

ForeignOwnerShield::~ForeignOwnerShield() {
    xcb_connection_t* const connection = Connection();
    Shields::all().remove(*this, connection);
    if (!connection || !window_) return;
    Forget(connection, xcb_destroy_window_checked(connection, window_));
    xcb_flush(connection);
}

void ForeignOwnerShield::setUp(bool up) {
    if (up == isUp_) return;
    isUp_ = up;
    xcb_connection_t* const connection = Connection();
    if (!connection || !window_) return;
    if (up) {
        Raise(connection, window_);
        Forget(connection, xcb_map_window_checked(connection, window_));
    } else {
        Forget(connection, xcb_unmap_window_checked(connection, window_));
    }
    xcb_flush(connection);
}

void ForeignOwnerShield::bringDialogForward() const {
    QWidget* const dialog = front_ ? front_() : nullptr;
    xcb_connection_t* const connection = Connection();
    if (!dialog || !dialog->isVisible() || !connection) return;
    // At once, before another key can reach the owner; the window manager then brings the dialog to the front.
    Forget(connection, xcb_set_input_focus_checked(connection, XCB_INPUT_FOCUS_PARENT,
                                                   static_cast<xcb_window_t>(dialog->winId()), XCB_CURRENT_TIME));
    xcb_flush(connection);
    dialog->activateWindow();
}

}  // namespace kx::platform
