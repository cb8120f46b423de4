// The option: its pair, its tab stop and its keys.
#pragma once

#include "platform/controls/Control.h"

#include <string>
#include <string_view>

// An option, exclusive with the other options of its parent. A tab stop only while checked;
// OnClick is raised once on each turn from unchecked to checked.
class TRadioButton : public TWinControl {
public:
    explicit TRadioButton(TWinControl* parent);
    std::string Caption() const;
    void SetCaption(std::string_view caption);
    bool Checked() const;
    // Checks the option as the user does: clears the others, then raises OnClick.
    void Pick();
    void Load(const TControlRecord& record) override;
    void Loaded() override { UpdateTabStop(); }
    static TControl* Create(TWinControl* parent) { return new TRadioButton(parent); }

    // A tab stop while checked; while assistive technology is active, also the first option of a
    // pair that is not answered yet, so that every question can be reached from the keyboard.
    void UpdateTabStop();
};
