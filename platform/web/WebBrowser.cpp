#include "WebBrowser.h"

#include "ComObj.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The engine's process set-up, before the application object exists: the engine needs shared
// OpenGL contexts, and its sandbox refuses to run as root (everywhere else it stays on).
const bool engineSetUp = [] {
    if (geteuid() == 0)
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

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

} // namespace

// The engine behind the pane. The view is made after the window's first paint, so that the
// questionnaire shows at once; a request made before then is loaded as soon as it exists.
class TWebBrowser::Engine : public IWebBrowser2 {
public:
    explicit Engine(QWidget* host) : host_(host) {}

    HRESULT Navigate(BSTR url, VARIANT*, VARIANT*, VARIANT*, VARIANT*) override
    {
        if (!url)
            return E_INVALIDARG;
        const QUrl address(QString::fromUtf16(url), QUrl::StrictMode);
        if (!address.isValid() || address.isRelative())
            return E_INVALIDARG;
        pending_ = address;
        if (view_)
            view_->load(address);
        else
            ScheduleView();
        return S_OK;
    }

    void ScheduleView()
    {
        if (scheduled_)
            return;
        scheduled_ = true;
        // Wait for the window to be shown and painted once.
        QTimer::singleShot(0, host_, [this] { WhenShown(); });
    }

private:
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
        // The host deletes its children in this order: the view with its page, then the profile,
        // which must outlive the page.
        auto* view = new GuardedView(host_);
        auto* profile = new QWebEngineProfile(host_); // off the record: nothing on disk
        auto* page = new GuardedPage(profile, view);
        QWebEngineSettings* s = page->settings();
        s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
        s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        view->setPage(page);
        host_->layout()->addWidget(view);
        host_->setFocusProxy(view);
        view_ = view;
        if (!pending_.isEmpty())
            view_->load(pending_);
    }

    QWidget* host_;
    QPointer<QWebEngineView> view_;
    QUrl pending_;
    bool scheduled_ = false;
};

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
