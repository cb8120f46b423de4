// The web pane without an engine: an empty pane that takes every request and shows nothing.
// The start-up benchmark builds the window against it to have the same window without the
// web engine.
#include "ComObj.h"
#include "WebBrowser.h"

#include <QWidget>

class TWebBrowser::Engine : public IWebBrowser2 {
public:
    HRESULT Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return S_OK; }
};

TControl* TWebBrowser::Create(TWinControl* parent) { return new TWebBrowser(parent); }

TWebBrowser::TWebBrowser(TWinControl* parent)
    : TWinControl(parent, new QWidget(parent->ClientWidget()))
{
}

TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::LoadControlData(std::span<const std::uint8_t> data)
{
    controlData_.assign(data.begin(), data.end());
}

IWebBrowser2* TWebBrowser::DefaultInterface()
{
    if (!interface_) {
        engine_ = std::make_unique<Engine>();
        interface_ = engine_.get();
    }
    return interface_;
}

void TWebBrowser::SetInterfaceForTesting(IWebBrowser2* browser) { interface_ = browser; }

void OleCheck(HRESULT result, const IWebBrowser2*)
{
    if (Failed(result))
        throw EOleSysError("OLE error", result);
}
