// A panel: a white surface that holds controls, read as a group.
#pragma once

#include "platform/controls/Control.h"

#include <string>
#include <string_view>

class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);
    static TControl* Create(TWinControl* parent) { return new TPanel(parent); }
};
