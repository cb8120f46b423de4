// The seam between the web browser control and the engine behind it: a Qt plug-in loaded at run
// time. Both sides include this header. The control reads the plug-in's metadata (its interface id
// and build key) before the main window shows, and loads it and calls Create once, after the
// window's first frame.
#pragma once

#include "platform/web/BrowserInterface.h"
#include "platform/web/WebEngineBuildKey.h"

#include <QtPlugin>

#include <string_view>

class QWidget;

// What the plug-in's root object gives.
class WebEngineFactory {
public:
    virtual ~WebEngineFactory() = default;
    // Makes the engine inside `host`, an empty widget that the engine lays out as it likes; the
    // caller owns the result. Called once, on the user-interface thread.
    virtual IWebBrowser2* Create(QWidget* host) = 0;
};

#define VEXILDA_WEB_ENGINE_IID "com.example.vexilda.WebEngineFactory/1"
Q_DECLARE_INTERFACE(WebEngineFactory, VEXILDA_WEB_ENGINE_IID)

// Each module defines this; the plug-in's root object (ModuleRoot.cpp) calls it.
IWebBrowser2* MakeWebEngine(QWidget* host);

namespace webmodule {

inline constexpr std::string_view kInterfaceId = VEXILDA_WEB_ENGINE_IID;
// The build the module comes from, in its metadata as "buildKey"; the control loads only a module
// of its own build.
inline constexpr std::string_view kBuildKey = VEXILDA_WEB_BUILD_KEY;
// Where the module lies, relative to the folder of the program's executable: the same in the
// build tree and in an installed tree.
inline constexpr std::string_view kPathFromProgram = "../lib/vexilda/modules/vexilda_web.so";

} // namespace webmodule
