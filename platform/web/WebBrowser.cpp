#include "platform/web/WebBrowser.h"

#include "platform/ComObj.h"
#include "platform/web/ShareContext.h"
#include "platform/web/Testing.h"
#include "platform/web/WebEngineModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QLibraryInfo>
#include <QLinearGradient>
#include <QLoggingCategory>
#include <QPainter>
#include <QPluginLoader>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <link.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

bool sandboxOffHere = false; // the program, not the user, turned the engine's sandbox off
QString engineLanguage;      // of the engine's own texts, read as the engine comes
// The program, not the user, turned Wayland's OpenGL buffers off.
bool bufferIntegrationOffHere = false;

bool SoftwareDrawing() { return qgetenv("QT_QUICK_BACKEND") == "software"; }

// Through Qt's lock on the environment, which Qt's own threads read (the test library's watchdog
// among them): a bare setenv() may move the table while another thread walks it.
// Whether it set the variable: false where the user had.
bool SetDefault(const char* name, const char* value)
{
    if (qEnvironmentVariableIsSet(name))
        return false;
    qputenv(name, value);
    return true;
}

} // namespace

void SetUpWebEngineProcess(std::string_view language)
{
    // The sandbox refuses to run as root; everywhere else it stays on.
    if (geteuid() == 0)
        sandboxOffHere = SetDefault("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Qt Quick's software renderer draws the page as the rest of the window is drawn: the view
    // needs no OpenGL surface (for which Qt would make the window anew) and the process no OpenGL
    // at all, which on X is then not brought up (the engine asks the X platform for its OpenGL
    // display otherwise). An engine drawn with OpenGL needs the shared context made with the
    // application.
    SetDefault("QT_QUICK_BACKEND", "software");
    if (SoftwareDrawing()) {
        SetDefault("QT_XCB_GL_INTEGRATION", "none");
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Likewise on Wayland, where Qt WebEngine's probe for the GPU's maker would bring up EGL
        // (with Mesa's software driver, LLVM and a rasterizer thread a core: some 80 MB). Qt's
        // Wayland platform draws the window's decorations without it from 6.8 on.
        bufferIntegrationOffHere = SetDefault("QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none");
        // Without OpenGL the probe turns to Vulkan, and would load every Vulkan driver installed
        // and make a device on one: the Vulkan loader is given none, unless the user chose.
        if (!qEnvironmentVariableIsSet("VK_DRIVER_FILES") &&
            !qEnvironmentVariableIsSet("VK_ICD_FILENAMES") &&
            !qEnvironmentVariableIsSet("VK_LOADER_DRIVERS_SELECT"))
            SetDefault("VK_LOADER_DRIVERS_DISABLE", "*");
#endif
    } else {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    }
    SetDefault("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    // A page's script heap is bounded (a script allocating without end ends its renderer, not the
    // machine's memory), unless the user's flags say otherwise; the engine speaks the program's
    // language.
    engineLanguage = QString::fromUtf8(language.data(), qsizetype(language.size()));
    std::string tag(language); // Chromium names languages as "zh-CN"
    std::replace(tag.begin(), tag.end(), '_', '-');
    const QByteArray flags = "--js-flags=--max-old-space-size=256 " +
                             qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --lang=" + tag.c_str();
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

namespace {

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
        candidates << (part.variableNamesPart ? named : named + u'/' + name);
    } else {
        candidates << QLibraryInfo::path(part.folder) + QLatin1String(part.within) + u'/' + name
                   << QCoreApplication::applicationDirPath() + u'/' + name;
    }
    return std::any_of(candidates.begin(), candidates.end(), [&part](const QString& path) {
        const QFileInfo info(path);
        return part.executable ? info.isFile() && info.isExecutable()
                               : info.exists() && info.isReadable();
    });
}

// Whether the engine's helper process, its resources and its locales are where Qt WebEngine
// looks for them.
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

QString ModulePath()
{
    const std::string_view relative = webmodule::kPathFromProgram;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + u'/' +
                           QString::fromLatin1(relative.data(), qsizetype(relative.size())));
}

// Whether the file is as long as its ELF header says: its section table, which the linker writes
// last, lies inside it. Qt finds a plug-in's metadata in its first pages, so a copy cut short
// passes that and would fail only once loaded.
bool WholeFile(const QString& path)
{
    QFile file(path);
    ElfW(Ehdr) header{};
    if (!file.open(QIODevice::ReadOnly) ||
        file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header))
        return false;
    const auto size = static_cast<std::uint64_t>(file.size());
    const std::uint64_t table = std::uint64_t{header.e_shnum} * header.e_shentsize;
    return header.e_shoff <= size && table <= size - header.e_shoff;
}

