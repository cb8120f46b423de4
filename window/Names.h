// The names the main window's layout and its class share: its handlers and the controls it holds
// as members, each written here once. The page handlers are the bindings' (CompanionBindings.h);
// the questionnaire's controls are named by the catalogue (QuestionCatalogue.h).
#pragma once

#include "companion/CompanionBindings.h"

#include <string_view>

namespace vexilda::names {

// Handlers.
inline constexpr std::string_view FormCreate = "FormCreate";
inline constexpr std::string_view Button1Click = "Button1Click";
inline constexpr std::string_view Rb2NClick = AnswerYHandler;
inline constexpr std::string_view Rb10NClick = AnswerXHandler;
inline constexpr std::string_view N2Click = "N2Click";
inline constexpr std::string_view N4Click = "N4Click";

// The form, its panes, its menu and the controls of the pane that answer no question.
inline constexpr std::string_view Form1 = "Form1";
inline constexpr std::string_view ScrollBox1 = "ScrollBox1";
inline constexpr std::string_view WebBrowser1 = "WebBrowser1";
inline constexpr std::string_view MainMenu1 = "MainMenu1";
inline constexpr std::string_view N1 = "N1", N2 = "N2", N3 = "N3", N4 = "N4";
inline constexpr std::string_view Button1 = "Button1";
inline constexpr std::string_view LabelEnd = "LabelEnd";

} // namespace vexilda::names
