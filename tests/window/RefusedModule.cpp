// Engine modules the start must refuse: one of another build (its key differs), one without its
// factory (VEXILDA_NO_FACTORY), and one that needs a library (VEXILDA_NEEDS_LIBRARY) which is gone
// when it is loaded; built as VEXILDA_TEST_LIBRARY, that library.
#include "platform/web/WebEngineModule.h"

#ifdef VEXILDA_TEST_LIBRARY
extern "C" __attribute__((visibility("default"))) int VexildaTestNeeded() { return 0; }
#else
VEXILDA_WEB_DEFINE_BUILD_KEY;
#ifdef VEXILDA_NEEDS_LIBRARY
extern "C" int VexildaTestNeeded();
IWebBrowser2* VexildaCreateWebEngine(QWidget*) { return VexildaTestNeeded() ? nullptr : nullptr; }
#elif !defined(VEXILDA_NO_FACTORY)
IWebBrowser2* VexildaCreateWebEngine(QWidget*) { return nullptr; }
#endif
#endif
