// The program's start: a main window that cannot be built (the "Application Error" box, no
// window, exit code 1), in-process through the layer's seam and in child processes through a
// web engine that is not installed or a module that cannot be used; Qt's own options, which the
// program does not obey; the web engine, which comes in only after the window's first frame; the
// faces of its Chinese texts in other locales; and a healthy start, which prints nothing.
#include "window/Startup.h"
#include "companion/CompanionNavigate.h"
#include "companion/CompanionPage.h"
#include "companion/Testing.h"
#include "platform/Forms.h"
#include "platform/Testing.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/RecordServer.h"
#include "tests/support/XWindows.h"
#include "window/Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QGlyphRun>
#include <QLabel>
#include <QLibraryInfo>
#include <QMap>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QRawFont>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <cstdio>
#include <grp.h>
#include <link.h>
#include <pwd.h>
#include <string_view>
#include <unistd.h>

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

// The fields of a process's /proc/PID/stat after its name, from its state on; empty once the
// process has been collected.
QList<QByteArray> StatOf(const QString& pid)
{
    QFile stat("/proc/" + pid + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const qsizetype name = text.lastIndexOf(')');
    return name < 0 ? QList<QByteArray>() : text.mid(name + 2).split(' ');
}

// The process and those below it.
QList<qint64> Tree(qint64 root)
{
    QMap<qint64, qint64> parents;
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        const QList<QByteArray> fields = StatOf(entry);
        if (fields.size() > 1)
            parents[entry.toLongLong()] = fields[1].toLongLong();
    }
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i)
        for (auto it = parents.begin(); it != parents.end(); ++it)
            if (it.value() == tree[i])
                tree << it.key();
    return tree;
}

// Whether the web engine has started (its helper processes are below this one), and whether the
// process has loaded a graphics driver (OpenGL's or Vulkan's, beyond the libraries Qt GUI links).
// The engine's libraries may be linking at the first frame; the engine starts after it.
struct Loaded {
    bool engine = false, driver = false;
};
Loaded LoadedNow()
{
    Loaded loaded;
    for (qint64 pid : Tree(QCoreApplication::applicationPid()).mid(1)) {
        QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
        loaded.engine = loaded.engine || (name.open(QIODevice::ReadOnly) &&
                                          name.readAll().startsWith("QtWebEngineProc"));
    }
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* l = static_cast<Loaded*>(data);
            const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            auto has = [&name](std::string_view part) {
                return name.find(part) != std::string_view::npos;
            };
            l->driver = l->driver || has("libGLX_mesa") || has("libEGL_mesa") || has("_dri.so") ||
                        has("libgallium") || has("libvulkan_");
            return 0;
        },
        &loaded);
    return loaded;
}
QString Describe(const Loaded& l)
{
    return QStringLiteral("engine=%1 driver=%2").arg(l.engine).arg(l.driver);
}

// Notes what is loaded once the main window's first frame has been painted and flushed (and, with
// VEXILDA_CHILD_FRAME set, saves that frame there as PNG), then waits for the engine's view and
// closes the window.
class OrderWatch : public QObject {
public:
    OrderWatch() { qApp->installEventFilter(this); }
    QString atFirstFrame, later;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && atFirstFrame.isEmpty() && !painted_ && Form1 &&
            target->isWidgetType() && static_cast<QWidget*>(target)->window() == Form1->Widget()) {
            painted_ = true;
            QTimer::singleShot(0, this, [this] {
                atFirstFrame = Describe(LoadedNow());
                if (qEnvironmentVariableIsSet("VEXILDA_CHILD_FRAME"))
                    SaveFrame(qEnvironmentVariable("VEXILDA_CHILD_FRAME"));
                Poll(0);
            });
        }
        return false;
    }

private:
    static void SaveFrame(const QString& path)
    {
        QWidget* window = Form1->Widget();
        const QPixmap frame = window->screen()->grabWindow(window->winId());
        frame.save(path, "PNG");
    }
    void Poll(int waited)
    {
        if (Form1->WebBrowser1->Widget()->focusProxy() || waited > 30000) {
            later = Describe(LoadedNow());
            Form1->Close();
            return;
        }
        QTimer::singleShot(10, this, [this, waited] { Poll(waited + 10); });
    }
    bool painted_ = false;
};

