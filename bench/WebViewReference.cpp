// The memory reference: a bare program that shows one web view of the given address at the
// size of the program's pane.
//   webview_reference URL
#include <QApplication>
#include <QWebEngineView>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0); // the engine refuses root otherwise
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.resize(331, 582);
    view.load(QUrl(QString::fromLocal8Bit(argc > 1 ? argv[1] : "about:blank")));
    view.show();
    return app.exec();
}
