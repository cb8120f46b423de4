#include "WebBrowser.h"

#include "ComObj.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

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

// The engine's module: where it is installed beside the program, else where it was built.
QString EngineModulePath()
{
    const QString installed =
        QCoreApplication::applicationDirPath() +
        QStringLiteral("/" VEXILDA_WEB_MODULE_FROM_BINDIR "/" VEXILDA_WEB_MODULE);
    if (QFileInfo::exists(installed))
        return installed;
    return QStringLiteral(VEXILDA_WEB_MODULE_BUILT "/" VEXILDA_WEB_MODULE);
}

// Whether the engine can be brought up: its module, its helper process, its resources and its
// locales.
bool EngineInstalled()
{
    if (!QFileInfo(EngineModulePath()).isReadable())
        return false;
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

bool IsWebAddress(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

// The pane's side of the engine. Requests are taken at once; the engine's module, and with it the
// view, is brought in after the window has been shown and painted once, so that the
// questionnaire shows at once. Requests made until then go to it in the order made.
class TWebBrowser::Engine : public IWebBrowser2 {
public:
    explicit Engine(QWidget* host) : host_(host) {}

    HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* post,
                     VARIANT* headers) override
    {
        if (!url || !IsWebAddress(QUrl(QString::fromUtf16(url), QUrl::StrictMode)))
            return E_INVALIDARG;
        if (engine_)
            return engine_->Navigate(url, flags, target, post, headers);
        pending_.emplace_back(url);
        if (!scheduled_) {
            scheduled_ = true;
            QTimer::singleShot(0, host_, [this] { WhenShown(); });
        }
        return S_OK;
    }

private:
    void WhenShown()
    {
        if (!host_->window()->isVisible()) {
            QTimer::singleShot(20, host_, [this] { WhenShown(); });
            return;
        }
        QTimer::singleShot(0, host_, [this] { BringUp(); });
    }

    void BringUp()
    {
        using Create = IWebBrowser2* (*)(QWidget*);
        QLibrary module(EngineModulePath());
        auto create = reinterpret_cast<Create>(module.resolve("VexildaCreateWebEngine"));
        if (!create) {
            qWarning("the web engine's module cannot be loaded: %s",
                     qPrintable(module.errorString()));
            return;
        }
        engine_.reset(create(host_));
        for (const std::u16string& url : pending_) {
            VARIANT flags = EmptyParam(), target = EmptyParam(), post = EmptyParam(),
                    headers = EmptyParam();
            engine_->Navigate(url.c_str(), &flags, &target, &post, &headers);
        }
        pending_.clear();
    }

    QWidget* host_;
    std::unique_ptr<IWebBrowser2> engine_;
    std::vector<std::u16string> pending_;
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
