/* The program at the other end: a window "Other Program" that prints the code of each key pressed (+) and released (-)
 * in it. It is a clipboard manager too, and prints the text that it is asked to keep.
 *
 * With --symbols it prints instead the keysym, in hex, of each key pressed but Shift, as a program of the bare protocol
 * reads it: from the keyboard's map as it was when the news of its last change came. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

static xcb_connection_t* connection;

static xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    free(reply);
    return atom;
}

static void KeepText(xcb_window_t window, xcb_window_t requestor) {
    xcb_get_property_reply_t* text = xcb_get_property_reply(
        connection, xcb_get_property(connection, 1, window, Atom("KEPT"), XCB_ATOM_ANY, 0, 1024), NULL);
    if (text) printf("kept %.*s\n", xcb_get_property_value_length(text), (const char*)xcb_get_property_value(text));
    free(text);
    const union {
        xcb_selection_notify_event_t event;
        char bytes[32];
    } done = {.event = {.response_type = XCB_SELECTION_NOTIFY, .requestor = requestor}};
    xcb_send_event(connection, 0, requestor, 0, done.bytes);
}

static xcb_get_keyboard_mapping_reply_t* keyboard;

static void ReadKeyboard(void) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    free(keyboard);
    keyboard = xcb_get_keyboard_mapping_reply(
        connection,
        xcb_get_keyboard_mapping(connection, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), NULL);
}

static void PrintSymbol(const xcb_key_press_event_t* key) {
    if (!keyboard) return;
    const unsigned first = xcb_get_setup(connection)->min_keycode;
    const unsigned column = (key->state & XCB_MOD_MASK_SHIFT) ? 1 : 0;
    const size_t at = (key->detail - first) * (size_t)keyboard->keysyms_per_keycode + column;
    const xcb_keysym_t symbol = at < (size_t)xcb_get_keyboard_mapping_keysyms_length(keyboard)
                                    ? xcb_get_keyboard_mapping_keysyms(keyboard)[at]
                                    : 0;
    if (symbol != 0xFFE1 && symbol != 0xFFE2) printf("%x ", symbol);
}

int main(int argc, char** argv) {
    const int printsSymbols = argc > 1 && strcmp(argv[1], "--symbols") == 0;
    static const char kTitle[] = "Other Program";
    connection = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(connection)) return 1;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(connection, 0, window, root, 0, 0, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, 0,
                      XCB_CW_EVENT_MASK, &events);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof kTitle - 1, kTitle);
    xcb_set_selection_owner(connection, window, Atom("CLIPBOARD_MANAGER"), XCB_CURRENT_TIME);
    xcb_map_window(connection, window);
    if (printsSymbols) ReadKeyboard();

    xcb_window_t requestor = XCB_NONE;
    for (xcb_generic_event_t* event; xcb_flush(connection), (event = xcb_wait_for_event(connection)); free(event)) {
        switch (event->response_type & 0x7F) {
            case XCB_MAP_NOTIFY: printf("ready\n"); break;
            case XCB_KEY_PRESS:
                if (printsSymbols) {
                    PrintSymbol((xcb_key_press_event_t*)event);
                } else {
                    printf("+%d ", ((xcb_key_press_event_t*)event)->detail);
                }
                break;
            case XCB_KEY_RELEASE:
                if (!printsSymbols) printf("-%d ", ((xcb_key_release_event_t*)event)->detail);
                break;
            case XCB_MAPPING_NOTIFY:
                if (printsSymbols) ReadKeyboard();
                break;
            case XCB_SELECTION_NOTIFY: KeepText(window, requestor); break;
            case XCB_SELECTION_REQUEST:
                requestor = ((xcb_selection_request_event_t*)event)->requestor;
                xcb_convert_selection(connection, window, Atom("CLIPBOARD"), Atom("UTF8_STRING"), Atom("KEPT"),
                                      XCB_CURRENT_TIME);
                break;
        }
        fflush(stdout);
    }
    free(keyboard);
    xcb_disconnect(connection);
    return 0;
}
