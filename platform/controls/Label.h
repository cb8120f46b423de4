// A label: a caption drawn on its parent, naming the control it is the label of.
#pragma once

#include "platform/controls/Control.h"

#include <string>
#include <string_view>

class TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);
    std::string Caption() const;
    void SetCaption(std::string_view caption);
    void SetAutoSize(bool autoSize);
    // The control this label names; assistive technology reads the caption as its name.
    void SetFocusControl(TWinControl* control);
    void Load(const TControlRecord& record) override;
    static TControl* Create(TWinControl* parent) { return new TLabel(parent); }

private:
    bool autoSize_ = false;
};
