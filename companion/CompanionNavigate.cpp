/*
 * Turns a page kind into its address and has the pane's browser interface navigate there, with the
 * four optional arguments left empty.
 */
#include "companion/CompanionNavigate.h"

namespace vexilda {

void NavigateCompanion(TWebBrowser& pane, CompanionPageKind kind)
{
    IWebBrowser2* browser = pane.DefaultInterface();
    const std::string address = CompanionPageAddress(kind);
    const std::u16string url(address.begin(), address.end()); // the address is plain ASCII
    VARIANT flags = EmptyParam(), target = EmptyParam(), postData = EmptyParam(),
            headers = EmptyParam();
    OleCheck(browser->Navigate(url.c_str(), &flags, &target, &postData, &headers), browser);
}

} // namespace vexilda
