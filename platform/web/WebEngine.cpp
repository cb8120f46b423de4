// The web engine behind the pane, a module of its own (the seam is WebEngineModule.h): the
// program loads it, and with it Qt WebEngine, only after its window's first frame.
#include "platform/web/WebEngineModule.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QWebEnginePermission>
#endif
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <csignal>
#include <deque>
#include <functional>

namespace {

// A page that opens no windows, shows no script dialogs, goes nowhere but http and https, keeps
// its console to itself and is granted nothing it asks for.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        connect(this, &QWebEnginePage::permissionRequested, this,
                [](QWebEnginePermission permission) { permission.deny(); });
#else
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
#endif
        connect(this, &QWebEnginePage::fullScreenRequested, this,
                [](QWebEngineFullScreenRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
                [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
        connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
                [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override
    {
        return false;
    }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override
    {
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
               url.toString() == QLatin1String("about:blank");
    }
};

// The actions the pane's context menu keeps: those that work in a pane that opens no window and
// saves nothing.
constexpr QWebEnginePage::WebAction kMenuActions[] = {
    QWebEnginePage::Back,      QWebEnginePage::Forward,
    QWebEnginePage::Reload,    QWebEnginePage::Undo,
    QWebEnginePage::Redo,      QWebEnginePage::Cut,
    QWebEnginePage::Copy,      QWebEnginePage::Paste,
    QWebEnginePage::SelectAll, QWebEnginePage::CopyLinkToClipboard,
};

class GuardedView : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

    // The standard menu of the spot clicked, less what opens a window or saves.
    QMenu* ContextMenu()
    {
        QMenu* menu = createStandardContextMenu();
        QList<QAction*> keep;
        for (QWebEnginePage::WebAction a : kMenuActions)
            keep << page()->action(a);
        bool separatorDue = false;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) {
                separatorDue = true;
                menu->removeAction(action);
            } else if (!keep.contains(action)) {
                menu->removeAction(action);
            } else if (separatorDue) {
                separatorDue = false;
                if (!menu->isEmpty())
                    menu->insertSeparator(action);
            }
        }
        return menu;
    }

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return nullptr; }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu* menu = ContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose, true);
        if (menu->isEmpty())
            delete menu;
        else
            menu->popup(event->globalPos());
    }
};

// Sees every request of the pane before it is sent: the engine fetches no icon of its own, and
// the pane learns when the page it asked for is about to go out.
class RequestWatch : public QWebEngineUrlRequestInterceptor {
public:
    RequestWatch(QObject* parent, std::function<void()> pageRequested)
        : QWebEngineUrlRequestInterceptor(parent), pageRequested_(std::move(pageRequested))
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeFavicon)
            info.block(true);
        else if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            pageRequested_();
    }

private:
    std::function<void()> pageRequested_;
};

// The resident memory of a process in bytes, or 0.
qint64 ResidentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

} // namespace

// The engine behind the pane: its view, made at once inside the host. Requests are loaded in the
// order made. A load replaces the one before it only once that one has ended, or has been on its
// way for a while: cancelled earlier, a request may never reach the site. A page's renderer that
// stops answering, or grows past its bound, is ended; the page asked for then loads in a new one.
class WebEngine : public IWebBrowser2 {
public:
    explicit WebEngine(QWidget* host) : host_(host)
    {
        onItsWay_.setSingleShot(true);
        onItsWay_.setInterval(kOnItsWayMs);
        QObject::connect(&onItsWay_, &QTimer::timeout, host_, [this] { LoadEnded(); });
        heartbeat_.setInterval(kHeartbeatMs);
        QObject::connect(&heartbeat_, &QTimer::timeout, host_, [this] { CheckRenderer(); });
        answerDue_.setSingleShot(true);
        QObject::connect(&answerDue_, &QTimer::timeout, host_, [this] { NoAnswer(); });
        MakeView();
    }

    // The pane's control has checked the address already.
    HRESULT Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        queue_.push_back({QUrl(QString::fromUtf16(url), QUrl::StrictMode), false});
        Probe(kAnswerMs); // a page that keeps its renderer busy must not hold this one back
        LoadNext();
        return S_OK;
    }

