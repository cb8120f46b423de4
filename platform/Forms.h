// The form library the program is written against: an application object, forms built from a
// stored layout (platform/FormLayout.h), and the standard controls, on Qt Widgets. Qt appears
// here only as the widget a control stands for (Widget()), for the layer's rooms and the tests.
#pragma once

#include "platform/FormLayout.h"
#include "platform/Windows.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QObject;
class QWidget;

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

enum TWindowState { wsNormal, wsMaximized, wsMinimized };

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

private:
    friend class TControl;
    std::vector<TControl*> controls_;
    QWidget* client_;
    QObject* alignFilter_;
};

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

class TEdit : public TWinControl {
public:
    explicit TEdit(TWinControl* parent);
    std::string Text() const;
    void SetText(std::string_view text);
    int MaxLength() const;
    void SetMaxLength(int length);
    int InnerMargin() const override { return 1; } // its one-pixel border
    void Load(const TControlRecord& record) override;
    static TControl* Create(TWinControl* parent) { return new TEdit(parent); }
};

class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);
    static TControl* Create(TWinControl* parent) { return new TPanel(parent); }
};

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
    static TControl* Create(TWinControl* parent) { return new TRadioButton(parent); }
};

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
    // Watches a control inside the box: the box scrolls to it when it takes the focus.
    void Watch(TControl* control);
    static TControl* Create(TWinControl* parent) { return new TScrollBox(parent); }

    // Works out the content extent again and brings the offset into range.
    void UpdateExtent();
};

class TMenuItem : public TComponent {
public:
    std::string Caption() const { return caption_; }
    TNotifyEvent OnClick;
    // Runs the item's command under the application's error handling.
    void Click();
    std::vector<TMenuItem*> Items;

private:
    friend class TForm;
    std::string caption_;
};

class TMainMenu : public TComponent {
public:
    std::vector<TMenuItem*> Items;
};

class TForm : public TWinControl {
public:
    ~TForm() override;
    std::string Caption() const;
    void SetCaption(std::string_view caption);
    TMainMenu* Menu() const { return menu_.get(); }
    // Closes the form; closing the main form ends the program.
    void Close();
    void Show();
    TWindowState WindowState() const;
    int ClientWidth() const;
    int ClientHeight() const;
    // The position and outer size the placement rule works with.
    int Left() const;
    int Top() const;

    TComponent* FindComponent(std::string_view name) const;
    template <class T> T* Find(std::string_view name) const
    {
        return dynamic_cast<T*>(FindComponent(name));
    }

    TNotifyEvent OnCreate;

protected:
    using TMethodTable = std::map<std::string_view, TNotifyEvent>;
    // Builds the form from its layout, binding handlers by name from `methods`.
    TForm(const TFormRecord& layout, const TMethodTable& methods);

private:
    friend class TApplication;
    friend class FormWidget;
    void Build(const TMethodTable& methods);
    // The first focus: the first tab stop, scrolled into view; at the first show or activation.
    void FirstFocus();
    void PlaceAtFirstShow(int showCommand);
    const TFormRecord& layout_;
    std::map<std::string, TComponent*, std::less<>> components_;
    std::vector<std::unique_ptr<TControl>> owned_;
    std::vector<std::unique_ptr<TMenuItem>> menuItems_;
    std::unique_ptr<TMainMenu> menu_;
    TScale scale_;
    bool activated_ = false;
    bool shown_ = false;
};

class TApplication {
public:
    // Creates the application with its message loop; one per process.
    TApplication(int& argc, char** argv);
    ~TApplication();

    // Enters the apartment of the main thread.
    void Initialize();
    std::string Title;
    // Qt's own texts (the buttons of message boxes, the menus of fields and scroll bars, the web
    // engine's) in `language` ("zh_CN"), whatever the locale; before the first window.
    void LoadPlatformTranslations(std::string_view language);

    // Creates a form; the first becomes the main form. If the form cannot be built, shows the
    // "Application Error" box and ends the program with exit code 1.
    template <class T> void CreateForm(T*& reference)
    {
        CreateFormWith([&reference]() -> TForm* { return reference = new T(); });
    }
    // Shows the main form, as the message loop does when it starts.
    void ShowMainForm();
    // Shows the main form and runs the message loop until it closes. Returns the exit code.
    int Run();
    TForm* MainForm() const { return mainForm_; }

    // Runs a handler under the top-level error handling: an error ends the handler and goes
    // to OnException (by default, a box with the error's message).
    void Dispatch(const TNotifyEvent& handler, TObject* sender) noexcept;
    void HandleException(const std::exception& error) noexcept;
    std::function<void(const std::exception&)> OnException;

    // The text of the "Application Error" box for an error that escaped start-up.
    static std::string StartupErrorText(const std::exception& error);

private:
    friend class TForm;
    void CreateFormWith(const std::function<TForm*()>& make);
    // A form deleted by the one who made it leaves the application's forms.
    void FormDestroyed(TForm* form);
    std::unique_ptr<QObject> qt_; // the message loop, unless one existed already
    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    bool initialized_ = false;
    bool terminated_ = false;
    int exitCode_ = 0;
};

extern TApplication* Application;
