// The program's start: a main window that cannot be built (the "Application Error" box, no
// window, exit code 1), in-process through the layer's seam and in a child process through a
// web engine that is not installed; and Qt's own options, which the program does not obey.
#include "Startup.h"
#include "Forms.h"
#include "GuiSupport.h"
#include "Unit1.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// Notes every window other than a message box that is shown while it exists.
class WindowSpy : public QObject {
public:
    WindowSpy() { qApp->installEventFilter(this); }
    ~WindowSpy() override { qApp->removeEventFilter(this); }
    QStringList shown;
    std::function<void()> onMainWindowShown;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::Show && target->isWidgetType() &&
            static_cast<QWidget*>(target)->isWindow() && !qobject_cast<QMessageBox*>(target)) {
            shown << target->metaObject()->className();
            if (onMainWindowShown && Form1 && target == Form1->Widget())
                QTimer::singleShot(0, target, onMainWindowShown);
        }
        return false;
    }
};

const QRegularExpression kFailedStart(QStringLiteral(
    R"(^Exception EOleSysError in module \S+ at [0-9A-F]{8}\.\r\nClass not registered\.\r\n$)"));

// A child process runs the program's own start with what it is given; this watches it from the
// moment its application exists and prints what it saw when it ends.
constexpr const char* kChild = "VEXILDA_STARTUP_CHILD";
struct ChildWatch {
    BoxWatcher boxes;
    WindowSpy windows;
    QString direction, styleSheet;
};
ChildWatch* child = nullptr;

void WatchChild()
{
    if (!qEnvironmentVariableIsSet(kChild))
        return;
    child = new ChildWatch;
    child->windows.onMainWindowShown = [] {
        child->direction = QGuiApplication::isRightToLeft() ? "right-to-left" : "left-to-right";
        child->styleSheet = qApp->styleSheet();
        Form1->Close();
    };
}
Q_COREAPP_STARTUP_FUNCTION(WatchChild)

int RunChild(int argc, char** argv)
{
    const int code = vexilda::RunProgram(argc, argv);
    std::printf("exit %d\nwindows %s\ndirection %s\nstylesheet [%s]\n", code,
                qPrintable(child->windows.shown.join(',')), qPrintable(child->direction),
                qPrintable(child->styleSheet));
    for (const BoxRecord& box : child->boxes.Boxes())
        std::printf("box %s|%s\n", qPrintable(box.caption),
                    qPrintable(box.rawText.toUtf8().toPercentEncoding()));
    return 0;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

    // Runs the program's start in a child process; returns what it printed, line by line.
    QStringList Child(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        QProcess process;
        QProcessEnvironment env = environment;
        env.insert(kChild, "1");
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath(), arguments);
        if (!process.waitForFinished(60000))
            return {"the child did not end"};
        return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }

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
        QVERIFY2(kFailedStart.match(box.rawText).hasMatch(), qPrintable(box.rawText));
    }

    // A broken install of the engine ends the start; the engine's variables, where they name
    // its parts rightly, do not.
    void engineThatCannotStartEndsTheStart_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("starts");
        const QString process =
            QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/QtWebEngineProcess";
        QTest::newRow("helper process missing") << "QTWEBENGINEPROCESS_PATH"
                                                << "/nonexistent/QtWebEngineProcess" << false;
        QTest::newRow("locales missing") << "QTWEBENGINE_LOCALES_PATH"
                                         << "/nonexistent" << false;
        QTest::newRow("resources missing") << "QTWEBENGINE_RESOURCES_PATH"
                                           << "/nonexistent" << false;
        QTest::newRow("helper process named") << "QTWEBENGINEPROCESS_PATH" << process << true;
    }
    void engineThatCannotStartEndsTheStart()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(bool, starts);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(variable, value);
        const QStringList out = Child({}, env);
        if (starts) {
            QCOMPARE(out.value(0), QString("exit 0"));
            QVERIFY2(out.value(1).startsWith("windows ") && out.value(1).size() > 8,
                     qPrintable(out.value(1)));
            return;
        }
        QCOMPARE(out.value(0), QString("exit 1"));
        QCOMPARE(out.value(1), QString("windows "));
        QCOMPARE(out.size(), 5);
        QVERIFY(out[4].startsWith("box Application Error|"));
        const QString text =
            QString::fromUtf8(QByteArray::fromPercentEncoding(out[4].mid(22).toUtf8()));
        QVERIFY2(kFailedStart.match(text).hasMatch(), qPrintable(text));
    }

    // The program takes no arguments: Qt's own options change nothing.
    void qtOptionsAreNotObeyed()
    {
        QTemporaryFile style;
        QVERIFY(style.open());
        style.write("QWidget { background: red; }");
        style.close();
        const QStringList out = Child({"-reverse", "-stylesheet", style.fileName()},
                                      QProcessEnvironment::systemEnvironment());
        QCOMPARE(out.value(0), QString("exit 0"));
        QCOMPARE(out.value(2), QString("direction left-to-right"));
        QCOMPARE(out.value(3), QString("stylesheet []"));
    }
};

// The application exists first, as the box watcher needs it; the start takes it over.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kChild))
        return RunChild(argc, argv);
    QApplication qt(argc, argv);
    StartupTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "StartupTest.moc"
