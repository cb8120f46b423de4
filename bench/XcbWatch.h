// The X screen seen from outside the programs, as a person sees it: which top-level windows carry
// a title, and whether a window's pixels on the screen are those of its painted content.
#pragma once

#include <xcb/xcb.h>

#include <set>
#include <string_view>

class XcbWatch {
public:
    XcbWatch(); // connects to $DISPLAY, or ends the benchmark saying why
    ~XcbWatch();
    XcbWatch(const XcbWatch&) = delete;
    XcbWatch& operator=(const XcbWatch&) = delete;

    // Whether a window manager runs (or starts within `ns`): it names itself on the root window.
    bool WindowManagerRunning(long long ns);
    // The viewable windows titled `title`: children of the root, or of a window manager's frame.
    std::set<xcb_window_t> Titled(std::string_view title);
    // Whether a line across the middle of `window`, from x `from` to `to` in its coordinates,
    // shows white on the screen (the questionnaire's background), nine in ten pixels at least.
    bool ShowsWhite(xcb_window_t window, int from, int to);

private:
    bool HasTitle(xcb_window_t window, std::string_view title);
    xcb_connection_t* connection_;
    xcb_window_t root_;
    xcb_atom_t netWmName_, utf8String_;
};