// The faces that draw the texts of the main window (its controls, its menu bar and its menus,
// each opened, and a field's context menu) and of the box "计算" opens, each character laid out
// alone in its widget's font as the widget draws it: "cjk" for the characters beyond Latin,
// "latin" for the others.
class FaceWatch {
public:
    FaceWatch()
    {
        windows_.onMainWindowShown = [this] {
            QWidget* window = Form1->Widget();
            for (const QLabel* label : window->findChildren<QLabel*>())
                Note("window", label->text(), label->font());
            for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
                Note("window", button->text(), button->font());
            for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
                for (const QAction* item : bar->actions()) {
                    Note("window", item->text(), bar->font());
                    if (QMenu* menu = item->menu()) {
                        menu->popup(bar->mapToGlobal(QPoint()));
                        for (const QAction* command : menu->actions())
                            Note("window", command->text(), menu->font());
                        menu->hide();
                    }
                }
            // A field's context menu, which Qt makes as it opens.
            QWidget* field = W("Edit1");
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    field->mapToGlobal(QPoint(5, 5)));
            QCoreApplication::sendEvent(field, &event);
            if (QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; })) {
                QWidget* menu = QApplication::activePopupWidget();
                for (const QAction* command : menu->actions())
                    Note("window", command->text(), menu->font());
                menu->close();
            } else {
                faces["window-cjk"] << "no context menu";
            }
            QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
            Form1->Close();
        };
    }
    QMap<QString, QStringList> faces; // "window-cjk" and the like: the families, sorted

