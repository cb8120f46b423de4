// A main window that cannot be built: the "Application Error" box, no window, exit code 1.
#include "GuiSupport.h"
#include "Forms.h"
#include "Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    // The application exists first, so that the watcher can run inside the program's start.
    QApplication qt(argc, argv);
    FailControlCreationForTesting("WebBrowser1");
    bool windowSeen = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !qobject_cast<QMessageBox*>(w))
                windowSeen = true;
    });
    poll.start(5);
    BoxWatcher watcher;
    const int code = vexilda::RunProgram(argc, argv);
    const auto& boxes = watcher.Boxes();

    const QRegularExpression form(QStringLiteral(
        R"(^Exception EOleSysError in module \S+ at [0-9A-F]{8}\.\r\nClass not registered\.\r\n$)"));
    const bool ok = code == 1 && !windowSeen && boxes.size() == 1 &&
                    boxes[0].caption == QStringLiteral("Application Error") &&
                    boxes[0].icon == QMessageBox::Critical && form.match(boxes[0].rawText).hasMatch();
    std::printf("exit code %d, window seen %d, boxes %zu\n", code, int(windowSeen), boxes.size());
    if (!boxes.empty())
        std::printf("box: %s | %s\n", qPrintable(boxes[0].caption), qPrintable(boxes[0].text));
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    return ok ? 0 : 1;
}
