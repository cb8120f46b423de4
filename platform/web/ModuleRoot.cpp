// The root object of an engine module, compiled into each: its metadata and its factory.
#include "platform/web/WebEngineModule.h"

#include <QObject>

#ifndef VEXILDA_WEB_MODULE_IID
#define VEXILDA_WEB_MODULE_IID VEXILDA_WEB_ENGINE_IID
#endif

class WebEngineModuleRoot : public QObject, public WebEngineFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VEXILDA_WEB_MODULE_IID FILE "platform/web/WebEngineModule.json")
    Q_INTERFACES(WebEngineFactory)

public:
    IWebBrowser2* Create(QWidget* host) override { return MakeWebEngine(host); }
};

#include "ModuleRoot.moc"
