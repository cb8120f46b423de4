// The reference of the page and memory figures: a bare program that shows one web view of the
// given address at the size of the program's pane, as Qt draws it by default; with --software,
// drawn as the program draws it: in software, with no OpenGL at all.
//   webview_reference [--software] URL
#include "platform/web/ShareContext.h"

#include <QApplication>
#include <QQuickWindow>
#include <QWebEngineView>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0); // the engine refuses root otherwise
    const bool software = argc > 2 && std::strcmp(argv[1], "--software") == 0;
    if (software) {
        // The engine asked for OpenGL when it was loaded; this draws in software instead, gives
        // the engine a shared context that is never made, and leaves the X platform's OpenGL
        // off, and from Qt 6.8 on Wayland's and Vulkan's drivers, as the program does.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        setenv("QT_XCB_GL_INTEGRATION", "none", 0);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        setenv("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none", 0);
        setenv("VK_LOADER_DRIVERS_DISABLE", "*", 0);
#endif
        GiveEngineAnUnmadeShareContext();
    } else {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(331, 582);
    view.load(QUrl(QString::fromLocal8Bit(argc > 1 ? argv[argc - 1] : "about:blank")));
    view.show();
    return app.exec();
}
