// The web browser control: a pane that shows a page, driven through IWebBrowser2. The engine
// behind it is a module of its own (WebEngineModule.h), brought in after the main window's first
// frame is on the screen.
#pragma once

#include "platform/Forms.h"
#include "platform/web/BrowserInterface.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QPluginLoader;

// The engine's process set-up, before the application object exists: software drawing, the
// program's language ("zh_CN"), assistive technology, the sandbox where it can run, a bound on a
// page's memory. Variables the user has set are kept.
void SetUpWebEngineProcess(std::string_view language);

class TWebBrowser : public TWinControl {
public:
    explicit TWebBrowser(TWinControl* parent);
    ~TWebBrowser() override;
    // Creates the control once its engine has been found installed and its module's metadata read;
    // otherwise raises the error of a control class that is not registered.
    static TControl* Create(TWinControl* parent);

    // The stored state handed to the control when it is first brought up.
    void LoadControlData(std::span<const std::uint8_t> data) override;
    // Brings the control up if needed and gives its interface, held for the control's life.
    IWebBrowser2* DefaultInterface();

private:
    friend void SetWebBrowserInterfaceForTesting(TWebBrowser& control, IWebBrowser2* browser);
    class Engine;
    std::unique_ptr<QPluginLoader> module_;
    std::unique_ptr<Engine> engine_;
    IWebBrowser2* interface_ = nullptr;
    std::vector<std::uint8_t> controlData_;
};

// Raises EOleSysError for a failing result: the control's description without trailing full
// stops and blanks, else the system's text for the code, else "OLE error %.8x".
void OleCheck(HRESULT result, const IWebBrowser2* source);
