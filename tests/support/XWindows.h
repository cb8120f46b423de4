// The X server the tests run on, as another client sees it: windows found by title, destroyed or
// asked to close as a window manager or a session tool would; keys pressed as on a keyboard.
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
    bool HasFocus(xcb_window_t window); // the keyboard's input focus
    // A key of that keysym pressed or released on the server's keyboard (XTest), to the window
    // with the input focus.
    void Press(xcb_keysym_t keysym);
    void Release(xcb_keysym_t keysym);
    void Tap(xcb_keysym_t keysym);

private:
    bool HasTitle(xcb_window_t window, std::string_view title);
    xcb_atom_t Atom(const char* name);
    xcb_keycode_t KeycodeOf(xcb_keysym_t keysym);
    void Fake(uint8_t type, xcb_keysym_t keysym);
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
};
