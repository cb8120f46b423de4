// The stored layout of a form: one record a control and a menu item, read by the form that is
// built from it. Positions are at the layout's pixels per inch and text height.
#pragma once

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>

// A layout that cannot be built: a control whose parent, or a handler whose name, the form does
// not know.
class EComponentError : public std::exception {
public:
    explicit EComponentError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

enum TAlign { alNone, alLeft, alClient };
enum TPosition { poDesktopCenter };
using TColor = std::uint32_t; // 0x00BBGGRR
inline constexpr TColor clWhite = 0x00FFFFFF;

class TWinControl;
class TControl;

// The class of a control in a layout: makes the control inside its parent.
using TControlClass = TControl* (*)(TWinControl* parent);

// One control of a stored layout. Positions are at the layout's pixels per inch and text height.
struct TControlRecord {
    std::string_view Name{};
    TControlClass Class{};
    std::string_view Parent{}; // empty: the form's client area
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int TabOrder = -1;          // -1: none
    std::string_view Caption{}; // caption, or an edit's text
    TAlign Align = alNone;
    bool AutoSize = false;                       // labels: size to the text
    int MaxLength = 0;                           // edits: 0 for no limit
    std::string_view OnClick{};                  // name of the handler bound to the click event
    std::span<const std::uint8_t> ControlData{}; // stored state of a hosted control
    std::string_view FocusControl{};             // labels: the control the label names
    std::string_view Description{};              // what assistive technology says beside the name
};

struct TMenuItemRecord {
    std::string_view Name{};
    std::string_view Parent{}; // empty: the menu bar
    std::string_view Caption{};
    std::string_view OnClick{};
};

struct TFontRecord {
    std::string_view Name{};
    int Height = 0; // negative: character height in pixels
};

struct TFormRecord {
    std::string_view Name{};
    std::string_view Caption{};
    // Left and Top are stored as designed but unused: the form is placed by Position. The outer
    // size includes the frame and the menu bar.
    int Left = 0, Top = 0, Width = 0, Height = 0;
    int ClientWidth = 0, ClientHeight = 0;
    TPosition Position{};
    TColor Color{};
    TFontRecord Font{};
    int PixelsPerInch = 96, TextHeight = 13;
    std::string_view MenuName{};
    std::string_view OnCreate{};
    std::span<const TMenuItemRecord> Menu{};
    std::span<const TControlRecord> Controls{};
    std::span<const char* const* const>
        Icon{}; // the program's icon, one XPM image a size and depth
};

// Layout scale: the font height is scaled by dpi/96, then positions by textHeight/designed.
struct TScale {
    int Multiplier = 1, Divisor = 1;
    int operator()(int v) const { return Multiplier == Divisor ? v : v * Multiplier / Divisor; }
};
TScale LayoutScale(int designedTextHeight, int actualTextHeight);
int ScaledFontHeight(int height, int designedPixelsPerInch, int displayPixelsPerInch);
