// The web engine behind the pane, a module of its own: the program loads it, and with it Qt
// WebEngine, only after its window's first paint.
#include "WebBrowser.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <deque>
#include <functional>

namespace {

// A page that opens no windows, shows no script dialogs and goes nowhere but http and https.
class GuardedPage : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptAlert(const QUrl&, const QString&) override {}
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override
    {
        return false;
    }
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override
    {
        return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") ||
               url.toString() == QLatin1String("about:blank");
    }
};

class GuardedView : public QWebEngineView {
public:
    using QWebEngineView::QWebEngineView;

protected:
    QWebEngineView* createWindow(QWebEnginePage::WebWindowType) override { return nullptr; }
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

} // namespace

// The engine behind the pane: its view, made at once inside the host. Requests are loaded in the
// order made. A load replaces the one before it only once that one has ended, or has been on its
// way for a while: cancelled earlier, a request may never reach the site.
class WebEngine : public IWebBrowser2 {
public:
    explicit WebEngine(QWidget* host) : host_(host)
    {
        onItsWay_.setSingleShot(true);
        onItsWay_.setInterval(kOnItsWayMs);
        QObject::connect(&onItsWay_, &QTimer::timeout, host_, [this] { LoadEnded(); });
        MakeView();
    }

    // The pane's control has checked the address already.
    HRESULT Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        queue_.emplace_back(QString::fromUtf16(url), QUrl::StrictMode);
        LoadNext();
        return S_OK;
    }

private:
    void MakeView()
    {
        // The engine's own texts (its menus) in the program's language.
        auto* texts = new QTranslator(host_);
        if (texts->load(QStringLiteral("qtwebengine_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(texts);
        // The host deletes its children in this order: the view with its page, then the profile,
        // which must outlive the page.
        auto* view = new GuardedView(host_);
        auto* profile = new QWebEngineProfile(host_);          // off the record: nothing on disk
        profile->setHttpCacheType(QWebEngineProfile::NoCache); // every request goes out
        profile->setUrlRequestInterceptor(new RequestWatch(profile, [this] {
            if (loading_ && !onItsWay_.isActive())
                onItsWay_.start();
        }));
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
                                 info.url() == current_)
                                 LoadEnded();
                         });
        host_->layout()->addWidget(view);
        host_->setFocusProxy(view);
        view_ = view;
        LoadNext();
    }

    void LoadNext()
    {
        if (loading_ || queue_.empty() || !view_)
            return;
        loading_ = true;
        current_ = queue_.front();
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

    static constexpr int kOnItsWayMs = 500;

    QWidget* host_;
    QPointer<QWebEngineView> view_;
    std::deque<QUrl> queue_;
    QUrl current_;
    QTimer onItsWay_;
    bool loading_ = false;
};

extern "C" Q_DECL_EXPORT IWebBrowser2* VexildaCreateWebEngine(QWidget* host)
{
    return new WebEngine(host);
}
