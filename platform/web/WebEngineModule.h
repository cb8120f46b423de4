// The seam between the web browser control and the engine behind it, a module loaded at run time.
// Both sides include this header: the module defines the two symbols, the control checks the file
// for them and the build key before it loads it, and calls the factory once.
#pragma once

#include "platform/web/BrowserInterface.h"
#include "platform/web/WebEngineBuildKey.h"

#include <string_view>

class QWidget;

#define VEXILDA_WEB_EXPORT extern "C" __attribute__((visibility("default")))

// Makes the engine inside `host`, an empty widget that the engine lays out as it likes; the caller
// owns the result. Called once, on the user-interface thread, after the main window's first frame.
VEXILDA_WEB_EXPORT IWebBrowser2* VexildaCreateWebEngine(QWidget* host);
// The build the module comes from; the control loads only a module of its own build.
VEXILDA_WEB_EXPORT const char VexildaWebEngineBuildKey[];

namespace webmodule {

using Factory = decltype(&VexildaCreateWebEngine);

inline constexpr std::string_view kFactorySymbol = "VexildaCreateWebEngine";
inline constexpr std::string_view kBuildKeySymbol = "VexildaWebEngineBuildKey";
inline constexpr std::string_view kBuildKey = VEXILDA_WEB_BUILD_KEY;
// Where the module lies, relative to the folder of the program's executable: the same in the
// build tree and in an installed tree.
inline constexpr std::string_view kPathFromProgram = "../lib/vexilda/modules/vexilda_web.so";

} // namespace webmodule

// The definition a module gives of its build key.
#define VEXILDA_WEB_DEFINE_BUILD_KEY                                                               \
    VEXILDA_WEB_EXPORT const char VexildaWebEngineBuildKey[] = VEXILDA_WEB_BUILD_KEY
