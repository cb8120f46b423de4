// The web engine behind the pane, a module of its own (the seam is WebEngineModule.h): the
// program loads it, and with it Qt WebEngine, only after its window's first frame.
#include "platform/web/WebEngineModule.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QLabel>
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

#include <algorithm>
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

// Whether a host is on this machine or its network: loopback, private, link-local or unique-local,
// by address or by the name localhost.
bool LocalHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
        host.endsWith(QLatin1String(".localhost"), Qt::CaseInsensitive))
        return true;
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    if (address.isLoopback() || address.isLinkLocal() || address.isUniqueLocalUnicast())
        return true;
    bool v4 = false;
    const quint32 ip = address.toIPv4Address(&v4);
    return v4 && (address.isInSubnet(QHostAddress(QStringLiteral("10.0.0.0")), 8) ||
                  address.isInSubnet(QHostAddress(QStringLiteral("172.16.0.0")), 12) ||
                  address.isInSubnet(QHostAddress(QStringLiteral("192.168.0.0")), 16) ||
                  address.isInSubnet(QHostAddress(QStringLiteral("100.64.0.0")), 10) || ip == 0);
}

// Sees every request of the pane before it is sent: the engine fetches no icon of its own, and a
// page on the web reaches nothing on this machine or its network (the rule browsers call Private
// Network Access); a page that is itself on such an address keeps its own.
class RequestWatch : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeFavicon)
            return info.block(true);
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            return;
        if (LocalHost(info.requestUrl().host()) && !LocalHost(info.firstPartyUrl().host()))
            info.block(true);
    }
};

// Tells when its page's request for the page itself is about to go out.
class PageRequestWatch : public QWebEngineUrlRequestInterceptor {
public:
    PageRequestWatch(QObject* parent, std::function<void()> leaving)
        : QWebEngineUrlRequestInterceptor(parent), leaving_(std::move(leaving))
    {
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            leaving_();
    }

private:
    std::function<void()> leaving_;
};

// The pane's pages, each in a profile of its own, which must outlive it: the pages go first.
class PageSet : public QObject {
public:
    using QObject::QObject;
    ~PageSet() override { qDeleteAll(findChildren<QWebEnginePage*>()); }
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

// The engine behind the pane: its view, made at once inside the host. Every request is loaded in
// a page of its own, which the view shows as its load starts; a load starts once the request
// before it has gone out and kSpacingMs have passed since, so that requests reach the site in
// the order made. The page a request replaces keeps loading, unseen, until its load has ended (its
// request has reached the site and been answered), for at most kRetiredMs. Nothing is ever loaded
// but what was asked for: no retry, no reload. A page's renderer is ended only when it grows past
// its bound; when the shown page's renderer ends, the pane says so until the next request. At the
// program's end, the requests waiting go out, and the loads under way are given up to kFlushMs to
// end.
class WebEngine : public IWebBrowser2 {
public:
    explicit WebEngine(QWidget* host) : host_(host)
    {
        leaving_.setSingleShot(true);
        leaving_.setInterval(kLeavingMs);
        QObject::connect(&leaving_, &QTimer::timeout, host_, [this] { Left(starting_); });
        spacing_.setSingleShot(true);
        spacing_.setInterval(kSpacingMs);
        QObject::connect(&spacing_, &QTimer::timeout, host_, [this] { StartNext(); });
        memoryCheck_.setInterval(kMemoryCheckMs);
        QObject::connect(&memoryCheck_, &QTimer::timeout, host_, [this] { CheckMemory(); });
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, host_, [this] { Flush(); });
        MakeView();
    }

    // The pane's control has checked the address already.
    HRESULT Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        auto* page = NewPage();
        page->setProperty(kLoading, true);
        page->setProperty(kAddress, QUrl(QString::fromUtf16(url), QUrl::StrictMode));
        waiting_.emplace_back(page);
        StartNext();
        return S_OK;
    }

