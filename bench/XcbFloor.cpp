// The floor of the first-paint figure on X: a window of the program's size and title made with
// xcb alone, its background white, drawn by the X server as it maps.
//   xcb_floor
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

int main()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_EXPOSURE};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 796, 602, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    const char* name = "_NET_WM_NAME";
    const char* type = "UTF8_STRING";
    xcb_intern_atom_reply_t* nameAtom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(name), name), nullptr);
    xcb_intern_atom_reply_t* typeAtom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::strlen(type), type), nullptr);
    if (!nameAtom || !typeAtom)
        return 1;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, nameAtom->atom, typeAtom->atom,
                        8, 7, "Vexilda");
    std::free(nameAtom);
    std::free(typeAtom);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection))
        std::free(event);
    xcb_disconnect(connection);
    return 0;
}
