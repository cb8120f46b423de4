// The web pane's requests against a real HTTP server on 127.0.0.1 that records each one.
#include "companion/CompanionBindings.h"
#include "companion/CompanionNavigate.h"
#include "companion/Testing.h"
#include "platform/Testing.h"
#include "platform/web/Testing.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/GuiTestMain.h"
#include "tests/support/RecordServer.h"
#include "tests/support/RecordingBrowser.h"
#include "valuation/QuestionCatalogue.h"
#include "window/Startup.h"
#include "window/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <utility>
#include <vector>

using namespace vexilda;

namespace {

const QString kStart = "GET /soft/Quorvel.aspx?T=G 0";
const QString kAnswerY = "GET /soft/Quorvel.aspx?T=G&A=Y 0";
const QString kAnswerX = "GET /soft/Quorvel.aspx?T=G&A=X 0";
const QString kLowValue = "GET /soft/Quorvel.aspx?T=G&A=L 0";
constexpr const char* kExitChild = "VEXILDA_PANE_EXIT_CHILD";
constexpr const char* kExitRequests = "VEXILDA_PANE_EXIT_REQUESTS";
constexpr const char* kLimitedChild = "VEXILDA_PANE_LIMITED_CHILD";
const QString kRendererEnded = QStringLiteral("伴侣页面的网页进程已结束，页面不能显示。");

// Waits for `done` with the event loop running as the program's does, for timings: QTRY_* sleep
// 10 ms between rounds of events, which holds back each of the engine's hops between threads.
template <typename Done> bool WaitAsTheProgram(Done done, int ms)
{
    const QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}

// A request of the pane that follows the ones under test: once it has arrived, any request made
// before it has arrived too.
void Sentinel() { NavigateCompanion(*Form1->WebBrowser1, CompanionPageKind::LowValue); }

// Whether a node of the accessibility tree under `node` is named with `text`. The engine's nodes
// carry no type information, so the sanitizer's check of the object's type is off here.
__attribute__((no_sanitize("vptr"))) bool HoldsText(QAccessibleInterface* node, const QString& text,
                                                    int depth = 0)
{
    if (!node || depth > 40)
        return false;
    if (node->text(QAccessible::Name).contains(text))
        return true;
    for (int i = 0; i < node->childCount(); ++i)
        if (HoldsText(node->child(i), text, depth + 1))
            return true;
    return false;
}

// Counts the platform windows made for Form1's frame, and notes every other window shown.
class WindowCount : public QObject {
public:
    WindowCount() { qApp->installEventFilter(this); }
    ~WindowCount() override { qApp->removeEventFilter(this); }
    int made = 0;
    QStringList others;

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::PlatformSurface && Form1 &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated &&
            target == Form1->Widget()->windowHandle())
            ++made;
        if (event->type() == QEvent::Show && target->isWidgetType() &&
            static_cast<QWidget*>(target)->isWindow() && Form1 && target != Form1->Widget())
            others << target->metaObject()->className();
        return false;
    }
};

// The resident memory of a process in bytes, or 0.
qint64 ResidentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (pid <= 0 || !status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

} // namespace

class WebPaneTest : public QObject {
    Q_OBJECT

