// Placement at the first showing, on the desktop the offscreen screen configuration gives
// (VEXILDA_TEST_DESKTOP names it: 1024x768 or 800x600).
#include "GuiSupport.h"
#include "GuiTestMain.h"
#include "Unit1.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

class PlacementTest : public QObject {
    Q_OBJECT

private slots:
    void centredOnDesktopAndClampedAtZero()
    {
        const QString desktop = qEnvironmentVariable("VEXILDA_TEST_DESKTOP");
        const QPoint expected = desktop == "1024x768"  ? QPoint(110, 70)
                                : desktop == "800x600" ? QPoint(0, 0)
                                                       : QPoint(-1, -1);
        QVERIFY2(expected.x() >= 0, "VEXILDA_TEST_DESKTOP names no desktop of this test");
        const QSize size = QGuiApplication::primaryScreen()->virtualGeometry().size();
        QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), desktop);
        OpenForm1();
        QCOMPARE(QPoint(Form1->Left(), Form1->Top()), expected);
        CloseForm1();
    }
};

#include "PlacementTest.moc"
VEXILDA_GUI_TEST_MAIN(new PlacementTest)
