// Placement on the desktop the offscreen screen configuration gives (VEXILDA_TEST_DESKTOP names
// it: 1024x768, 800x600, or the two side by side): the main window at its first showing, and the
// error box on the monitor of the window that was active.
#include "tests/support/GuiSupport.h"
#include "tests/support/GuiTestMain.h"
#include "window/Dialogs.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

#include <stdexcept>

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        const QString desktop = qEnvironmentVariable("VEXILDA_TEST_DESKTOP");
        const QSize size = QGuiApplication::primaryScreen()->virtualGeometry().size();
        const QString expected = desktop == "1024x768+800x600" ? "1824x768" : desktop;
        QVERIFY2(!desktop.isEmpty(), "VEXILDA_TEST_DESKTOP names no desktop");
        QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), expected);
        OpenForm1();
    }
    void cleanup() { CloseForm1(); }

    void centredOnDesktopAndClampedAtZero()
    {
        const QString desktop = qEnvironmentVariable("VEXILDA_TEST_DESKTOP");
        const QPoint expected = desktop == "1024x768"           ? QPoint(110, 70)
                                : desktop == "800x600"          ? QPoint(0, 0)
                                : desktop == "1024x768+800x600" ? QPoint(510, 70)
                                                                : QPoint(-1, -1);
        QVERIFY2(expected.x() >= 0, "VEXILDA_TEST_DESKTOP names no desktop of this test");
        QCOMPARE(QPoint(Form1->Left(), Form1->Top()), expected);
    }

    // The error box belongs to no window, yet shows on the monitor of the window that was active.
    void errorBoxOnTheActiveWindowsMonitor()
    {
        QScreen* last = QGuiApplication::screens().last();
        Form1->Widget()->move(last->geometry().topLeft() + QPoint(10, 10));
        QTRY_COMPARE(QGuiApplication::screenAt(Form1->Widget()->geometry().center()), last);
        QRect shown;
        BoxWatcher watcher([&](QWidget* box) { shown = box->frameGeometry(); });
        vexilda::ShowError(std::runtime_error("broken"));
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        QVERIFY2(last->geometry().contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                  .arg(shown.x())
                                                                  .arg(shown.y())
                                                                  .arg(shown.width())
                                                                  .arg(shown.height())));
    }
};

#include "PlacementTest.moc"
VEXILDA_GUI_TEST_MAIN(new PlacementTest)
