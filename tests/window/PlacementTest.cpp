// Placement at the first showing, on the desktop the offscreen screen configuration gives.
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
        const QSize desktop = QGuiApplication::primaryScreen()->virtualGeometry().size();
        const QPoint expected = desktop == QSize(1024, 768)  ? QPoint(110, 70)
                                : desktop == QSize(800, 600) ? QPoint(0, 0)
                                                             : QPoint(-1, -1);
        if (expected.x() < 0)
            QSKIP("run with a 1024x768 or 800x600 screen configuration");
        OpenForm1();
        QCOMPARE(QPoint(Form1->Left(), Form1->Top()), expected);
        CloseForm1();
    }
};

#include "PlacementTest.moc"
VEXILDA_GUI_TEST_MAIN(new PlacementTest)
