// Hooks of the web browser control for the tests.
#pragma once

#include "platform/web/WebBrowser.h"

// Puts a double of the control's interface in place of its engine.
void SetWebBrowserInterfaceForTesting(TWebBrowser& control, IWebBrowser2* browser);
