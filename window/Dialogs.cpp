/*
 * Shows the message boxes, with ApplicationTitle as the caption while Form1 or Application is
 * still null.
 */
#include "window/Dialogs.h"

#include "platform/Forms.h"
#include "window/Unit1.h"

namespace vexilda {

void ShowInformation(std::string_view text)
{
    const std::string message(text);
    const std::string caption = Form1 ? Form1->Caption() : std::string(ApplicationTitle);
    MessageBoxA(Form1 ? Form1->Handle() : nullptr, message.c_str(), caption.c_str(),
                MB_OK | MB_ICONINFORMATION);
}

std::string ErrorBoxText(std::string_view message)
{
    std::string text(message);
    // The cast puts bytes above 127 past ".", so text ending in a multi-byte character gets a
    // period; "?" (63) does too, "!" (33) does not.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.')
        text += '.';
    return text;
}

void ShowError(const std::exception& error)
{
    ReleaseCapture();
    const std::string text = ErrorBoxText(error.what());
    const std::string caption(Application ? Application->Title : std::string(ApplicationTitle));
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP);
}

} // namespace vexilda
