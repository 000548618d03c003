// The window system over xcb: the window manager's conventions where there is one, the bare protocol where there is
// none, and the XTEST extension for keys. Windows may vanish at any time, so every reply may be missing.
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "platform/desktop/window_system.h"

namespace kx::platform {

namespace {

constexpr uint32_t kLongestProperty = 0x10000;
constexpr std::chrono::seconds kFocusPatience{5};
constexpr useconds_t kFocusPollMicroseconds = 5000;
/// Marks a request as coming from a tool that acts for the user, which window managers do not second-guess.
constexpr uint32_t kRequestFromPager = 2;

struct Free {
    void operator()(void* block) const { std::free(block); }
};

template <class Reply>
std::unique_ptr<Reply, Free> Owned(Reply* reply) {
    return std::unique_ptr<Reply, Free>{reply};
}

class X11WindowSystem final : public WindowSystem {
public:
    X11WindowSystem(xcb_connection_t* connection, xcb_window_t root) : connection_(connection), root_(root) {}

    std::vector<DesktopWindow> topLevelWindows() override {
        std::vector<DesktopWindow> windows = numbers(root_, "_NET_CLIENT_LIST_STACKING");
        if (windows.empty()) windows = numbers(root_, "_NET_CLIENT_LIST");
        if (windows.empty()) collectTitledWindows(root_, windows);
        std::reverse(windows.begin(), windows.end());
        return windows;
    }

    std::string titleOf(DesktopWindow window) override {
        const std::string title = property(window, "_NET_WM_NAME");
        return title.empty() ? property(window, "WM_NAME") : title;
    }

    DesktopWindow ownerOf(DesktopWindow window) override {
        const std::vector<uint32_t> owner = numbers(window, "WM_TRANSIENT_FOR");
        return owner.empty() ? 0 : owner.front();
    }

    bool isModal(DesktopWindow window) override {
        return isShown(window) && lists(window, "_NET_WM_STATE", "_NET_WM_STATE_MODAL");
    }

    std::optional<Rect> areaOf(DesktopWindow window) override {
        const auto size = ask(xcb_get_geometry, xcb_get_geometry_reply, window);
        const auto corner = ask(xcb_translate_coordinates, xcb_translate_coordinates_reply, window, root_, 0, 0);
        if (!size || !corner || !isShown(window)) return std::nullopt;
        return Rect{corner->dst_x, corner->dst_y, size->width, size->height};
    }

    void activate(DesktopWindow window) override {
        if (!askWindowManager(window, "_NET_ACTIVE_WINDOW", {.data32 = {kRequestFromPager, XCB_CURRENT_TIME}})) {
            raise(window);
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
        }
        xcb_flush(connection_);
    }

    void placeBehind(DesktopWindow window, DesktopWindow front) override {
        if (!hasFocus(front)) return;
        const std::vector<DesktopWindow> stack = topLevelWindows();
        const DesktopWindow wanted[] = {front, window};
        if (std::search(stack.begin(), stack.end(), std::begin(wanted), std::end(wanted)) != stack.end()) return;
        // Asked for "below that one", some window managers send a window to the very back.
        raise(window);
        raise(front);
        xcb_flush(connection_);
    }

    void waitForFocus(DesktopWindow window) override {
        const auto deadline = std::chrono::steady_clock::now() + kFocusPatience;
        while (!hasFocus(window) && std::chrono::steady_clock::now() < deadline) usleep(kFocusPollMicroseconds);
        takeEvents();
    }

    std::optional<KeyboardMap> keyboardMap() override {
        const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(connection_, &xcb_test_id);
        if (!xtest || !xtest->present) return std::nullopt;
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const auto mapping = ask(xcb_get_keyboard_mapping, xcb_get_keyboard_mapping_reply, setup->min_keycode,
                                 setup->max_keycode - setup->min_keycode + 1);
        takeEvents();
        if (!mapping) return std::nullopt;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        return KeyboardMap{setup->min_keycode,
                           mapping->keysyms_per_keycode,
                           {symbols, symbols + xcb_get_keyboard_mapping_keysyms_length(mapping.get())}};
    }

