// Engine modules the start must refuse: one of another build (its key differs), and one without
// its factory (VEXILDA_NO_FACTORY).
#include "WebEngineModule.h"

VEXILDA_WEB_DEFINE_BUILD_KEY;

#ifndef VEXILDA_NO_FACTORY
IWebBrowser2* VexildaCreateWebEngine(QWidget*) { return nullptr; }
#endif
