// The scroll box: its view, its bar and its scrolling to the focus.
#pragma once

#include "platform/controls/Control.h"

#include <string>
#include <string_view>

// A pane that scrolls its content vertically, with a one-pixel border, and scrolls to any
// control inside it that takes the focus.
class TScrollBox : public TWinControl {
public:
    explicit TScrollBox(TWinControl* parent);
    int VertOffset() const;
    // Asks for an offset; it is brought into range.
    void ScrollTo(int offset);
    int ViewHeight() const;
    int ContentHeight() const;
    bool VertScrollBarVisible() const;
    // Offset in effect until the first activation of the form, set when it is built.
    void SetDesignedOffset(int offset);
    // Scrolls by the least amount that shows the control's inner area.
    void ScrollInView(const TControl* control);
    static TControl* Create(TWinControl* parent) { return new TScrollBox(parent); }

    // Works out the content extent again and brings the offset into range.
    void UpdateExtent();

protected:
    // The box scrolls to every control inside it that takes the focus.
    void DescendantAdded(TControl* control) override;
};
