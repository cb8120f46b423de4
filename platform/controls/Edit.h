// A single-line field: digits only under ES_NUMBER, its text selected as the focus arrives from
// the keyboard, read whole by assistive technology.
#pragma once

#include "platform/controls/Control.h"

#include <string>
#include <string_view>

class TEdit : public TWinControl {
public:
    explicit TEdit(TWinControl* parent);
    std::string Text() const;
    void SetText(std::string_view text);
    int MaxLength() const;
    void SetMaxLength(int length);
    int InnerMargin() const override { return 1; } // its one-pixel border
    void Load(const TControlRecord& record) override;
    void FocusFromKeyboard() override;
    static TControl* Create(TWinControl* parent) { return new TEdit(parent); }
};
