// A push button.
#pragma once

#include "platform/controls/Control.h"

#include <string>
#include <string_view>

// Press opens the protected Click to the button's widget, which calls it for Enter and assistive
// technology. The caption lives in the widget alone.
class TButton : public TWinControl {
public:
    explicit TButton(TWinControl* parent);
    std::string Caption() const;
    void SetCaption(std::string_view caption);
    // Presses the button: raises OnClick.
    void Press() { Click(); }
    void Load(const TControlRecord& record) override;
    static TControl* Create(TWinControl* parent) { return new TButton(parent); }
};
