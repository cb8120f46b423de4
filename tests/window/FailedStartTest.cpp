// A main window that cannot be built: the "Application Error" box, no window, exit code 1.
#include "Forms.h"
#include "GuiSupport.h"
#include "Startup.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTest>

namespace {

// Notes every window other than a message box that is shown while it exists.
class WindowSpy : public QObject {
public:
    WindowSpy() { qApp->installEventFilter(this); }
    ~WindowSpy() override { qApp->removeEventFilter(this); }
    QStringList shown;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::Show && target->isWidgetType() &&
            static_cast<QWidget*>(target)->isWindow() && !qobject_cast<QMessageBox*>(target))
            shown << target->metaObject()->className();
        return false;
    }
};

} // namespace

class FailedStartTest : public QObject {
    Q_OBJECT

private slots:
    void controlThatCannotBeCreatedEndsTheStart()
    {
        FailControlCreationForTesting("WebBrowser1");
        WindowSpy windows;
        BoxWatcher watcher;
        char name[] = "vexilda";
        char* args[] = {name, nullptr};
        int count = 1;
        QCOMPARE(vexilda::RunProgram(count, args), 1);
        QCOMPARE(windows.shown, QStringList());
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        const BoxRecord& box = watcher.Boxes()[0];
        QCOMPARE(box.caption, QString("Application Error"));
        QCOMPARE(box.icon, int(QMessageBox::Critical));
        const QRegularExpression form(QStringLiteral(
            R"(^Exception EOleSysError in module \S+ at [0-9A-F]{8}\.\r\nClass not registered\.\r\n$)"));
        QVERIFY2(form.match(box.rawText).hasMatch(), qPrintable(box.rawText));
    }
};

// The application exists first, as the box watcher needs it; the start takes it over.
int main(int argc, char** argv)
{
    QApplication qt(argc, argv);
    FailedStartTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "FailedStartTest.moc"