// Why the plug-in at the loader's file is not this build's engine, from its metadata alone (the
// file is read, not loaded); empty when it is.
std::string RefusalOf(const QPluginLoader& loader)
{
    const QJsonObject meta = loader.metaData();
    if (meta.isEmpty())
        return "is not a plug-in: " + loader.errorString().toStdString();
    if (!WholeFile(loader.fileName()))
        return "is cut short";
    const auto text = [](std::string_view s) {
        return QString::fromLatin1(s.data(), qsizetype(s.size()));
    };
    if (meta.value(QLatin1String("IID")).toString() != text(webmodule::kInterfaceId))
        return "is not the web engine's plug-in";
    // Qt records the major and minor version a plug-in was built against.
    if ((meta.value(QLatin1String("version")).toInt() & 0xFFFF00) != (QT_VERSION & 0xFFFF00))
        return "is built for another Qt";
    if (meta.value(QLatin1String("MetaData"))
            .toObject()
            .value(QLatin1String("buildKey"))
            .toString() != text(webmodule::kBuildKey))
        return "is of another build";
    return {};
}

bool IsWebAddress(const QUrl& url)
{
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

// What the engine says on a healthy start and means nothing to the user: that a software-drawn
// engine has no OpenGL, that Wayland's OpenGL buffers are off where the program turned them off,
// and that the sandbox is off where the program turned it off (as root).
// Qt WebEngine 6.8 also probes the graphics for the GPU's maker as it starts, through OpenGL and
// Vulkan, which a software-drawn engine does not use and this process does not bring up; what the
// probe says is not printed while the engine starts.
QtMessageHandler previousHandler = nullptr;
std::atomic<bool> engineStarting = false;
constexpr QLatin1StringView kGraphicsProbe[] = {
    QLatin1StringView("QRhiGles2: Failed to create temporary context"),
    QLatin1StringView("QRhiGles2: Failed to create context"),
    QLatin1StringView("This plugin does not support createPlatformVulkanInstance"),
    QLatin1StringView("QVulkanInstance: Failed to initialize Vulkan"),
    QLatin1StringView("Failed to create Vulkan instance: -9"), // no Vulkan driver
    QLatin1StringView("Failed to create platform Vulkan instance"),
    QLatin1StringView("Unable to detect GPU vendor."),
    QLatin1StringView("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL "
                      "are enabled"),
    QLatin1StringView("QXcbIntegration: Cannot create platform offscreen surface, neither GLX nor "
                      "EGL are enabled"),
};
void QuietEngine(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if ((type == QtWarningMsg &&
         message == QLatin1String("No suitable graphics backend found\n")) ||
        (type == QtInfoMsg && sandboxOffHere &&
         message == QLatin1String("Sandboxing disabled by user.")))
        return;
    if (type == QtWarningMsg && bufferIntegrationOffHere &&
        qstrcmp(context.category, "qt.qpa.wayland") == 0 &&
        (message == QLatin1String("Failed to load client buffer integration: \"none\"") ||
         message.startsWith(QLatin1String("Available client buffer integrations: "))))
        return;
    if (type == QtWarningMsg && engineStarting && SoftwareDrawing() &&
        std::find(std::begin(kGraphicsProbe), std::end(kGraphicsProbe), message) !=
            std::end(kGraphicsProbe))
        return;
    previousHandler(type, context, message);
}

// Before Qt WebEngine is loaded, once: its informational dump of the set-up is off (the user's
// QT_LOGGING_RULES still come first), its noise filtered, and a software-drawn engine given a
// shared context that is never made, which it reads and does not use.
void PrepareForEngine()
{
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    previousHandler = qInstallMessageHandler(QuietEngine);
    if (SoftwareDrawing())
        GiveEngineAnUnmadeShareContext();
}

// The engine's own texts (a page's menu) in the program's language, once, as the engine starts.
void LoadEngineTranslations()
{
    static bool loaded = false;
    if (std::exchange(loaded, true))
        return;
    auto* translator = new QTranslator(qApp);
    if (!engineLanguage.isEmpty() &&
        translator->load(QLatin1String("qtwebengine_") + engineLanguage,
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

// While a library links, the loader holds a lock that every thread being made waits for. Qt GUI
// fills a tall area (the scroll bar's gradients) on threads of a pool (in Qt 6.4 the global one,
// in Qt 6.8 Qt GUI's own), in batches of up to 512 rows, each in parts of 64 rows; a part that
// finds no thread idle gets a new one, up to one a core (in Qt 6.8, half as many, four to eight).
// The threads of one batch are often not idle yet when the next comes, the more often the busier
// the machine: the first frame made threads while the engine's module linked, and waited for the
// link. A fill two parts a core tall, in four batches at most, grows the pool now, so that the
// first frame's fills find enough threads idle.
void MakeThePaintersThreads()
{
    QImage strip(1, std::min(128 * QThread::idealThreadCount(), 4 * 512),
                 QImage::Format_ARGB32_Premultiplied);
    QLinearGradient across(0, 0, 1, 0);
    across.setColorAt(0, Qt::white);
    across.setColorAt(1, Qt::black);
    QPainter(&strip).fillRect(strip.rect(), across);
}

// Calls `exposed` as the window of `window` is first exposed, its first frame about to be painted
// (the window system has made, mapped and, on Wayland, decorated it), and `ready` once that frame
// is on the screen: painted and flushed, and the window system ready for the next frame (on
// Wayland, the compositor's frame callback for the first). A window shown minimised, which draws
// nothing, is ready at once.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* window, std::function<void()> exposed, std::function<void()> ready)
        : window_(window), exposed_(std::move(exposed)), ready_(std::move(ready))
    {
        window_->installEventFilter(this);
        if (window_->isVisible())
            Shown();
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (target == window_ && event->type() == QEvent::Show && !handle_)
            Shown();
        else if (target == handle_ && event->type() == QEvent::Expose && !asked_ &&
                 handle_->isExposed())
            AskForNextFrame();
        else if (target == handle_ && event->type() == QEvent::UpdateRequest && asked_)
            Fire();
        return false;
    }

private:
    void Shown()
    {
        handle_ = window_->windowHandle();
        if (!handle_ || (window_->windowState() & Qt::WindowMinimized))
            return Fire();
        handle_->installEventFilter(this);
        if (handle_->isExposed())
            AskForNextFrame();
    }
    // The expose is handled (the window painted and flushed) before the timer runs.
    void AskForNextFrame()
    {
        exposed_();
        asked_ = true;
        QTimer::singleShot(0, this, [this] { handle_->requestUpdate(); });
    }
    void Fire()
    {
        if (fired_)
            return;
        fired_ = true;
        window_->removeEventFilter(this);
        if (handle_)
            handle_->removeEventFilter(this);
        QTimer::singleShot(0, this, ready_);
    }

    QWidget* window_;
    QWindow* handle_ = nullptr;
    std::function<void()> exposed_;
    std::function<void()> ready_;
    bool asked_ = false;
    bool fired_ = false;
};

} // namespace

// The pane's side of the engine. Requests are taken at once; the engine's module links on a
// thread of its own while the window's first frame is painted, and the engine starts with its view
// once that frame is on the screen, so that the questionnaire shows as soon as a window without
// the engine would. Requests made until then go to it in the order made.
class TWebBrowser::Engine : public IWebBrowser2 {
public:
    Engine(QWidget* host, std::unique_ptr<QPluginLoader> module)
        : host_(host), module_(std::move(module)),
          watch_(host->window(), std::bind_front(&Engine::StartLinking, this),
                 std::bind_front(&Engine::BringUp, this))
    {
    }
    ~Engine() override
    {
        if (link_.joinable())
            link_.join();
    }

    HRESULT Navigate(BSTR url, VARIANT* flags, VARIANT* target, VARIANT* post,
                     VARIANT* headers) override
    {
        if (!url || !IsWebAddress(QUrl(QString::fromUtf16(url), QUrl::StrictMode)))
            return E_INVALIDARG;
        if (engine_)
            return engine_->Navigate(url, flags, target, post, headers);
        if (!unavailable_)
            pending_.emplace_back(url);
        return S_OK;
    }

private:
    // The window system has loaded what the window needs by its first expose: from then on the
    // main thread links nothing more before the first frame.
    void StartLinking()
    {
        if (!module_ || link_.joinable())
            return;
        PrepareForEngine(); // before the engine's libraries run their first code
        MakeThePaintersThreads();
        link_ = std::thread([module = module_.get()] { module->load(); });
    }

    void BringUp()
    {
        if (link_.joinable())
            link_.join();
        PrepareForEngine();
        LoadEngineTranslations();
        auto* factory = module_ ? qobject_cast<WebEngineFactory*>(module_->instance()) : nullptr;
        if (!factory) {
            qWarning("The web engine cannot be loaded: %s",
                     module_ ? qPrintable(module_->errorString()) : "no module");
            ShowUnavailable();
            return;
        }
        engineStarting = true; // the engine starts with its first view
        engine_.reset(factory->Create(host_));
        engineStarting = false;
        for (const std::u16string& url : pending_) {
            VARIANT flags = EmptyParam(), target = EmptyParam(), post = EmptyParam(),
                    headers = EmptyParam();
            engine_->Navigate(url.c_str(), &flags, &target, &post, &headers);
        }
        pending_.clear();
    }

    // The questionnaire goes on; the pane says why it stays empty, and takes no more requests.
    void ShowUnavailable()
    {
        unavailable_ = true;
        pending_.clear();
        auto* layout = new QVBoxLayout(host_);
        auto* notice = new QLabel(QStringLiteral("网页组件无法载入，伴侣页面不能显示。"), host_);
        notice->setAlignment(Qt::AlignCenter);
        notice->setWordWrap(true);
        layout->addWidget(notice);
    }

    QWidget* host_;
    std::unique_ptr<QPluginLoader> module_; // kept: the plug-in stays loaded while it is held
    std::thread link_;                      // loads `module_` until joined
    FirstFrameWatch watch_;
    std::unique_ptr<IWebBrowser2> engine_;
    std::vector<std::u16string> pending_;
    bool unavailable_ = false;
};

TControl* TWebBrowser::Create(TWinControl* parent)
{
    const QString path = ModulePath();
    auto module = std::make_unique<QPluginLoader>(path);
    const std::string refusal = RefusalOf(*module);
    if (!refusal.empty())
        qWarning("The web engine's module %s %s", qPrintable(path), refusal.c_str());
    if (!refusal.empty() || !EngineInstalled())
        throw EOleSysError("Class not registered", REGDB_E_CLASSNOTREG);
    auto* control = new TWebBrowser(parent);
    control->module_ = std::move(module);
    return control;
}

TWebBrowser::TWebBrowser(TWinControl* parent)
    : TWinControl(parent, new QWidget(parent->ClientWidget()))
{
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
    engine_ = std::make_unique<Engine>(Widget(), std::move(module_));
    interface_ = engine_.get();
    return interface_;
}

void SetWebBrowserInterfaceForTesting(TWebBrowser& control, IWebBrowser2* browser)
{
    control.interface_ = browser;
}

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

// The control's own description of a failure, as the error says it: without its trailing full
// stops and trailing characters of code 32 or below.
std::string DescriptionOfFailure(std::string text)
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
    std::string message = source ? DescriptionOfFailure(source->ErrorDescription()) : std::string();
    if (message.empty())
        if (const char* system = SystemMessage(result))
            message = DescriptionOfFailure(system);
    if (message.empty()) {
        char text[32];
        std::snprintf(text, sizeof text, "OLE error %.8x", static_cast<unsigned>(result));
        message = text;
    }
    throw EOleSysError(message, result);
}
