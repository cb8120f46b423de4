// Engine modules the start must refuse: plug-ins of another build or another interface (their
// metadata say so), and a shared object that is no plug-in (VEXILDA_NOT_A_PLUGIN); and one it
// accepts but cannot load, as it needs a library (VEXILDA_NEEDS_LIBRARY) which is gone by then.
// Built as VEXILDA_TEST_LIBRARY, that library.
#ifdef VEXILDA_TEST_LIBRARY
extern "C" __attribute__((visibility("default"))) int VexildaTestNeeded() { return 0; }
#else
#include "platform/web/WebEngineModule.h"
#ifdef VEXILDA_NEEDS_LIBRARY
extern "C" int VexildaTestNeeded();
IWebBrowser2* MakeWebEngine(QWidget*) { return VexildaTestNeeded() ? nullptr : nullptr; }
#else
IWebBrowser2* MakeWebEngine(QWidget*) { return nullptr; }
#endif
#endif
