// Requests a companion page in the web pane.
#pragma once

#include "companion/CompanionPage.h"
#include "platform/web/WebBrowser.h"

namespace vexilda {

// Hands the page's address to the pane as a plain request and returns at once; a refused
// request raises the control's error.
void NavigateCompanion(TWebBrowser& pane, CompanionPageKind kind);

} // namespace vexilda