private:
    void MakeView()
    {
        // The host deletes its children in this order: the view, the pages, then the profile,
        // which must outlive them.
        view_ = new GuardedView(host_);
        pages_ = new PageSet(host_);
        notice_ = new QLabel(host_);
        notice_->setAlignment(Qt::AlignCenter);
        notice_->setWordWrap(true);
        notice_->hide();
        auto* layout = new QVBoxLayout(host_);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view_);
        layout->addWidget(notice_);
        host_->setFocusProxy(view_);
        Show(NewPage());
        memoryCheck_.start();
    }

    // Loads the next page waiting, unless a load has yet to see its request go out or the last
    // went out less than kSpacingMs ago.
    void StartNext()
    {
        if (starting_ || spacing_.isActive())
            return;
        while (!starting_ && !waiting_.empty()) {
            starting_ = waiting_.front();
            waiting_.pop_front();
        }
        if (!starting_)
            return;
        leaving_.start();
        Show(starting_);
        starting_->load(starting_->property(kAddress).toUrl());
    }

    // The request of `page` is on its way (or has been given long enough to be): the next may go.
    void Left(QWebEnginePage* page)
    {
        if (!page || page != starting_)
            return;
        starting_ = nullptr;
        leaving_.stop();
        if (flushing_) {
            lastOut_ = QDeadlineTimer(kSpacingMs);
            StartNext(); // the time is short: order gives way to going at all
        } else {
            spacing_.start();
        }
    }

    // Left, once the engine's call that tells it has returned.
    void LeftSoon(QPointer<GuardedPage> page)
    {
        auto left = [this, page] { Left(page); };
        QMetaObject::invokeMethod(host_, left, Qt::QueuedConnection);
    }

    GuardedPage* NewPage()
    {
        // A profile of its own, off the record (nothing on disk), so that the page's requests
        // have connections of their own: a site slow to answer earlier pages keeps none of
        // them waiting for a free connection.
        auto* profile = new QWebEngineProfile(pages_);
        profile->setHttpCacheType(QWebEngineProfile::NoCache); // every request goes out
        profile->setUrlRequestInterceptor(new RequestWatch(profile));
        QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                         [](QWebEngineDownloadRequest* download) { download->cancel(); });
        auto* page = new GuardedPage(profile, profile);
        QPointer<GuardedPage> self(page);
        page->setUrlRequestInterceptor(
            new PageRequestWatch(page, [this, self] { LeftSoon(self); }));
        QWebEngineSettings* s = page->settings();
        s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
        QPointer<GuardedPage> guarded(page);
        QObject::connect(page, &QWebEnginePage::loadingChanged, page,
                         [this, guarded](const QWebEngineLoadingInfo& info) {
                             if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                                 LoadEnded(guarded);
                         });
        QObject::connect(page, &QWebEnginePage::renderProcessTerminated, page,
                         [this, guarded](QWebEnginePage::RenderProcessTerminationStatus status,
                                         int code) { RendererEnded(guarded, status, code); });
        return page;
    }

    // The view shows `page` from now on; the page it showed goes on loading, unseen.
    void Show(GuardedPage* page)
    {
        GuardedPage* previous = shown_;
        shown_ = page;
        view_->setPage(page);
        notice_->hide();
        view_->show();
        if (previous)
            Retire(previous);
    }

    void Retire(GuardedPage* page)
    {
        page->setProperty(kRetired, true);
        if (!page->property(kLoading).toBool())
            return Discard(page);
        QTimer::singleShot(kRetiredMs, page, [page] { Discard(page); });
    }

    // Only a page the view no longer shows goes as its load ends.
    void LoadEnded(GuardedPage* page)
    {
        if (!page)
            return;
        LeftSoon(page); // ended before its request was seen going out (refused, say)
        page->setProperty(kLoading, false);
        if (page->property(kRetired).toBool())
            Discard(page);
    }

    // The page, then its profile.
    static void Discard(GuardedPage* page)
    {
        QWebEngineProfile* profile = page->profile();
        QObject::connect(page, &QObject::destroyed, profile, &QObject::deleteLater);
        page->deleteLater();
    }

    // The shown page's renderer ended: crashed, killed, or never started. The pane says so, the
    // questionnaire goes on, and the next request shows its page in a new one.
    void RendererEnded(GuardedPage* page, QWebEnginePage::RenderProcessTerminationStatus status,
                       int code)
    {
        if (!page || page != shown_ || status == QWebEnginePage::NormalTerminationStatus ||
            notice_->isVisibleTo(host_))
            return;
        qWarning("伴侣页面的网页进程已结束（状态 %d，代码 %d）。", int(status), code);
        notice_->setText(QStringLiteral("伴侣页面的网页进程已结束，页面不能显示。"));
        view_->hide();
        notice_->show();
    }

    // A renderer past its bound is ended, so that a page cannot take the machine's memory.
    void CheckMemory()
    {
        for (QWebEnginePage* page : pages_->findChildren<QWebEnginePage*>()) {
            const qint64 pid = page->renderProcessPid();
            if (pid > 0 && ResidentBytes(pid) > kRendererBytes)
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }

    // At the program's end: the requests still waiting go out, however long a busy machine takes
    // over them (each is let go after kLeavingMs at most), the last given kSpacingMs on its way;
    // the loads under way, whose requests the site may not have yet, are given up to kFlushMs to
    // end. Nothing new is asked for.
    void Flush()
    {
        QDeadlineTimer deadline(kFlushMs);
        flushing_ = true;
        spacing_.stop();
        QTimer wake;
        wake.start(10);
        auto loading = [this] {
            const QList<QWebEnginePage*> pages = pages_->findChildren<QWebEnginePage*>();
            return std::any_of(pages.begin(), pages.end(),
                               [](QWebEnginePage* p) { return p->property(kLoading).toBool(); });
        };
        auto going = [this] {
            return starting_ || std::any_of(waiting_.begin(), waiting_.end(),
                                            [](const auto& page) { return !page.isNull(); });
        };
        while (going() || (loading() && !(deadline.hasExpired() && lastOut_.hasExpired()))) {
            if (!starting_)
                StartNext();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                            QEventLoop::ExcludeUserInputEvents);
        }
    }

    static constexpr const char* kLoading = "vexildaLoading";
    static constexpr const char* kAddress = "vexildaAddress";
    static constexpr const char* kRetired = "vexildaRetired";
    static constexpr int kLeavingMs = 1000; // a request not seen going out by then is let go
    // Between one request going out and the next: the engine tells when a request is about to go
    // out, not when it has, and requests of their own profiles race each other on the way to the
    // site. Clicks further apart than this are not held back at all.
    static constexpr int kSpacingMs = 40; // with the interceptor's 10 ms, within 50 ms of a click
    static constexpr int kRetiredMs = 10000;
    static constexpr int kFlushMs = 900; // with the end that follows, within a second
    static constexpr int kMemoryCheckMs = 250;
    static constexpr qint64 kRendererBytes = 768LL << 20;

    QWidget* host_;
    GuardedView* view_ = nullptr;
    PageSet* pages_ = nullptr;
    QLabel* notice_ = nullptr;
    GuardedPage* shown_ = nullptr;
    std::deque<QPointer<GuardedPage>> waiting_; // to be loaded, in the order asked
    QPointer<GuardedPage> starting_;            // loaded, its request not yet seen going out
    QTimer leaving_;
    QTimer spacing_;
    bool flushing_ = false;  // the program is ending: loads start without spacing
    QDeadlineTimer lastOut_; // while ending: until the last request seen going out is on its way
    QTimer memoryCheck_;
};

IWebBrowser2* MakeWebEngine(QWidget* host) { return new WebEngine(host); }
