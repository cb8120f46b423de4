// An engine module that shows nothing: it takes every request and loads no page. The benchmark
// puts it beside a copy of the program to have the same program without the web engine.
#include "platform/web/WebEngineModule.h"

namespace {

class BareEngine : public IWebBrowser2 {
public:
    HRESULT Navigate(BSTR, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override { return S_OK; }
};

} // namespace

IWebBrowser2* MakeWebEngine(QWidget*) { return new BareEngine; }