    void setKeyDown(uint8_t keyCode, bool down) override {
        const uint8_t type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
        const auto request =
            xcb_test_fake_input_checked(connection_, type, keyCode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        std::free(xcb_request_check(connection_, request));
    }

    bool setKeySymbols(uint8_t firstKeyCode, size_t keyCount, const std::vector<uint32_t>& symbols) override {
        if (keyCount == 0 || symbols.empty() || symbols.size() % keyCount != 0) return false;
        const auto request =
            xcb_change_keyboard_mapping_checked(connection_, static_cast<uint8_t>(keyCount), firstKeyCode,
                                                static_cast<uint8_t>(symbols.size() / keyCount), symbols.data());
        xcb_generic_error_t* const error = xcb_request_check(connection_, request);
        std::free(error);
        return !error;
    }

    bool beginSavingClipboard() override {
        const xcb_atom_t selection = atom("CLIPBOARD_MANAGER");
        const auto manager = ask(xcb_get_selection_owner, xcb_get_selection_owner_reply, selection);
        if (!manager || manager->owner == XCB_NONE) return false;
        if (requestor_ == XCB_NONE) {
            requestor_ = xcb_generate_id(connection_);
            xcb_create_window(connection_, 0, requestor_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                              XCB_COPY_FROM_PARENT, 0, nullptr);
        }
        xcb_convert_selection(connection_, requestor_, selection, atom("SAVE_TARGETS"), XCB_NONE, XCB_CURRENT_TIME);
        return xcb_flush(connection_) > 0;
    }

    bool isClipboardSaved() override { return takeEvents(); }

private:
    void raise(DesktopWindow window) {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        if (!askWindowManager(window, "_NET_RESTACK_WINDOW", {.data32 = {kRequestFromPager, XCB_NONE, above}})) {
            xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        }
    }

    /// False when there is no window manager that knows the request.
    bool askWindowManager(DesktopWindow window, const char* name, xcb_client_message_data_t data) {
        if (!lists(root_, "_NET_SUPPORTED", name)) return false;
        const xcb_client_message_event_t request{
            .response_type = XCB_CLIENT_MESSAGE, .format = 32, .window = window, .type = atom(name), .data = data};
        xcb_send_event(connection_, false, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&request));
        return true;
    }

    /// Sends a request and waits for its reply, which is null after an error.
    template <class Cookie, class Reply, class... Parameters>
    std::unique_ptr<Reply, Free> ask(Cookie (*request)(xcb_connection_t*, Parameters...),
                                     Reply* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                                     std::type_identity_t<Parameters>... arguments) {
        return Owned(reply(connection_, request(connection_, arguments...), nullptr));
    }

    /// Drops the events that every client is sent, and says whether the clipboard manager's answer was among them.
    bool takeEvents() {
        constexpr uint8_t kTypeMask = 0x7F;
        bool answered = false;
        while (const auto event = Owned(xcb_poll_for_event(connection_)))
            answered |= (event->response_type & kTypeMask) == XCB_SELECTION_NOTIFY;
        return answered;
    }

    /// `name` is a literal.
    xcb_atom_t atom(std::string_view name) {
        xcb_atom_t& known = atoms_[name];
        if (known != XCB_NONE) return known;
        const auto reply = ask(xcb_intern_atom, xcb_intern_atom_reply, false, name.size(), name.data());
        return known = reply ? reply->atom : xcb_atom_t{XCB_NONE};
    }

    std::string property(xcb_window_t window, std::string_view name) {
        const auto reply =
            ask(xcb_get_property, xcb_get_property_reply, false, window, atom(name), XCB_ATOM_ANY, 0, kLongestProperty);
        if (!reply) return {};
        return {static_cast<const char*>(xcb_get_property_value(reply.get())),
                static_cast<size_t>(xcb_get_property_value_length(reply.get()))};
    }

    std::vector<uint32_t> numbers(xcb_window_t window, std::string_view name) {
        const std::string bytes = property(window, name);
        std::vector<uint32_t> values(bytes.size() / sizeof(uint32_t));
        if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * sizeof(uint32_t));
        return values;
    }

    bool lists(xcb_window_t window, std::string_view list, std::string_view name) {
        const std::vector<uint32_t> atoms = numbers(window, list);
        return std::find(atoms.begin(), atoms.end(), atom(name)) != atoms.end();
    }

    bool isShown(xcb_window_t window) {
        const auto attributes = ask(xcb_get_window_attributes, xcb_get_window_attributes_reply, window);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    void collectTitledWindows(xcb_window_t parent, std::vector<DesktopWindow>& windows) {
        const auto tree = ask(xcb_query_tree, xcb_query_tree_reply, parent);
        for (int i = 0; tree && i < tree->children_len; ++i) {
            const xcb_window_t child = xcb_query_tree_children(tree.get())[i];
            if (!isShown(child)) continue;
            titleOf(child).empty() ? collectTitledWindows(child, windows) : windows.push_back(child);
        }
    }

    bool hasFocus(xcb_window_t window) {
        const auto focus = ask(xcb_get_input_focus, xcb_get_input_focus_reply);
        for (xcb_window_t holder = focus ? focus->focus : 0; holder != XCB_NONE;) {
            if (holder == window) return true;
            const auto tree = ask(xcb_query_tree, xcb_query_tree_reply, holder);
            holder = tree ? tree->parent : 0;
        }
        return false;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_window_t requestor_ = XCB_NONE;
    std::map<std::string_view, xcb_atom_t> atoms_;
};

}  // namespace

extern "C" [[gnu::visibility("default")]] WindowSystem* KxOpenWindowSystem() {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (; screenNumber > 0; --screenNumber) xcb_screen_next(&screens);
    return new X11WindowSystem{connection, screens.data->root};
}

}  // namespace kx::platform
