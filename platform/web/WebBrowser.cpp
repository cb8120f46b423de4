#include "WebBrowser.h"

#include "ComObj.h"

#include <QCoreApplication>
#include <QFileInfo>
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

// The engine's process set-up, before the application object exists:
// - it draws with Qt Quick's software renderer, as the rest of the window is drawn, so that its
//   view needs no OpenGL surface of the window (which Qt would otherwise make anew for it) and the
//   process no OpenGL at all (on X, bringing it up before the first paint costs more than the
//   rest of the engine's start);
// - it speaks the program's language, simplified Chinese;
// - it exposes its page to assistive technology when one is active;
// - its sandbox, which refuses to run as root, stays on everywhere else.
const bool engineSetUp = [] {
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    if (!std::getenv("QT_QUICK_BACKEND")) {
        setenv("QT_QUICK_BACKEND", "software", 1);
        setenv("QT_XCB_GL_INTEGRATION", "none", 0);
    }
    setenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1", 0);
    const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const std::string flags = std::string(given ? given : "") + (given ? " " : "") + "--lang=zh-CN";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// A part of the engine's installation: a file or folder `name`, found where its variable says
// (which names the part itself, or the folder that holds it), else in Qt's own folder for it or
// beside the program.
struct EnginePart {
    const char* variable;
    bool variableNamesPart;
    QLibraryInfo::LibraryPath folder;
    const char* within; // below Qt's folder
    const char* name;
    bool executable;
};

bool Installed(const EnginePart& part)
{
    const QString name = QString::fromLatin1(part.name);
    QStringList candidates;
    if (qEnvironmentVariableIsSet(part.variable)) {
        const QString named = qEnvironmentVariable(part.variable);
        candidates << (part.variableNamesPart ? named : named + "/" + name);
    } else {
        candidates << QLibraryInfo::path(part.folder) + part.within + "/" + name
                   << QCoreApplication::applicationDirPath() + "/" + name;
    }
    return std::any_of(candidates.begin(), candidates.end(), [&part](const QString& path) {
        const QFileInfo info(path);
        return part.executable ? info.isFile() && info.isExecutable()
                               : info.exists() && info.isReadable();
    });
}

// Whether the engine can be brought up: its helper process, its resources and its locales.
bool EngineInstalled()
{
    static const EnginePart parts[] = {
        {"QTWEBENGINEPROCESS_PATH", true, QLibraryInfo::LibraryExecutablesPath, "",
         "QtWebEngineProcess", true},
        {"QTWEBENGINE_RESOURCES_PATH", false, QLibraryInfo::DataPath, "/resources",
         "qtwebengine_resources.pak", false},
        {"QTWEBENGINE_LOCALES_PATH", true, QLibraryInfo::TranslationsPath, "",
         "qtwebengine_locales", false},
    };
    return std::all_of(std::begin(parts), std::end(parts), Installed);
}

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

bool IsWebAddress(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

// The engine behind the pane. The view is made after the window's first paint, so that the
// questionnaire shows at once. Requests are taken at once and loaded in the order made. A load
// replaces the one before it only once that one has ended, or has been on its way for a while:
// cancelled earlier, a request may never reach the site.
class TWebBrowser::Engine : public IWebBrowser2 {
public:
    explicit Engine(QWidget* host) : host_(host)
    {
        onItsWay_.setSingleShot(true);
        onItsWay_.setInterval(kOnItsWayMs);
        QObject::connect(&onItsWay_, &QTimer::timeout, host_, [this] { LoadEnded(); });
    }

    HRESULT Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        if (!url)
            return E_INVALIDARG;
        const QUrl address(QString::fromUtf16(url), QUrl::StrictMode);
        if (!IsWebAddress(address))
            return E_INVALIDARG;
        queue_.push_back(address);
        if (view_)
            LoadNext();
        else
            ScheduleView();
        return S_OK;
    }

private:
    void ScheduleView()
    {
        if (scheduled_)
            return;
        scheduled_ = true;
        // Wait for the window to be shown and painted once.
        QTimer::singleShot(0, host_, [this] { WhenShown(); });
    }

    void WhenShown()
    {
        if (!host_->window()->isVisible()) {
            QTimer::singleShot(20, host_, [this] { WhenShown(); });
            return;
        }
        QTimer::singleShot(0, host_, [this] { MakeView(); });
    }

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
    bool scheduled_ = false;
};

TControl* TWebBrowser::Create(TWinControl* parent)
{
    if (!EngineInstalled())
        throw EOleSysError("Class not registered", REGDB_E_CLASSNOTREG);
    return new TWebBrowser(parent);
}

TWebBrowser::TWebBrowser(TWinControl* parent)
    : TWinControl(parent, new QWidget(parent->ClientWidget()))
{
    auto* layout = new QVBoxLayout(Widget());
    layout->setContentsMargins(0, 0, 0, 0);
    Widget()->setFocusPolicy(Qt::StrongFocus);
}
TWebBrowser::~TWebBrowser() = default;

void TWebBrowser::LoadControlData(std::span<const std::uint8_t> data)
{
    controlData_.assign(data.begin(), data.end());
}

IWebBrowser2* TWebBrowser::DefaultInterface()
{
    if (interface_)
        return interface_;
    // Bringing the control up: its extent comes from the stored state (hundredths of a
    // millimetre after a 32-bit header), and it starts with no page.
    if (controlData_.size() >= 12 && Align() == alNone) {
        std::int32_t extent[2];
        std::memcpy(extent, controlData_.data() + 4, sizeof extent);
        Widget()->resize(extent[0] * 96 / 2540, extent[1] * 96 / 2540);
    }
    engine_ = std::make_unique<Engine>(Widget());
    interface_ = engine_.get();
    return interface_;
}

void TWebBrowser::SetInterfaceForTesting(IWebBrowser2* browser) { interface_ = browser; }

namespace {

const char* SystemMessage(HRESULT code)
{
    switch (static_cast<std::uint32_t>(code)) {
    case 0x80070057u: return "The parameter is incorrect.\r\n";
    case 0x80004005u: return "Unspecified error\r\n";
    case 0x80070005u: return "Access is denied.\r\n";
    case 0x8007000Eu:
        return "Not enough memory resources are available to complete this operation.\r\n";
    case 0x80004001u: return "Not implemented\r\n";
    default: return nullptr;
    }
}

std::string TrimTrailing(std::string text)
{
    while (!text.empty() && (text.back() == '.' || static_cast<unsigned char>(text.back()) <= 32))
        text.pop_back();
    return text;
}

} // namespace

void OleCheck(HRESULT result, const IWebBrowser2* source)
{
    if (!Failed(result))
        return;
    std::string message = source ? TrimTrailing(source->ErrorDescription()) : std::string();
    if (message.empty())
        if (const char* system = SystemMessage(result))
            message = TrimTrailing(system);
    if (message.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "OLE error %.8x", static_cast<unsigned>(result));
        message = text;
    }
    throw EOleSysError(message, result);
}
