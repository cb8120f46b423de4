// The program's message boxes: its own messages, and the errors that end a handler.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace vexilda {

inline constexpr std::string_view ApplicationTitle = "Vexilda";
inline constexpr std::string_view VersionText = " 版本：1.0";

// An information box owned by the main window, under its caption.
void ShowInformation(std::string_view text);
// The error box: cancels a mouse capture, then shows the message under the title.
void ShowError(const std::exception& error);
// The message with a period after a last character above "." (code 46).
std::string ErrorBoxText(std::string_view message);

} // namespace vexilda
