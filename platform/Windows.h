// The system calls the program is written against: message boxes, window styles, the COM
// apartment and the start-up show command. Window handles stand for the layer's widgets.
#pragma once

#include <cstdint>

struct HWND__;
using HWND = HWND__*;
using UINT = unsigned int;
using LONG = std::int32_t;
using HRESULT = std::int32_t;
using LPCSTR = const char*; // UTF-8 text

// Message box types and results.
inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONSTOP = 0x00000010;
inline constexpr UINT MB_ICONERROR = MB_ICONSTOP;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_TASKMODAL = 0x00002000;
inline constexpr int IDOK = 1;

// Shows a modal box and returns when it is dismissed. With an owner, the owner's window is
// disabled meanwhile; without one (or with MB_TASKMODAL) all of the program's windows are.
// A carriage return, alone or before a line feed, starts a new line.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// Window styles.
inline constexpr int GWL_STYLE = -16;
inline constexpr LONG ES_NUMBER = 0x2000;
inline constexpr LONG ES_AUTOHSCROLL = 0x0080;
inline constexpr LONG WS_TABSTOP = 0x00010000;
inline constexpr LONG WS_VISIBLE = 0x10000000;
inline constexpr LONG WS_CHILD = 0x40000000;

LONG GetWindowLongA(HWND window, int index);
// Returns the previous value. ES_NUMBER on an edit makes it drop typed non-digits.
LONG SetWindowLongA(HWND window, int index, LONG value);

// Cancels the mouse capture, if a window holds it.
bool ReleaseCapture();

// The single-threaded apartment of the calling thread.
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// The show command the program was started with.
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOWMAXIMIZED = 3;
inline constexpr int SW_SHOWMINNOACTIVE = 7;
int GetStartupShowCommand();

// The virtual screen that spans all monitors.
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
int GetSystemMetrics(int index);