private:
    void MakeView()
    {
        // The host deletes its children in this order: the view with its page, then the profile,
        // which must outlive the page.
        auto* view = new GuardedView(host_);
        auto* profile = new QWebEngineProfile(host_);          // off the record: nothing on disk
        profile->setHttpCacheType(QWebEngineProfile::NoCache); // every request goes out
        profile->setUrlRequestInterceptor(new RequestWatch(profile, [this] {
            if (loading_ && !onItsWay_.isActive())
                onItsWay_.start();
        }));
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, host_,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });
        auto* page = new GuardedPage(profile, view);
        QWebEngineSettings* s = page->settings();
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        view->setPage(page);
        QObject::connect(page, &QWebEnginePage::loadingChanged, host_,
                         [this](const QWebEngineLoadingInfo& info) {
                             if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus &&
                                 info.url() == current_) {
                                 shown_ = true;
                                 LoadEnded();
                             }
                         });
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, host_,
                         [this] { RendererEnded(); });
        QObject::connect(page, &QWebEnginePage::renderProcessPidChanged, host_,
                         [this] { ForgetProbe(); }); // a question to the last renderer is moot
        auto* layout = new QVBoxLayout(host_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        host_->setFocusProxy(view);
        view_ = view;
        heartbeat_.start();
        LoadNext();
    }

    void LoadNext()
    {
        if (loading_ || queue_.empty() || !view_)
            return;
        loading_ = true;
        shown_ = false;
        current_ = queue_.front().url;
        retried_ = queue_.front().again;
        queue_.pop_front();
        view_->load(current_);
    }

    // The load asked for has ended, or its request has been out long enough: the next request
    // may replace it.
    void LoadEnded()
    {
        if (!loading_)
            return;
        loading_ = false;
        onItsWay_.stop();
        QTimer::singleShot(0, host_, [this] { LoadNext(); });
    }

    // Asks the page's renderer for a sign of life within `deadline`, or sooner if a question is
    // out already; a renderer that gives none is ended.
    void Probe(int deadline)
    {
        const qint64 pid = view_ ? view_->page()->renderProcessPid() : 0;
        if (pid <= 0)
            return;
        if (probeOut_) {
            if (answerDue_.remainingTime() > deadline)
                answerDue_.start(deadline);
            return;
        }
        probeOut_ = true;
        probedPid_ = pid;
        const int asked = ++probes_;
        view_->page()->runJavaScript(QStringLiteral("0"), [this, asked](const QVariant&) {
            if (asked == probes_)
                ForgetProbe();
        });
        answerDue_.start(deadline);
    }

    void ForgetProbe()
    {
        ++probes_;
        probeOut_ = false;
        answerDue_.stop();
    }

    void NoAnswer()
    {
        const qint64 pid = probedPid_;
        ForgetProbe();
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    }

    void CheckRenderer()
    {
        const qint64 pid = view_ ? view_->page()->renderProcessPid() : 0;
        if (pid > 0 && ResidentBytes(pid) > kRendererBytes)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        else
            Probe(Waiting() ? kAnswerMs : kHungMs);
    }

    // Whether a page asked for waits for the renderer: queued, or loading for the first time.
    // A page loading again after its renderer was ended is given the longer time.
    bool Waiting() const { return !queue_.empty() || (!shown_ && !retried_); }

    // A renderer gone before the page asked for had shown: that page loads again in a new one,
    // before any later request; a page that ends its renderer again is given up.
    void RendererEnded()
    {
        ForgetProbe();
        if (!shown_ && !retried_) {
            queue_.push_front({current_, true});
            retried_ = true;
        }
        // The next load goes on whether this one had ended or not.
        loading_ = false;
        onItsWay_.stop();
        QTimer::singleShot(0, host_, [this] { LoadNext(); });
    }

    static constexpr int kOnItsWayMs = 500;
    static constexpr int kHeartbeatMs = 250;
    static constexpr int kAnswerMs = 1000; // while a page asked for waits
    static constexpr int kHungMs = 5000;   // while none does
    static constexpr qint64 kRendererBytes = 768LL << 20;

    QWidget* host_;
    QPointer<QWebEngineView> view_;
    struct Request {
        QUrl url;
        bool again; // after its renderer ended
    };
    std::deque<Request> queue_;
    QUrl current_;
    QTimer onItsWay_;
    QTimer heartbeat_;
    QTimer answerDue_;
    qint64 probedPid_ = 0;
    int probes_ = 0;
    bool probeOut_ = false;
    bool loading_ = false; // the load asked for has not ended, nor been on its way long enough
    bool shown_ = true;    // the load asked for has ended, with its page or an error page
    bool retried_ = false;
};

IWebBrowser2* MakeWebEngine(QWidget* host) { return new WebEngine(host); }