    RecordServer server;
    QTemporaryDir home; // the user's folder of this run: nothing of the pane may land in it
    QStringList Requests() const { return server.Requests(); }
    QStringList Served() const { return server.Served(); }
    void ClearLog() { server.ClearLog(); }
    void SetMode(const QString& mode) { server.SetMode(mode); }
    void StartServer()
    {
        const QString failure = server.Start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        port = server.Port();
    }
    int port = 0;
    RecordServer web; // a site on the web, as the engine's proxy serves it
    void Click(const std::string& option) { QTest::mouseClick(W(option.c_str()), Qt::LeftButton); }
    // The unchecked options that request a page, with the page each requests, `count` of them.
    static std::vector<std::pair<std::string, QString>> Requesting(std::size_t count)
    {
        std::vector<std::pair<std::string, QString>> options;
        for (const Caption* option : QuestionCatalogue::Options()) {
            const std::string_view handler = CompanionHandlerOf(option->Name);
            if (!handler.empty() && !Form1->Find<TRadioButton>(option->Name)->Checked() &&
                options.size() < count)
                options.emplace_back(std::string(option->Name),
                                     (handler == AnswerYHandler ? kAnswerY : kAnswerX).chopped(2));
        }
        return options;
    }
    // The context menu of a right press on the page, once the renderer has answered the press;
    // null if none opened.
    static QMenu* ContextMenu(QWebEngineView* view, QPoint at)
    {
        QTest::mouseClick(view->focusProxy(), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
                2000))
            return nullptr;
        return menu;
    }
    // The page's text once it holds `part`, asked for again every 50 ms until then (as QTRY asks);
    // empty if it never does. An answer can come after the wait, even while the page is deleted
    // (with an empty text): it lands in a state the callback owns, never in this frame's locals.
    static QString PageTextHolding(QWebEngineView* view, const QString& part)
    {
        auto text = std::make_shared<QString>();
        QElapsedTimer sinceAsked;
        const bool held = QTest::qWaitFor(
            [&] {
                if (!sinceAsked.isValid() || sinceAsked.elapsed() >= 50) {
                    sinceAsked.start();
                    view->page()->toPlainText([text](const QString& t) { *text = t; });
                }
                return text->contains(part);
            },
            20000);
        return held ? *text : QString();
    }
    // Closes the menu (its separators go with it) and waits until it is gone, so that the next
    // press finds no menu of this one.
    static void Dismiss(QMenu* menu)
    {
        QPointer<QMenu> gone = menu;
        menu->close();
        QTRY_VERIFY(!gone);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DOWNLOAD_DIR");
        StartServer();
        // Before the engine starts: every host but this machine's is reached through `web`.
        QVERIFY(web.Start().isEmpty());
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") +
                    " --proxy-server=http://127.0.0.1:" + QByteArray::number(web.Port()));
    }
    void cleanupTestCase()
    {
        server.Stop();
        SetCompanionBaseAddressForTesting({});
    }
    void init()
    {
        if (!server.Running())
            StartServer();
        ClearLog();
        SetMode({});
        SetCompanionBaseAddressForTesting("http://127.0.0.1:" + std::to_string(port));
        OpenForm1();
        QTRY_COMPARE_WITH_TIMEOUT(Requests(), QStringList{kStart}, 20000);
    }
    void cleanup() { CloseForm1(); }

    // From its first show until the start page has loaded, the main window keeps the one
    // platform window it was shown with, and no other window shows.
    void mainWindowIsMadeOnce_data()
    {
        QTest::addColumn<int>("show");
        QTest::newRow("normal") << SW_SHOWNORMAL;
        QTest::newRow("maximised") << SW_SHOWMAXIMIZED;
        QTest::newRow("minimised") << SW_SHOWMINNOACTIVE;
    }
    void mainWindowIsMadeOnce()
    {
        QFETCH(int, show);
        CloseForm1();
        ClearLog();
        SetMode("ping");
        SetStartupShowCommand(show);
        WindowCount windows;
        ShowForm1();
        SetStartupShowCommand(SW_SHOWNORMAL);
        QWindow* shown = Form1->Widget()->windowHandle();
        QVERIFY(shown);
        QTRY_VERIFY_WITH_TIMEOUT(Requests().contains("GET /report/loaded?T=G 0"), 20000);
        QCOMPARE(Form1->Widget()->windowHandle(), shown);
        QCOMPARE(windows.made, 1);
        QCOMPARE(windows.others, QStringList());
    }

    // A whole session, from the start: requests made before the view exists and clicks in quick
    // succession all go out in the order made, and nothing else reaches the site (no icon).
    void wholeSessionRequestsExactlyItsPages()
    {
        CloseForm1();
        ClearLog();
        ShowForm1();
        QStringList expected{kStart};
        NavigateCompanion(*Form1->WebBrowser1, CompanionPageKind::AnswerY); // before the view
        NavigateCompanion(*Form1->WebBrowser1, CompanionPageKind::AnswerY);
        expected << kAnswerY << kAnswerY;
        QTRY_VERIFY_WITH_TIMEOUT(W("WebBrowser1")->focusProxy(), 20000); // the view is up
        for (const Caption* option : QuestionCatalogue::Options()) {
            Click(std::string(option->Name));
            if (const std::string_view handler = CompanionHandlerOf(option->Name); !handler.empty())
                expected << (handler == AnswerYHandler ? kAnswerY : kAnswerX);
        }
        QTRY_COMPARE_WITH_TIMEOUT(Requests(), expected, 30000);
        // The last pages report their load, after which an icon would be asked for; a request of
        // the engine's own after the first comes before the second.
        SetMode("ping");
        for (int i = 0; i < 2; ++i) {
            Sentinel();
            expected << kLowValue << "GET /report/loaded?T=G&A=L 0";
            QTRY_COMPARE_WITH_TIMEOUT(Requests(), expected, 30000);
        }
    }

    // The engine's error page and its context menu speak simplified Chinese, whatever the locale.
    void engineSpeaksSimplifiedChinese()
    {
        QTcpServer closed; // a port that refuses connections once it is closed again
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 refused = closed.serverPort();
        closed.close();
        SetCompanionBaseAddressForTesting("http://127.0.0.1:" + std::to_string(refused));
        auto* view = W("WebBrowser1")->findChild<QWebEngineView*>();
        QTRY_VERIFY_WITH_TIMEOUT((view = W("WebBrowser1")->findChild<QWebEngineView*>()), 20000);
        auto failed = std::make_shared<bool>(false); // the view may still tell after this test
        connect(view, &QWebEngineView::loadFinished, view, [failed](bool ok) { *failed = !ok; });
        NavigateCompanion(*Form1->WebBrowser1, CompanionPageKind::Start);
        QTRY_VERIFY_WITH_TIMEOUT(*failed, 20000);
        const QString text = PageTextHolding(view, QStringLiteral("无法访问此网站"));
        QVERIFY(!text.isEmpty());
        QVERIFY2(!text.contains(QStringLiteral("This site")), qPrintable(text));
        // The context menu of a right click on the page.
        QMenu* menu = nullptr;
        const QDeadlineTimer deadline(20000);
        while (!menu && !deadline.hasExpired())
            menu = ContextMenu(view, QPoint(20, 20));
        QVERIFY(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        Dismiss(menu);
        QVERIFY(!texts.isEmpty());
        for (const QString& text : texts)
            QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\p{Han}"))),
                     qPrintable(text));
    }

    // With assistive technology active, the page's text is in the pane's accessibility tree.
    void pageIsReadByAssistiveTechnology()
    {
        CloseForm1();
        ClearLog();
        SetMode("ping");
        OpenForm1();
        QTRY_VERIFY_WITH_TIMEOUT(Requests().contains("GET /report/loaded?T=G 0"), 20000);
        QAccessible::setActive(true);
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(W("WebBrowser1"));
        QTRY_VERIFY_WITH_TIMEOUT(HoldsText(pane, "companion"), 20000);
        QAccessible::setActive(false);
    }

    void exactlyOneStartRequestUntilFirstAction()
    {
        QTest::qWait(500); // nothing else is requested meanwhile: a wait of a fixed time
        QCOMPARE(Requests(), QStringList{kStart});
    }

    void everyBindingRequestsItsPage()
    {
        QStringList expected{kStart};
        for (const Caption* option : QuestionCatalogue::Options()) {
            const std::string_view handler = CompanionHandlerOf(option->Name);
            Click(std::string(option->Name));
            if (handler.empty())
                continue;
            expected << (handler == AnswerYHandler ? kAnswerY : kAnswerX);
            QTRY_COMPARE_WITH_TIMEOUT(Requests(), expected, 10000);
        }
        Sentinel();
        expected << kLowValue;
        QTRY_COMPARE_WITH_TIMEOUT(Requests(), expected, 10000);
    }

    void repeatedChecksRequestAgain()
    {
        Click("Rb13Y");
        Click("Rb13N");
        QTRY_COMPARE(Requests(), (QStringList{kStart, kAnswerX}));
        Click("Rb13Y");
        QTRY_COMPARE(Requests(), (QStringList{kStart, kAnswerX, kAnswerX}));
        Click("Rb13Y"); // already checked
        Click("Rb8Long");
        QTRY_COMPARE(Requests(), (QStringList{kStart, kAnswerX, kAnswerX, kAnswerY}));
        Click("RadioButton2");
        QTRY_COMPARE(Requests(), (QStringList{kStart, kAnswerX, kAnswerX, kAnswerY, kAnswerY}));
    }

    void lowValueRequestedForEachNegativeVerdictOnly()
    {
        BoxWatcher watcher;
        static_cast<QLineEdit*>(W("Edit1"))->setText("150"); // value 0
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        static_cast<QLineEdit*>(W("Edit1"))->setText("");
        static_cast<QLineEdit*>(W("Edit61"))->setText("11"); // value -100
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        QTRY_COMPARE(Requests(), (QStringList{kStart, kLowValue}));
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        QTRY_COMPARE(Requests(), (QStringList{kStart, kLowValue, kLowValue}));
        static_cast<QLineEdit*>(W("Edit5"))->setText("x"); // conversion error
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        Sentinel();
        QTRY_COMPARE(Requests(), (QStringList{kStart, kLowValue, kLowValue, kLowValue}));
        QCOMPARE(watcher.Boxes().size(), std::size_t(4));
        QCOMPARE(watcher.Boxes()[3].icon, int(QMessageBox::Critical));
    }

    void requestsArePlainAndMadeBeforeTheBox()
    {
        RecordingBrowser browser;
        SetWebBrowserInterfaceForTesting(*Form1->WebBrowser1, &browser);
        std::size_t callsWhenBoxShown = 99;
        BoxWatcher watcher([&](QWidget*) { callsWhenBoxShown = browser.calls.size(); });
        static_cast<QLineEdit*>(W("Edit61"))->setText("11");
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        QCOMPARE(callsWhenBoxShown, std::size_t(1));
        QCOMPARE(QString::fromStdU16String(browser.calls[0].url),
                 QStringLiteral("http://127.0.0.1:%1/soft/Quorvel.aspx?T=G&A=L").arg(port));
        QVERIFY(browser.calls[0].optionalsOmitted);
    }

    void refusedRequestShowsTheControlsError_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        QTest::newRow("description") << int(E_FAIL) << "Navigation refused. \r\n"
                                     << "Navigation refused.";
        QTest::newRow("system text") << int(E_INVALIDARG) << ""
                                     << "The parameter is incorrect.";
        QTest::newRow("code only") << int(0x80001234) << ""
                                   << "OLE error 80001234.";
    }
    void refusedRequestShowsTheControlsError()
    {
        QFETCH(int, result);
        QFETCH(QString, description);
        QFETCH(QString, shown);
        RecordingBrowser browser;
        browser.result = result;
        browser.description = description.toStdString();
        SetWebBrowserInterfaceForTesting(*Form1->WebBrowser1, &browser);
        BoxWatcher watcher;
        Click("Rb3Y");
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        QCOMPARE(watcher.Boxes()[0].text, shown);
        QVERIFY(Form1->Find<TRadioButton>("Rb3Y")->Checked()); // the option stays checked
        // In Calculate the verdict box of that press is not shown (value -100 with Rb3Y).
        static_cast<QLineEdit*>(W("Edit61"))->setText("12");
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        QCOMPARE(watcher.Boxes().size(), std::size_t(2));
        QCOMPARE(watcher.Boxes()[1].text, shown);
    }

    // The page after Rb3Y misbehaves; the questionnaire goes on, nothing opens or is read, and
    // the next request (Rb10N) replaces the page.
    void misbehavingSiteChangesNothing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>(
            "reported"); // what the misbehaving page reports back, if anything
        QTest::newRow("server error") << "500"
                                      << "";
        QTest::newRow("connection closed") << "close"
                                           << "";
        QTest::newRow("no answer") << "hang"
                                   << "";
        QTest::newRow("huge page") << "huge"
                                   << "";
        QTest::newRow("window.open") << "open"
                                     << "GET /report/opened-null 0";
        QTest::newRow("alert") << "alert"
                               << "GET /report/after-dialogs 0";
        QTest::newRow("file: address") << "file"
                                       << "GET /report/still-here 0"; // the page stayed
    }
    void misbehavingSiteChangesNothing()
    {
        QFETCH(QString, mode);
        QFETCH(QString, reported);
        SetMode(mode);
        Click("Rb3Y");
        QTRY_VERIFY_WITH_TIMEOUT(Requests().contains(kAnswerY), 10000);
        if (reported.isEmpty()) // the misbehaving answer is under way
            QTRY_VERIFY_WITH_TIMEOUT(Served().contains(mode), 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(Requests().contains(reported), 10000);

        SetMode("ping");
        Click("Rb10N");
        QVERIFY(Form1->Find<TRadioButton>("Rb10N")->Checked());
        {
            BoxWatcher watcher;
            QTest::mouseClick(W("Button1"), Qt::LeftButton);
            QCOMPARE(watcher.Boxes().size(), std::size_t(1));
            QCOMPARE(watcher.Boxes()[0].text, QString("经计算，你的女朋友价值：1200元。"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(Requests().contains("GET /report/loaded?T=G&A=X 0"), 20000);
        if (mode == "file")
            QVERIFY(Requests().contains("GET /report/file-refused 0"));

        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(top == Form1->Widget() || !top->isVisible(), top->metaObject()->className());
        const QStringList log = Requests();
        QVERIFY(!log.contains("GET /popup 0"));
        QVERIFY(!log.contains("GET /report/file-read 0"));
    }

    // A page that takes its renderer (a script that never yields, one that allocates without
    // bound), asks for what the pane never grants, or goes to a file to save keeps the next page
    // from showing no longer than the pane allows; its renderer stays below 1 GiB, and nothing
    // is saved.
    void nextPageShowsAfterAPageThatTakesThePane_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("reported");
        QTest::newRow("script that never yields") << "spin" << QStringList{};
        QTest::newRow("script allocating without bound") << "grow" << QStringList{};
        QTest::newRow("permissions") << "ask"
                                     << QStringList{"GET /report/position-refused-1 0",
                                                    "GET /report/notifications-denied 0"};
        QTest::newRow("download") << "fetch" << QStringList{"GET /report/still-here 0"};
    }
    void nextPageShowsAfterAPageThatTakesThePane()
    {
        QFETCH(QString, mode);
        QFETCH(QStringList, reported);
        QWebEngineView* view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = W("WebBrowser1")->findChild<QWebEngineView*>()), 20000);
        qint64 peak = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this,
                [&] { peak = std::max(peak, ResidentBytes(view->page()->renderProcessPid())); });
        sampler.start(20);
        SetMode(mode);
        Click("Rb3Y");
        QTRY_VERIFY_WITH_TIMEOUT(Served().contains(mode), 10000);
        for (const QString& report : reported)
            QTRY_VERIFY_WITH_TIMEOUT(Requests().contains(report), 10000);
        SetMode("ping");
        QElapsedTimer asked;
        asked.start();
        Click("Rb10N");
        QTRY_VERIFY_WITH_TIMEOUT(Requests().contains("GET /report/loaded?T=G&A=X 0"), 20000);
        qInfo("the next page showed %lld ms after its request", asked.elapsed());
        QVERIFY2(peak < (1LL << 30), qPrintable(QString::number(peak)));
        if (mode == "fetch") {
            QVERIFY(Served().contains("download"));
            QVERIFY(!QDir(home.path()).exists("Downloads"));
            QCOMPARE(
                QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                QStringList{});
        }
    }

    // Each request leaves at its click, in click order, however slow the site and however busy
    // the page before it. The eleven clicks come in one go, faster than any hand, and each request
    // goes 40 ms after the one before it has (so that they keep their order): each reaches the
    // site within a second of its click or of the one before it, whichever is later (some 50 ms
    // is the aim; the bound leaves a busy machine its slack, and is below the 3 s of a request
    // that waits for the page before it).
    void requestsLeaveAtTheirClick_data()
    {
        QTest::addColumn<QString>("before");
        QTest::newRow("a site answering in 3 s") << "slow";
        QTest::newRow("after a page busy for 5 s") << "busy5";
    }
    void requestsLeaveAtTheirClick()
    {
        QFETCH(QString, before);
        QTRY_VERIFY_WITH_TIMEOUT(W("WebBrowser1")->focusProxy(), 20000); // the view is up
        SetMode(before);
        Click("Rb3Y");
        const QString first = kAnswerY.chopped(2);
        QTRY_VERIFY_WITH_TIMEOUT(
            server.Arrivals().size() == 2 && server.Arrivals()[1].second == first, 10000);
        if (before == "busy5")
            QTRY_VERIFY_WITH_TIMEOUT(Served().contains(before), 10000); // its renderer is busy
        SetMode("slow");
        const qsizetype earlier = server.Arrivals().size();
        std::vector<std::pair<qint64, QString>> clicks;
        for (const auto& [option, page] : Requesting(11)) {
            QElapsedTimer now;
            now.start();
            clicks.emplace_back(now.msecsSinceReference(), page);
            Click(option);
        }
        QVERIFY(WaitAsTheProgram(
            [&] { return server.Arrivals().size() >= earlier + qsizetype(clicks.size()); }, 10000));
        const auto arrivals = server.Arrivals().mid(earlier);
        QCOMPARE(arrivals.size(), qsizetype(clicks.size())); // each once
        qint64 latest = 0, step = 0;
        for (std::size_t i = 0; i < clicks.size(); ++i) {
            const qint64 arrived = arrivals[qsizetype(i)].first;
            QCOMPARE(arrivals[qsizetype(i)].second, clicks[i].second); // in click order
            latest = std::max(latest, arrived - clicks[i].first);
            const qint64 free =
                i ? std::max(clicks[i].first, arrivals[qsizetype(i) - 1].first) : clicks[i].first;
            step = std::max(step, arrived - free);
        }
        qInfo("the last of the eleven reached the site %lld ms after its click, each at most "
              "%lld ms after its click or the one before it",
              latest, step);
        QVERIFY2(step < 1000, qPrintable(QString::number(step)));
        // The pane shows the page of the last request once the site has answered it.
        auto* view = W("WebBrowser1")->findChild<QWebEngineView*>();
        QVERIFY(view);
        const QString last = clicks.back().second.mid(4); // less "GET "
        QTRY_VERIFY_WITH_TIMEOUT(!view->url().isEmpty() && !view->page()->isLoading(), 10000);
        QCOMPARE(view->url().toString(QUrl::RemoveScheme | QUrl::RemoveAuthority), last);
    }

    // Ending the program with requests still under way loses none of them and asks for nothing
    // new: a child runs the program, makes nine quick requests to a site that answers in 3 s and
    // chooses 退出 at once; every request has reached the site when it has ended, and it ends at
    // most a second (and the machine's slack) later than without requests under way.
    void exitWithRequestsPendingLosesNone()
    {
        QString why; // of a run that did not end as it should
        auto run = [this, &why](int requests) -> qint64 {
            server.ClearLog();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kExitChild, server.Address());
            env.insert(kExitRequests, QString::number(requests));
            // Ended by 退出, the child leaves Qt's record of one of its pool threads behind now and
            // then under load, which the suppressions see only with whole stacks, too slow for
            // this child's bound.
            WithoutLeakCheck(env);
            QProcess child;
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath());
            const bool ended = child.waitForFinished(60000);
            const QByteArray out = child.readAllStandardOutput();
            if (!ended || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
                why += QStringLiteral("%1 requests: %2, exit code %3; stderr: %4\n")
                           .arg(requests)
                           .arg(ended ? "ended" : "did not end in 60 s")
                           .arg(child.exitCode())
                           .arg(QString::fromLocal8Bit(child.readAllStandardError().right(3000)));
                return -1;
            }
            QElapsedTimer now;
            now.start();
            for (const QByteArray& line : out.split('\n'))
                if (line.startsWith("exit-at "))
                    return now.msecsSinceReference() - line.mid(8).toLongLong();
            why += QStringLiteral("%1 requests: no exit-at line\n").arg(requests);
            return -1;
        };
        SetMode("slow");
        const qint64 pending = run(9);
        QCOMPARE(Requests().count(kStart), 1);
        // the start page and the nine, as the site records them after they arrived
        QTRY_COMPARE_WITH_TIMEOUT(Requests().size(), 10, 5000);
        SetMode({});
        const qint64 without = run(0);
        QVERIFY2(pending >= 0 && without >= 0, qPrintable(why));
        qInfo("the child ended %lld ms after 退出 with requests under way, %lld ms without",
              pending, without);
        QVERIFY2(pending - without < 2000, qPrintable(QString::number(pending - without)));
        SetMode({});
    }

    // A page that works for 5 s in its first load, with no other page asked for, is requested
    // once and shows, on a machine whose cores are all busy.
    void busyPageIsNotAHungOne()
    {
        std::vector<std::unique_ptr<QProcess>> busy;
        for (int i = 0; i < QThread::idealThreadCount(); ++i) {
            busy.push_back(std::make_unique<QProcess>());
            busy.back()->start("sh", {"-c", "while :; do :; done"});
        }
        SetMode("busy5");
        Click("Rb3Y");
        QTRY_VERIFY_WITH_TIMEOUT(Requests().contains("GET /report/busy-done 0"), 60000);
        for (auto& process : busy) {
            process->kill();
            process->waitForFinished();
        }
        QCOMPARE(Requests().count(kAnswerY), 1);
    }

    // The shown page's renderer ended from outside: the pane says so (and one line on stderr),
    // nothing is requested again, and the next request shows its page.
    void endedRendererIsSaidAndTheNextPageShows()
    {
        QWebEngineView* view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = W("WebBrowser1")->findChild<QWebEngineView*>()), 20000);
        SetMode("ping");
        Click("Rb3Y");
        QTRY_VERIFY_WITH_TIMEOUT(Requests().contains("GET /report/loaded?T=G&A=Y 0"), 20000);
        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
                if (type == QtWarningMsg)
                    warnings << m;
            });
        QVERIFY(::kill(pid_t(view->page()->renderProcessPid()), SIGKILL) == 0);
        QLabel* notice = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (notice = W("WebBrowser1")->findChild<QLabel*>()) && notice->isVisible(), 10000);
        qInstallMessageHandler(previous);
        QCOMPARE(notice->text(), kRendererEnded);
        QCOMPARE(warnings.filter("网页进程").size(), 1);
        Click("Rb10N");
        QTRY_VERIFY_WITH_TIMEOUT(Requests().contains("GET /report/loaded?T=G&A=X 0"), 20000);
        QVERIFY(!notice->isVisible());
        QCOMPARE(Requests().count(kAnswerY), 1);
    }

    // Where no renderer can start at all (an address-space limit, which the engine's helpers
    // inherit), the pane says so and one line goes to stderr; the questionnaire goes on (a child
    // process under the limit, which chooses 退出 once it sees the notice).
    void rendererThatCannotStartIsSaid()
    {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        QSKIP("the sanitizer's shadow memory needs an unlimited address space");
#endif
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kLimitedChild, server.Address());
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath());
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QStringList errors = QString::fromUtf8(child.readAllStandardError())
                                       .split('\n', Qt::SkipEmptyParts)
                                       .filter("网页进程");
        QCOMPARE(child.exitCode(), 0);
        QVERIFY2(out.contains("notice " + kRendererEnded), qPrintable(out));
        QCOMPARE(errors.size(), 1);
    }

    // A page on the web reaches nothing on this machine: its fetch and its WebSocket to a local
    // port are refused. A companion that is itself on this machine keeps its own.
    void localAddressesAreRefusedToTheWeb_data()
    {
        QTest::addColumn<bool>("onTheWeb");
        QTest::newRow("companion on the web") << true;
        QTest::newRow("companion on this machine") << false;
    }
    void localAddressesAreRefusedToTheWeb()
    {
        QFETCH(bool, onTheWeb);
        RecordServer& site = onTheWeb ? web : server;
        site.ClearLog();
        site.SetMode("local");
        if (onTheWeb)
            SetCompanionBaseAddressForTesting("http://companion.example.com");
        Click("Rb3Y");
        QTRY_VERIFY_WITH_TIMEOUT(site.Requests().contains(onTheWeb ? "GET /report/fetch-refused 0"
                                                                   : "GET /report/fetch-reached 0"),
                                 20000);
        if (onTheWeb) {
            QTRY_VERIFY_WITH_TIMEOUT(site.Requests().contains("GET /report/socket-refused 0"),
                                     20000);
            QVERIFY(!site.Requests().contains("GET /local/fetch 0"));
            QVERIFY(!site.Requests().contains("GET /local/socket 0"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(site.Requests().contains("GET /local/socket 0"), 20000);
        }
        site.SetMode({});
    }

    // The pane's context menu holds only what works in a pane that opens no window and saves
    // nothing; on a link, copying its address.
    void contextMenuHoldsOnlyWhatWorks()
    {
        SetMode("link");
        Click("Rb3Y");
        QWebEngineView* view = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((view = W("WebBrowser1")->findChild<QWebEngineView*>()), 20000);
        QVERIFY(!PageTextHolding(view, "companion link").isEmpty());
        // The text is there before the link can be hit; until then a press gets the page's menu.
        QList<QAction*> working;
        for (QWebEnginePage::WebAction a :
             {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::Reload,
              QWebEnginePage::Undo, QWebEnginePage::Redo, QWebEnginePage::Cut, QWebEnginePage::Copy,
              QWebEnginePage::Paste, QWebEnginePage::SelectAll,
              QWebEnginePage::CopyLinkToClipboard})
            working << view->page()->action(a);
        bool onTheLink = false;
        QStringList others;
        const QDeadlineTimer deadline(20000);
        while (!onTheLink && !deadline.hasExpired()) {
            QMenu* menu = ContextMenu(view, QPoint(40, 40));
            if (!menu)
                continue;
            onTheLink = menu->actions().contains(working.back());
            for (QAction* action : menu->actions())
                if (!action->isSeparator() && !working.contains(action))
                    others << action->text();
            Dismiss(menu);
        }
        QVERIFY(onTheLink);
        QVERIFY2(others.isEmpty(), qPrintable(others.join(u", ")));
    }

    void webPaneTakesTheFocusByTheKeyboard()
    {
        QWidget* pane = W("WebBrowser1");
        QTRY_VERIFY_WITH_TIMEOUT(pane->focusProxy() != nullptr, 10000); // the view is up
        W("Edit1")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(W("Edit1"), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(pane->isAncestorOf(QApplication::focusWidget()));
    }

    void questionnaireWorksWithServerGone()
    {
        server.Stop();
        Click("Rb3Y");
        Click("Rb10N");
        BoxWatcher watcher;
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        QCOMPARE(watcher.Boxes()[0].text, QString("经计算，你的女朋友价值：1200元。"));
        QVERIFY(Form1->Find<TRadioButton>("Rb10N")->Checked());
    }
};

// A child of the tests: the program as it starts, its pages on the site that `site` (a variable)
// names; `ready` is asked every 10 ms once the window runs, until it answers true, then 退出.
int RunChild(char** argv, const char* site, std::function<bool()> ready)
{
    SetCompanionBaseAddressForTesting(qEnvironmentVariable(site).toStdString());
    char* name[] = {argv[0], nullptr};
    int count = 1;
    vexilda::Startup startup(count, name);
    startup.CreateMainForm();
    auto* poll = new QTimer(Form1->Widget());
    QObject::connect(poll, &QTimer::timeout, [poll, ready = std::move(ready)] {
        if (!ready())
            return;
        poll->stop();
        Form1->N2->Click();
    });
    poll->start(10);
    return startup.Run();
}

// The child of exitWithRequestsPendingLosesNone: once its view is up, kExitRequests requests.
int RunExitChild(char** argv)
{
    return RunChild(argv, kExitChild, [] {
        if (!W("WebBrowser1")->focusProxy())
            return false;
        const int requests = qEnvironmentVariableIntValue(kExitRequests);
        for (int i = 0; i < requests; ++i)
            NavigateCompanion(*Form1->WebBrowser1,
                              i % 2 ? CompanionPageKind::AnswerX : CompanionPageKind::AnswerY);
        QElapsedTimer now;
        now.start();
        std::printf("exit-at %lld\n", now.msecsSinceReference());
        std::fflush(stdout);
        return true;
    });
}

// The child of rendererThatCannotStartIsSaid: under an address-space limit that no renderer
// starts within (the engine reserves more); once the pane shows its notice, it prints it.
int RunLimitedChild(char** argv)
{
    constexpr rlim_t kLimit = 4ULL << 30;
    const rlimit limit{kLimit, kLimit};
    if (setrlimit(RLIMIT_AS, &limit) != 0)
        return 2;
    return RunChild(argv, kLimitedChild, [] {
        auto* notice = W("WebBrowser1")->findChild<QLabel*>();
        if (!notice || !notice->isVisible())
            return false;
        std::printf("notice %s\n", notice->text().toUtf8().constData());
        std::fflush(stdout);
        return true;
    });
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(kExitChild))
        return RunExitChild(argv);
    if (qEnvironmentVariableIsSet(kLimitedChild))
        return RunLimitedChild(argv);
    return RunGuiTests(argc, argv, {new WebPaneTest});
}

#include "WebPaneTest.moc"
