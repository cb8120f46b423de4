/*
 * Talks to the X server over a connection of its own, apart from the one the toolkit uses. Queries
 * send a request and wait for its reply at once, and Take owns that reply; requests without a
 * reply are flushed, since xcb would otherwise keep them in its buffer. Titled supplies the window
 * ids that Destroy, RequestClose and HasFocus work on. Keys go from keysym to keycode to a fake
 * XTest event.
 */
#include "tests/support/XWindows.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {
// xcb allocates replies with malloc and leaves them to the caller to free. A null reply, as after
// an error, is fine: the deleter is not run for it.
template <class T> std::unique_ptr<T, decltype(&std::free)> Take(T* reply)
{
    return {reply, &std::free};
}
} // namespace

XWindows::XWindows() : connection_(xcb_connect(nullptr, nullptr))
{
    // xcb_connect returns an object even when it fails, so the error state must be asked before
    // the setup is read. The root taken is that of the first screen; without a connection it stays
    // 0.
    if (Connected())
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
}

XWindows::~XWindows() { xcb_disconnect(connection_); }

bool XWindows::Connected() const { return xcb_connection_has_error(connection_) == 0; }

xcb_atom_t XWindows::Atom(const char* name)
{
    // The 0 asks the server to create the atom if no client has used the name yet.
    auto reply = Take(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool XWindows::HasTitle(xcb_window_t window, std::string_view title)
{
    // The length is in units of four bytes, so 64 reads up to 256 bytes of title. A window without
    // this property gives length 0 and equals only an empty title.
    auto reply = Take(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 64),
        nullptr));
    if (!reply)
        return false;
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    return std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())),
                            length) == title;
}

xcb_window_t XWindows::Titled(std::string_view title)
{
    if (!Connected())
        return 0;
    auto tree =
        Take(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        auto frame = Take(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, children[i]), nullptr));
        const int inner = frame ? xcb_query_tree_children_length(frame.get()) : 0;
        // Step -1 tests the top-level window itself, the later steps its direct children, where a
        // window manager that adds frames puts the client window. With two children j runs -1, 0,
        // 1.
        for (int j = -1; j < inner; ++j) {
            const xcb_window_t w = j < 0 ? children[i] : xcb_query_tree_children(frame.get())[j];
            auto attributes = Take(xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, w), nullptr));
            // A window can vanish between the two requests, which leaves no attributes. Viewable
            // also means that all its ancestors are mapped.
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && HasTitle(w, title))
                return w;
        }
    }
    return 0;
}

void XWindows::Destroy(xcb_window_t window)
{
    xcb_destroy_window(connection_, window);
    xcb_flush(connection_);
}

void XWindows::RequestClose(xcb_window_t window)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32 makes the server treat the data as 32-bit words; those not set below stay zero.
    event.format = 32;
    event.window = window;
    event.type = Atom("WM_PROTOCOLS");
    event.data.data32[0] = Atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With an empty event mask the message goes to the client that created the window.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

bool XWindows::HasFocus(xcb_window_t window)
{
    auto focus =
        Take(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    // The ids must be equal: focus on a child of the window does not count.
    return focus && focus->focus == window;
}

xcb_keycode_t XWindows::KeycodeOf(xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    // Both ends are included: keycodes 8 to 255 make 248, which still fits the byte.
    const auto count = static_cast<uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    auto map = Take(xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, setup->min_keycode, count), nullptr));
    if (!map)
        return 0;
    // The table holds one row of keysyms per keycode. With 7 per row, entry 15 is row 2, column 1,
    // so a lowest keycode of 8 gives 10. A match in a shifted column returns the key alone; Shift
    // is not pressed for it.
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int code = 0; code < count; ++code)
        for (int i = 0; i < map->keysyms_per_keycode; ++i)
            if (syms[code * map->keysyms_per_keycode + i] == keysym)
                return static_cast<xcb_keycode_t>(setup->min_keycode + code);
    return 0;
}

void XWindows::Fake(uint8_t type, xcb_keysym_t keysym)
{
    xcb_test_fake_input(connection_, type, KeycodeOf(keysym), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection_);
}

void XWindows::Press(xcb_keysym_t keysym) { Fake(XCB_KEY_PRESS, keysym); }
void XWindows::Release(xcb_keysym_t keysym) { Fake(XCB_KEY_RELEASE, keysym); }

void XWindows::Tap(xcb_keysym_t keysym)
{
    Press(keysym);
    Release(keysym);
}
