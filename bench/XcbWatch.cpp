/*
 * Asks the X server about windows, titles and pixels over one connection, held from constructor to
 * destructor. The constructor finds the root window and the two atoms that HasTitle compares with;
 * Titled walks the window tree with HasTitle, and ShowsWhite reads one row of the root's pixels.
 * Each question waits for its reply, and a missing reply counts as no match.
 */
#include "XcbWatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// xcb allocates replies with malloc and leaves them to the caller, hence free as the deleter; a
// null reply is held without calling it.
template <class T> using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <class T> Reply<T> Take(T* reply) { return Reply<T>(reply, &std::free); }

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // The 0 means the atom is created if it does not exist yet, so a name that no program has used
    // so far still gets a lasting number.
    auto reply = Take(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

XcbWatch::XcbWatch()
{
    int screen = 0;
    connection_ = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection_)) {
        std::fprintf(stderr, "cannot connect to the X server of DISPLAY=%s\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        std::exit(1);
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // xcb_connect gives only the number of the display's default screen; the iterator starts at
    // screen 0 and has to be stepped that far.
    for (int i = 0; i < screen; ++i)
        xcb_screen_next(&it);
    root_ = it.data->root;
    netWmName_ = Atom(connection_, "_NET_WM_NAME");
    utf8String_ = Atom(connection_, "UTF8_STRING");
}

XcbWatch::~XcbWatch() { xcb_disconnect(connection_); }

bool XcbWatch::WindowManagerRunning(long long ns)
{
    const xcb_atom_t check = Atom(connection_, "_NET_SUPPORTING_WM_CHECK");
    // Asks once even when `ns` is 0, then every 50 ms: 100'000'000 gives three tries, after 0, 50
    // and 100 ms. Only the sleeps are counted, so the time spent on replies comes on top.
    for (long long waited = 0; waited <= ns; waited += 50'000'000) {
        auto reply = Take(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, check, XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        // One window id is 32 bits, thus 4 bytes; a property that is absent or of another type
        // gives length 0.
        if (reply && xcb_get_property_value_length(reply.get()) == 4)
            return true;
        usleep(50'000);
    }
    return false;
}

bool XcbWatch::HasTitle(xcb_window_t window, std::string_view title)
{
    // The length 64 is in units of four bytes: at most 256 bytes of the title are fetched, and a
    // longer one cannot match in full.
    auto reply = Take(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, netWmName_, utf8String_, 0, 64),
        nullptr));
    if (!reply)
        return false;
    const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
    return std::string_view(static_cast<const char*>(xcb_get_property_value(reply.get())),
                            length) == title;
}

std::set<xcb_window_t> XcbWatch::Titled(std::string_view title)
{
    std::set<xcb_window_t> found;
    // Tells whether the title matched, not whether the window was added: a titled window that is
    // not viewable is left out, yet its children are not searched either.
    auto check = [&](xcb_window_t window) {
        if (!HasTitle(window, title))
            return false;
        auto attributes = Take(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr));
        // Viewable means that the window and all its ancestors are mapped; one that is mapped
        // inside an unmapped frame does not count.
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
            found.insert(window);
        return true;
    };
    auto tree =
        Take(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree)
        return found;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (check(children[i]))
            continue;
        // A window manager's frame holds the program's window.
        auto frame = Take(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, children[i]), nullptr));
        // A window can be destroyed between the listing and this query; it is then passed over and
        // the search goes on.
        if (!frame)
            continue;
        const xcb_window_t* inner = xcb_query_tree_children(frame.get());
        for (int j = 0; j < xcb_query_tree_children_length(frame.get()); ++j)
            check(inner[j]);
    }
    return found;
}

bool XcbWatch::ShowsWhite(xcb_window_t window, int from, int to)
{
    auto geometry =
        Take(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
    // The geometry's own position is relative to the parent, which may be a frame, so the window's
    // corner is translated to root coordinates.
    auto at = Take(xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr));
    if (!geometry || !at || to <= from || to > geometry->width)
        return false;
    // The screen's pixels, not the window's own: what is on the screen at its place.
    auto image = Take(
        xcb_get_image_reply(connection_,
                            xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_,
                                          static_cast<int16_t>(at->dst_x + from),
                                          static_cast<int16_t>(at->dst_y + geometry->height / 2),
                                          static_cast<uint16_t>(to - from), 1, ~0u),
                            nullptr));
    // The loop below reads each pixel as 32 bits, so the reply must hold four bytes for each. A
    // row that reaches off the screen makes the server refuse the request, which ends here too.
    if (!image || image->depth < 24 || xcb_get_image_data_length(image.get()) < (to - from) * 4)
        return false;
    const auto* pixels = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
    int white = 0;
    // The mask drops the top byte, which is no part of a 24-bit colour.
    for (int i = 0; i < to - from; ++i)
        white += (pixels[i] & 0xFFFFFFu) == 0xFFFFFFu;
    // Nine tenths in whole numbers: of 100 pixels, 90 give 900 against 900 and pass, 89 do not.
    return white * 10 >= (to - from) * 9;
}