private:
    void Note(const QString& where, const QString& text, const QFont& font)
    {
        for (const QChar c : text) {
            if (c.isSpace() || c == QLatin1Char('&'))
                continue;
            QTextLayout layout(QString(c), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            QStringList& seen = faces[where + (c.unicode() < 0x250 ? "-latin" : "-cjk")];
            for (const QGlyphRun& run : layout.glyphRuns())
                if (!seen.contains(run.rawFont().familyName()))
                    seen << run.rawFont().familyName();
            seen.sort();
        }
    }
    WindowSpy windows_;
    BoxWatcher boxes_{[this](QWidget* box) {
        if (const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            Note("box", label->text(), label->font());
    }};
};

// A child process runs the program's own start with what it is given (VEXILDA_STARTUP_CHILD):
//   1      watched from the moment its application exists; prints what it saw when it ends
//   order  prints what of the engine was loaded at the main window's first frame, and later
//   faces  prints the faces of its texts (FaceWatch)
//   quiet  the program alone, its pages on the site VEXILDA_CHILD_SITE names
constexpr const char* kChild = "VEXILDA_STARTUP_CHILD";
struct ChildWatch {
    BoxWatcher boxes;
    WindowSpy windows;
    QString direction, styleSheet, notice;
};

ChildWatch* child = nullptr;

// With VEXILDA_CHILD_NOTICE set, the main window waits for what its web pane says of an engine
// that could not be loaded, makes a request more and a press of "计算", then closes.
void AwaitNotice(int waited)
{
    auto* label = Form1->WebBrowser1->Widget()->findChild<QLabel*>();
    if (!label && waited < 30000) {
        QTimer::singleShot(10, Form1->Widget(), [waited] { AwaitNotice(waited + 10); });
        return;
    }
    child->notice = label ? label->text() : QStringLiteral("none");
    vexilda::NavigateCompanion(*Form1->WebBrowser1, vexilda::CompanionPageKind::AnswerY);
    QTest::mouseClick(Form1->Button1->Widget(), Qt::LeftButton);
    Form1->Close();
}

OrderWatch* order = nullptr;
FaceWatch* faces = nullptr;

void WatchChild()
{
    if (qEnvironmentVariable(kChild) == QLatin1String("order"))
        order = new OrderWatch;
    if (qEnvironmentVariable(kChild) == QLatin1String("faces"))
        faces = new FaceWatch;
    if (qEnvironmentVariable(kChild) != QLatin1String("1"))
        return;
    child = new ChildWatch;
    child->windows.onMainWindowShown = [] {
        child->direction = QGuiApplication::isRightToLeft() ? "right-to-left" : "left-to-right";
        child->styleSheet = qApp->styleSheet();
        if (qEnvironmentVariableIsSet("VEXILDA_CHILD_NOTICE"))
            AwaitNotice(0);
        else
            Form1->Close();
    };
}
Q_COREAPP_STARTUP_FUNCTION(WatchChild)

int RunChild(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("VEXILDA_CHILD_SITE"))
        vexilda::SetCompanionBaseAddressForTesting(
            qEnvironmentVariable("VEXILDA_CHILD_SITE").toStdString());
    const int code = vexilda::RunProgram(argc, argv);
    if (order) {
        std::printf("first-frame %s\nlater %s\n", qPrintable(order->atFirstFrame),
                    qPrintable(order->later));
        return code;
    }
    if (faces) {
        for (auto it = faces->faces.cbegin(); it != faces->faces.cend(); ++it)
            std::printf("%s %s\n", qPrintable(it.key()), qPrintable(it.value().join(',')));
        return code;
    }
    if (!child)
        return code;
    std::printf("exit %d\nwindows %s\ndirection %s\nstylesheet [%s]\nnotice %s\n", code,
                qPrintable(child->windows.shown.join(',')), qPrintable(child->direction),
                qPrintable(child->styleSheet), qPrintable(child->notice));
    for (const BoxRecord& box : child->boxes.Boxes())
        std::printf("box %s|%s\n", qPrintable(box.caption),
                    qPrintable(box.rawText.toUtf8().toPercentEncoding()));
    return 0;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT

    // What a child printed: one line "key value" for each thing it reports, found by its key.
    struct Report {
        QStringList lines;
        // The values of the lines of `key`, in the order printed.
        QStringList All(const QString& key) const
        {
            QStringList values;
            for (const QString& line : lines)
                if (line == key || line.startsWith(key + ' '))
                    values << line.mid(key.size() + 1);
            return values;
        }
        // The value of the one line of `key`; null if there is none or more than one.
        QString Value(const QString& key) const
        {
            const QStringList values = All(key);
            return values.size() == 1 ? values[0] : QString();
        }
        // The boxes shown, each as "caption|text".
        QStringList Boxes() const
        {
            QStringList boxes;
            for (const QString& box : All("box")) {
                const qsizetype bar = box.indexOf('|');
                boxes << box.left(bar + 1) + QString::fromUtf8(QByteArray::fromPercentEncoding(
                                                 box.mid(bar + 1).toUtf8()));
            }
            return boxes;
        }
        QByteArray Printed() const { return lines.join(QLatin1Char('|')).toLocal8Bit(); }
    };

    // Runs the program's start in a child process; returns what it printed.
    Report Child(const QStringList& arguments, const QProcessEnvironment& environment,
                 const QString& mode = "1", QString program = {})
    {
        QProcess process;
        QProcessEnvironment env = environment;
        env.insert(kChild, mode);
        process.setProcessEnvironment(env);
        process.start(program.isEmpty() ? QCoreApplication::applicationFilePath() : program,
                      arguments);
        if (!process.waitForFinished(60000))
            return {{"the child did not end"}};
        return {QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts)};
    }

    // A tree laid out as an installed one, under `root`: this test program in bin/, the given
    // engine module (none when null) where the program looks for it. Returns the program.
    static QString ProgramTree(const QString& root, const QByteArray* module)
    {
        QDir(root).mkpath("bin");
        QDir(root).mkpath("lib/vexilda/modules");
        const QString program =
            root + "/bin/" + QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QFile::copy(QCoreApplication::applicationFilePath(), program);
        if (module) {
            QFile file(root + "/lib/vexilda/modules/vexilda_web.so");
            if (file.open(QIODevice::WriteOnly))
                file.write(*module);
        }
        return program;
    }
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QString BuiltModule()
    {
        return QCoreApplication::applicationDirPath() + "/../lib/vexilda/modules/vexilda_web.so";
    }

    // A fontconfig set-up with the system's rules and only the fonts the package depends on, and
    // `more` of its own, in `dir`; returns the file to name in FONTCONFIG_FILE, empty if it could
    // not be written.
    static QString PackageFonts(const QTemporaryDir& dir, const QByteArray& more = {})
    {
        const QByteArray fonts = "<?xml version=\"1.0\"?><fontconfig>"
                                 "<dir>/usr/share/fonts/truetype/dejavu</dir>"
                                 "<dir>/usr/share/fonts/truetype/wqy</dir>" +
                                 more +
                                 "<include ignore_missing=\"yes\">/etc/fonts/conf.d</include>"
                                 "<cachedir>" +
                                 dir.filePath("cache").toUtf8() + "</cachedir></fontconfig>";
        QFile conf(dir.filePath("fonts.conf"));
        if (!conf.open(QIODevice::WriteOnly) || conf.write(fonts) != fonts.size())
            return {};
        return conf.fileName();
    }

    // The failed start, as the child printed it.
    static void VerifyFailedStart(const Report& out)
    {
        QCOMPARE(out.Value("exit"), QString("1"));
        QCOMPARE(out.Value("windows"), QString(""));
        const QStringList boxes = out.Boxes();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith("Application Error|"), qPrintable(boxes[0]));
        const QString text = boxes[0].mid(boxes[0].indexOf('|') + 1);
        QVERIFY2(kFailedStart.match(text).hasMatch(), qPrintable(text));
    }

    // The processes that carry `mark` in their environment: the program's, and whatever it
    // started, even those that left its tree.
    static QList<qint64> Marked(const QByteArray& mark)
    {
        QList<qint64> marked;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            QFile environ("/proc/" + entry + "/environ");
            if (number && environ.open(QIODevice::ReadOnly) &&
                environ.readAll().split('\0').contains(mark))
                marked << pid;
        }
        return marked;
    }

    // Those of `pids` still running. One that has ended stays a zombie until its parent collects
    // it, or, orphaned, the system's init, which on a loaded machine may take seconds.
    static QList<qint64> Alive(const QList<qint64>& pids)
    {
        QList<qint64> alive;
        for (qint64 pid : pids) {
            const QList<QByteArray> fields = StatOf(QString::number(pid));
            if (!fields.isEmpty() && fields[0] != "Z" && fields[0] != "X")
                alive << pid;
        }
        return alive;
    }

    // The program started on the test's X server as a user would, its pages on a site of the
    // test's, and what it started marked: every process carrying `mark` in its environment.
    struct MarkedRun {
        XWindows x;
        RecordServer site;
        QProcess process;
        const QByteArray mark =
            "VEXILDA_TEST_MARK=" + QByteArray::number(QRandomGenerator::global()->generate64());
        QList<qint64> started; // the program's tree once its engine ran

        // Until its window shows and its start page has loaded; gives its window, or 0.
        xcb_window_t Start(QProcessEnvironment env)
        {
            if (!site.Start().isEmpty())
                return 0;
            site.SetMode("ping");
            env.insert("VEXILDA_CHILD_SITE", site.Address());
            env.insert(kChild, "quiet");
            const qsizetype equals = mark.indexOf('=');
            env.insert(QString::fromLatin1(mark.left(equals)),
                       QString::fromLatin1(mark.mid(equals + 1)));
            process.setProcessEnvironment(env);
            process.start(QCoreApplication::applicationFilePath());
            xcb_window_t window = 0;
            if (!QTest::qWaitFor([&] { return (window = x.Titled("Vexilda")) != 0; }, 30000) ||
                !QTest::qWaitFor(
                    [&] { return site.Requests().contains("GET /report/loaded?T=G 0"); }, 30000))
                return 0;
            started = Tree(process.processId());
            return window;
        }
        // What is left of it: processes of its tree, or marked.
        QList<qint64> Left() const { return Alive(started) + Marked(mark); }
    };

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
        const Report out = Child({}, env);
        if (starts) {
            QCOMPARE(out.Value("exit"), QString("0"));
            QVERIFY2(!out.Value("windows").isEmpty(), out.Printed().constData());
            return;
        }
        VerifyFailedStart(out);
    }

    // A module that cannot be used is a failed start, decided before any window shows: never a
    // crash, never a window with an empty pane.
    void unusableModuleIsAFailedStart_data()
    {
        QTest::addColumn<QByteArray>("module");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("starts");
        const QByteArray built = Contents(BuiltModule());
        QVERIFY(built.size() > 8192);
        QTest::newRow("missing") << QByteArray() << false << false;
        QTest::newRow("empty") << QByteArray() << true << false;
        QTest::newRow("text") << QByteArray("not a shared object\n") << true << false;
        QTest::newRow("cut at 4096 bytes") << built.left(4096) << true << false;
        QTest::newRow("cut in half") << built.left(built.size() / 2) << true << false;
        QTest::newRow("cut before its last byte") << built.chopped(1) << true << false;
        QTest::newRow("not a plug-in")
            << Contents(VEXILDA_TEST_MODULE_NOT_A_PLUGIN) << true << false;
        QTest::newRow("another interface")
            << Contents(VEXILDA_TEST_MODULE_OTHER_INTERFACE) << true << false;
        QTest::newRow("another build")
            << Contents(VEXILDA_TEST_MODULE_OTHER_BUILD) << true << false;
        QTest::newRow("this build") << built << true << true;
    }
    void unusableModuleIsAFailedStart()
    {
        QFETCH(QByteArray, module);
        QFETCH(bool, present);
        QFETCH(bool, starts);
        QTemporaryDir root;
        const QString program = ProgramTree(root.path(), present ? &module : nullptr);
        const Report out = Child({}, QProcessEnvironment::systemEnvironment(), "1", program);
        if (starts)
            QCOMPARE(out.Value("exit"), QString("0"));
        else
            VerifyFailedStart(out);
    }

    // A module that passes the check but cannot be loaded after the first frame (a library it
    // needs is gone): the pane says so, takes requests without keeping them, and the
    // questionnaire goes on.
    void moduleThatCannotLoadLeavesTheQuestionnaire()
    {
        QTemporaryDir root;
        const QByteArray module = Contents(VEXILDA_TEST_MODULE_MISSING_LIBRARY);
        const QString program = ProgramTree(root.path(), &module);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VEXILDA_CHILD_NOTICE", "1");
        const Report out = Child({}, env, "1", program);
        QCOMPARE(out.Value("exit"), QString("0"));
        QCOMPARE(out.Value("notice"), QStringLiteral("网页组件无法载入，伴侣页面不能显示。"));
        const QStringList boxes = out.Boxes(); // one box: the verdict
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith("Vexilda|"), qPrintable(boxes[0]));
    }

    // An installed program looks for its module in its own tree only: with it removed, the start
    // fails, whatever lies in the build tree.
    void installedProgramLoadsOnlyItsOwnModule()
    {
        QTemporaryDir prefix;
        QProcess install;
        install.start(VEXILDA_CMAKE_COMMAND,
                      {"--install", VEXILDA_BUILD_DIR, "--prefix", prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        QVERIFY(QFile::exists(prefix.path() + "/bin/vexilda"));
        const QString module = prefix.path() + "/lib/vexilda/modules/vexilda_web.so";
        QVERIFY(QFile::exists(module));
        QVERIFY(QFile::remove(module));
        const QString program = ProgramTree(prefix.path(), nullptr);
        VerifyFailedStart(Child({}, QProcessEnvironment::systemEnvironment(), "1", program));
    }

    // Qt WebEngine comes in only after the main window's first frame, and no graphics driver at
    // all, not even for the engine's probe of the GPU (on Wayland before Qt 6.8, Qt's own client
    // decorations bring EGL up, in any Qt program).
    void engineComesAfterTheFirstFrame()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* set :
             {"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "VK_LOADER_DRIVERS_DISABLE"})
            env.remove(set); // as this process set them: the child sets them itself
        const Report out = Child({}, env, "order");
        const bool decorationsNeedOpenGL =
            QGuiApplication::platformName() == QLatin1String("wayland") &&
            QT_VERSION < QT_VERSION_CHECK(6, 8, 0);
        const QStringList atFirstFrame = out.Value("first-frame").split(' ');
        const QStringList later = out.Value("later").split(' ');
        QVERIFY2(atFirstFrame.contains("engine=0"), out.Printed().constData());
        QVERIFY2(later.contains("engine=1"), out.Printed().constData());
        if (!decorationsNeedOpenGL) {
            QVERIFY2(atFirstFrame.contains("driver=0"), out.Printed().constData());
            QVERIFY2(later.contains("driver=0"), out.Printed().constData());
        }
    }

    // The first frame under offscreen, pixel for pixel, is the one of the reference for this Qt
    // release, with the fonts the package depends on and no others: what start-up leaves until
    // later must not show in it. The frame is kept beside the test's output when it differs.
    void firstFrameIsAsBefore()
    {
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("the frame is compared as the offscreen platform draws it");
        const QString reference = QStringLiteral(VEXILDA_TEST_DATA_DIR "/first-frame-%1.%2.png")
                                      .arg(QT_VERSION_MAJOR)
                                      .arg(QT_VERSION_MINOR);
        if (!QFile::exists(reference))
            QSKIP(qPrintable("no reference frame for this Qt release: " + reference));
        QTemporaryDir dir;
        const QString fonts = PackageFonts(dir);
        QVERIFY(!fonts.isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FONTCONFIG_FILE", fonts);
        const QString frame = QDir(QStringLiteral(VEXILDA_BUILD_DIR)).filePath("first-frame.png");
        QFile::remove(frame);
        env.insert("VEXILDA_CHILD_FRAME", frame);
        const Report out = Child({}, env, "order");
        QVERIFY2(out.Value("first-frame").contains("engine=0"), out.Printed().constData());
        const QImage seen(frame), expected(reference);
        QVERIFY2(!seen.isNull(), qPrintable("no frame saved at " + frame));
        QCOMPARE(seen.size(), expected.size());
        QVERIFY2(seen.convertToFormat(QImage::Format_RGB32) ==
                     expected.convertToFormat(QImage::Format_RGB32),
                 qPrintable("the first frame differs from " + reference + ": see " + frame));
        QFile::remove(frame);
    }

    // Chinese texts are drawn in a face for Chinese, whatever face the locale prefers for Han
    // characters: here a Japanese one (WenQuanYi's file, named and claimed as IPAGothic, which
    // fontconfig's own rules rank first for Han where the language is not Chinese), as a desktop
    // with Japanese fonts has. Latin text keeps the face the locale resolves, unless that is the
    // Japanese one.
    void chineseTextsAreInAChineseFace_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("latin");
        QTest::newRow("English") << "en_US.UTF-8"
                                 << "DejaVu Sans";
        QTest::newRow("Japanese") << "ja_JP.UTF-8"
                                  << "WenQuanYi Micro Hei";
    }
    void chineseTextsAreInAChineseFace()
    {
        QFETCH(QString, locale);
        QFETCH(QString, latin);
        QTemporaryDir dir;
        const QString other = dir.filePath("other");
        QVERIFY(QDir().mkpath(other));
        QVERIFY(QFile::link("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", other + "/ipag.ttc"));
        QByteArray japanese = R"(<dir>@</dir>
            <match target="scan"><test name="file"><string>@/ipag.ttc</string></test>
              <edit name="family" mode="assign_replace"><string>IPAGothic</string></edit>
              <edit name="lang" mode="assign_replace"><langset><string>ja</string></langset></edit>
            </match>)";
        japanese.replace('@', other.toUtf8());
        const QString fonts = PackageFonts(dir, japanese);
        QVERIFY(!fonts.isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FONTCONFIG_FILE", fonts);
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANGUAGE", "FC_LANG"})
            env.remove(name);
        env.insert("LANG", locale);
        const Report out = Child({}, env, "faces");
        QCOMPARE(out.Value("window-cjk"), QString("WenQuanYi Micro Hei"));
        QCOMPARE(out.Value("box-cjk"), QString("WenQuanYi Micro Hei"));
        QCOMPARE(out.Value("window-latin"), latin);
    }

    // A healthy start of an unprivileged user, with the engine installed and its page served,
    // prints nothing at all, and ended from outside it ends cleanly.
    void healthyStartPrintsNothing()
    {
        RecordServer site;
        const QString failure = site.Start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        site.SetMode("ping");
        // The program's own tree, which another user can read, with its home and runtime folders.
        QTemporaryDir root;
        const QByteArray module = Contents(BuiltModule());
        const QString program = ProgramTree(root.path(), &module);
        QDir(root.path()).mkpath("home");
        QDir(root.path()).mkpath("runtime");
        const passwd* nobody = getpwnam("nobody");
        QVERIFY(nobody);
        const uid_t uid = geteuid() == 0 ? nobody->pw_uid : geteuid();
        const gid_t gid = geteuid() == 0 ? nobody->pw_gid : getegid();
        QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadOther | QFile::ExeOther);
        for (const char* folder : {"home", "runtime"}) {
            const QByteArray path = (root.path() + '/' + folder).toLocal8Bit();
            QVERIFY(chown(path.constData(), uid, gid) == 0 || geteuid() != 0);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* set :
             {"QTWEBENGINE_DISABLE_SANDBOX", "QT_QUICK_BACKEND", "QT_XCB_GL_INTEGRATION",
              "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "VK_LOADER_DRIVERS_DISABLE",
              "QTWEBENGINE_CHROMIUM_FLAGS", "QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "XAUTHORITY"})
            env.remove(set); // what this process or its runner set
        env.insert("HOME", root.path() + "/home");
        env.insert("XDG_RUNTIME_DIR", root.path() + "/runtime");
        WithoutLeakCheck(env);
        env.insert("VEXILDA_CHILD_SITE", site.Address());
        env.insert(kChild, "quiet");
        QProcess process;
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([uid, gid] {
            if (getuid() == 0 &&
                (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0))
                _exit(125);
        });
        process.start(program);
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(site.Requests().contains("GET /report/loaded?T=G 0") ||
                                     process.state() != QProcess::Running,
                                 30000);
        QCOMPARE(process.state(), QProcess::Running);
        process.terminate(); // as the session's end does: the program ends as its window's close
        process.waitForFinished();
        QCOMPARE(process.readAllStandardOutput() + process.readAllStandardError(), QByteArray());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
    }

    // Where there is no display at all, the start says so in one line and ends with exit code 1,
    // not with Qt's abort.
    void noDisplayIsOneLineAndExitOne()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(variable);
        env.insert(kChild, "quiet");
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QCoreApplication::applicationFilePath());
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(QStringLiteral("找不到可以连接的显示")), qPrintable(lines[0]));
    }

    // The main window destroyed from outside (a window manager that crashed, a session tool): the
    // program ends as on the window's close, its engine with it.
    void destroyedWindowEndsTheProgram()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (with_window_system.sh x-wm)");
        MarkedRun run;
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        const xcb_window_t window = run.Start(env);
        QVERIFY(window);
        QVERIFY(run.started.size() > 1); // the program and its engine's processes
        run.x.Destroy(window);
        QVERIFY(run.process.waitForFinished(10000));
        QCOMPARE(run.process.exitCode(), 0);
        QCOMPARE(run.process.readAllStandardError(), QByteArray()); // quietly
        QTRY_COMPARE_WITH_TIMEOUT(run.Left(), QList<qint64>(), 10000);
    }

    // Keys under a screen reader that answers them late: Qt's bridge gives up waiting on each,
    // and says so only when the user's logging rules ask for the bridge's messages.
    void lateScreenReaderLeavesTheOutputQuiet_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("said");
        QTest::newRow("no rules") << QString() << false;
        QTest::newRow("the bridge's asked for") << "qt.accessibility.atspi.warning=true" << true;
    }
    void lateScreenReaderLeavesTheOutputQuiet()
    {
        QFETCH(QString, rules);
        QFETCH(bool, said);
        if (qgetenv("VEXILDA_ASSISTIVE_TECHNOLOGY") != "1" ||
            QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server and an accessibility bus (with_assistive_technology.sh)");
        SlowKeyListener listener(200);
        QVERIFY(listener.Listening());
        MarkedRun run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!rules.isEmpty())
            env.insert("QT_LOGGING_RULES", rules);
        const xcb_window_t window = run.Start(env);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(run.x.HasFocus(window), 10000);
        constexpr int kTabs = 3;
        for (int i = 0; i < kTabs; ++i)
            run.x.Tap(0xff09); // Tab
        // Every press and release answered, each after the bridge stopped waiting.
        QTRY_COMPARE_WITH_TIMEOUT(listener.Answered(), qsizetype(2 * kTabs), 20000);
        run.x.RequestClose(window);
        QVERIFY(run.process.waitForFinished(10000));
        QCOMPARE(run.process.exitCode(), 0);
        QCOMPARE(run.process.readAllStandardError().contains("QSpiApplication::keyEventError"),
                 said);
    }

    // On a bare X server with no session bus, nothing the program started outlives it: no
    // session bus started for it, nor the files of one.
    void nothingOutlivesTheProgram()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (xvfb-run)");
        MarkedRun run;
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("XDG_RUNTIME_DIR");
        env.insert("HOME", home.path());
        const xcb_window_t window = run.Start(env);
        QVERIFY(window);
        run.x.RequestClose(window);
        QVERIFY(run.process.waitForFinished(10000));
        QCOMPARE(run.process.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(run.Left(), QList<qint64>(), 10000);
        QVERIFY(!QFileInfo::exists(home.path() + "/.dbus"));
    }

    // The program takes no arguments: Qt's own options change nothing.
    void qtOptionsAreNotObeyed()
    {
        QTemporaryFile style;
        QVERIFY(style.open());
        style.write("QWidget { background: red; }");
        style.close();
        const Report out = Child({"-reverse", "-stylesheet", style.fileName()},
                                 QProcessEnvironment::systemEnvironment());
        QCOMPARE(out.Value("exit"), QString("0"));
        QCOMPARE(out.Value("direction"), QString("left-to-right"));
        QCOMPARE(out.Value("stylesheet"), QString("[]"));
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
