// The form library the program is written against: an application object, forms built from a
// stored layout (platform/FormLayout.h), and the standard controls (platform/controls/, a room
// each), on Qt Widgets. Qt appears here only as the widget a control stands for (Widget()), for
// the layer's rooms and the tests.
#pragma once

#include "platform/FormLayout.h"
#include "platform/Windows.h"
#include "platform/controls/Button.h"
#include "platform/controls/Control.h"
#include "platform/controls/Edit.h"
#include "platform/controls/Label.h"
#include "platform/controls/Panel.h"
#include "platform/controls/RadioButton.h"
#include "platform/controls/ScrollBox.h"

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

enum TWindowState { wsNormal, wsMaximized, wsMinimized };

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
    // The language of every text ("zh_CN"), whatever the locale; before the first window. Qt's
    // own texts (the buttons of message boxes, the menus of fields and scroll bars) are in it, and
    // Han characters are shown in a face for it. The web engine's texts come with the engine, in
    // the language of its process set-up.
    void SetLanguage(std::string_view language);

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
