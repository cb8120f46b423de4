// The X server the tests run on, as another client sees it: windows found by title, destroyed or
// asked to close as a window manager or a session tool would.
#pragma once

#include <xcb/xcb.h>

#include <string_view>

class XWindows {
public:
    XWindows(); // DISPLAY's server
    ~XWindows();
    XWindows(const XWindows&) = delete;
    XWindows& operator=(const XWindows&) = delete;

    bool Connected() const;
    // A mapped top-level window of that title (inside a window manager's frame too), or 0.
    xcb_window_t Titled(std::string_view title);
    void Destroy(xcb_window_t window);
    // Sends WM_DELETE_WINDOW, as a window manager does for its close button.
    void RequestClose(xcb_window_t window);

private:
    bool HasTitle(xcb_window_t window, std::string_view title);
    xcb_atom_t Atom(const char* name);
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};
