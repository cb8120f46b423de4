// The control tree: components with names, controls with a widget, a window style, bounds,
// alignment and a tab position, and controls that hold others.
#pragma once

#include "platform/FormLayout.h"
#include "platform/Windows.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class QObject;
class QWidget;

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TComponent : public TObject {
public:
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

class TControl : public TComponent {
public:
    ~TControl() override;
    TWinControl* Parent() const { return parent_; }
    QWidget* Widget() const { return widget_; }
    // The control's window handle, for the system calls.
    HWND Handle() const { return reinterpret_cast<HWND>(const_cast<TControl*>(this)); }
    static TControl* FromHandle(HWND handle) { return reinterpret_cast<TControl*>(handle); }
    // The window style (GWL_STYLE).
    LONG Style() const { return style_; }
    void SetStyle(LONG style) { style_ = style; }
    // Pixels between the control's edge and its inner area: its border.
    virtual int InnerMargin() const { return 0; }

    // Bounds in the parent's client coordinates, in pixels.
    void SetBounds(int left, int top, int width, int height);
    TAlign Align() const { return align_; }
    void SetAlign(TAlign align);
    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int order) { tabOrder_ = order; }
    void SetFocus();
    // Takes what its class reads of its layout record (caption, text, length); the form has set
    // the name, bounds, tab position and click handler.
    virtual void Load(const TControlRecord& record);
    // Takes the control's stored state from the layout; most controls have none.
    virtual void LoadControlData(std::span<const std::uint8_t>) {}
    // Called once the form is built, every control in its place and tab position.
    virtual void Loaded() {}
    // Takes the focus as from the keyboard: what a control does as the focus arrives by Tab.
    virtual void FocusFromKeyboard();

    TNotifyEvent OnClick;

protected:
    TControl(TWinControl* parent, QWidget* widget);
    void Click(); // raises OnClick under the application's error handling

private:
    friend class TWinControl;
    TWinControl* parent_;
    QWidget* widget_;
    TAlign align_ = alNone;
    int tabOrder_ = -1;
    LONG style_ = WS_CHILD | WS_VISIBLE;
};

class TWinControl : public TControl {
public:
    std::span<TControl* const> Controls() const { return controls_; }
    // Lays out the aligned children in the client area.
    void Realign();
    // The client area children sit in.
    QWidget* ClientWidget() const { return client_; }
    // The child next to `control` in tab order, wrapping; null when there is none.
    TControl* NextInTabOrder(const TControl* control, bool forward) const;

protected:
    TWinControl(TWinControl* parent, QWidget* widget, QWidget* client = nullptr);
    void SetClientWidget(QWidget* client);
    // A control was made somewhere inside this one.
    virtual void DescendantAdded(TControl*) {}

private:
    friend class TControl;
    std::vector<TControl*> controls_;
    QWidget* client_;
    QObject* alignFilter_;
};

// The children of a control that have a tab position, in tab order.
std::vector<TControl*> ByTabOrder(const TWinControl* parent);
