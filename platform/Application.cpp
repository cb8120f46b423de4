// The application object: the message loop, the creation of the forms, and the top-level error
// handling with its boxes.
#include "platform/Forms.h"
#include "platform/ThrowSite.h"
#include "platform/controls/Shared.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QPointer>
#include <QProxyStyle>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include <algorithm>
#include <future>
#include <thread>
#include <utility>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TApplication* Application = nullptr;

namespace {

// The fonts' set-up, beside the application's own start: fontconfig reads its configuration and
// caches (some 5 ms) while Qt connects to the window system, and Qt's font database is filled as
// soon as there is an application, while the form begins. The form's first font would do both on
// the main thread otherwise. Either is safe on any thread: fontconfig keeps whichever set-up came
// first, and QFontDatabase is thread-safe. Fontconfig reads the environment through the C
// library, which a later setenv() may move under it (Qt Test's, as a run starts): the thread reads
// all it needs of it, fontconfig's default languages among it, before the application's
// constructor returns.
class FontSetUp {
public:
    FontSetUp()
        : thread_([made = made_.get_future(), &configured = configured_]() mutable {
              FcInit();
              FcGetDefaultLangs(); // kept once read; the font database's filling reads them
              configured.set_value();
              if (made.get())
                  QFontDatabase::families();
          })
    {
    }
    ~FontSetUp() { Join(); }

protected:
    void ApplicationMade()
    {
        made_.set_value(true);
        told_ = true;
    }
    // Where the application is made before fontconfig is set up (offscreen, often on Wayland),
    // the form waits for that set-up: fontconfig does not share one under way, and the form's
    // first font would make a whole second one on the main thread, then throw it away.
    void AwaitFontconfig() { configured_.get_future().wait(); }
    void Join()
    {
        if (!thread_.joinable())
            return;
        if (!told_)
            made_.set_value(false);
        thread_.join();
    }

private:
    std::promise<bool> made_;
    std::promise<void> configured_;
    bool told_ = false;
    std::thread thread_;
};

// The last guard: no exception may cross Qt's own frames. The error is shown queued, outside
// the delivery that failed. The form's own keys are taken first, ahead of every event filter: a
// screen reader's bridge holds keys back until the reader answers, and the keys after F10 must
// find the menu bar holding the keyboard already.
class GuardedApplication : private FontSetUp, public QApplication {
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv)
    {
        ApplicationMade();
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0) && QT_CONFIG(opengl)
        // Qt's Wayland platform before 6.8 brings up EGL as the first window shows, only to
        // learn whether it may draw the window's decorations; with a software driver that is
        // some 30 ms. It comes up here instead, while the window is built: Qt allows it on any
        // thread, and a window that asks before it is up waits for it.
        if (platformName().startsWith(QLatin1String("wayland")))
            graphics_ = std::thread([] { QOpenGLContext::supportsThreadedOpenGL(); });
#endif
        AwaitFontconfig();
    }
    ~GuardedApplication() override
    {
        Join();
        if (graphics_.joinable())
            graphics_.join();
    }

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            if (event->type() == QEvent::KeyPress && FormKey(receiver, event))
                return true;
            return QApplication::notify(receiver, event);
        } catch (...) {
            QTimer::singleShot(0, this, [error = std::current_exception()] {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    if (::Application)
                        ::Application->HandleException(e);
                } catch (...) {
                }
            });
            return true;
        }
    }

private:
    std::thread graphics_;
};

// The application as assistive technology sees it: its windows that show. Qt's own lists every
// top-level window, hidden ones among them, such as the one a web view draws into, an empty
// "Offscreen" frame on the desktop's accessibility bus.
class ApplicationAccessible : public QAccessibleInterface {
public:
    bool isValid() const override { return qApp != nullptr; }
    QObject* object() const override { return qApp; }
    QWindow* window() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return nullptr; }
    QAccessibleInterface* child(int index) const override
    {
        const QObjectList windows = Windows();
        return index >= 0 && index < windows.size()
                   ? QAccessible::queryAccessibleInterface(windows[index])
                   : nullptr;
    }
    int childCount() const override { return static_cast<int>(Windows().size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? static_cast<int>(Windows().indexOf(child->object())) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        for (QObject* window : Windows())
            if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(window);
                i && i->rect().contains(x, y))
                return i;
        return nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        QWindow* focus = QGuiApplication::focusWindow();
        return focus ? focus->accessibleRoot() : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: return QCoreApplication::applicationName();
        case QAccessible::Description: return QCoreApplication::applicationFilePath();
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::Application; }
    QAccessible::State state() const override { return {}; }

private:
    static QObjectList Windows()
    {
        QObjectList list;
        for (QWindow* w : QGuiApplication::topLevelWindows())
            if (w->isVisible() && w->type() != Qt::Popup && w->type() != Qt::Desktop)
                if (QAccessibleInterface* root = w->accessibleRoot(); root && root->object())
                    list.append(root->object());
        return list;
    }
};

// An icon read from its style when it is first drawn or measured, not when it is made.
class LateIconEngine : public QIconEngine {
public:
    LateIconEngine(QStyle* style, QStyle::StandardPixmap which) : style_(style), which_(which) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return Icon().isNull(); }
    QString key() const override { return QStringLiteral("vexilda-late"); }
    QIconEngine* clone() const override { return new LateIconEngine(*this); }

private:
    const QIcon& Icon()
    {
        if (!read_) {
            read_ = true;
            if (style_)
                icon_ = style_->standardIcon(which_);
        }
        return icon_;
    }
    QPointer<QStyle> style_;
    QStyle::StandardPixmap which_;
    QIcon icon_;
    bool read_ = false;
};

// The application's style, as Qt would choose it. Qt's menu bar makes the icon of its overflow
// button as the bar is made, and the reading of that image loads every image plug-in there is;
// the button shows only when the bar overflows, and its icon is read then.
class Style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption* option,
                       const QWidget* widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton)
            return QIcon(new LateIconEngine(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }
    // The windows of the platform's own making, message boxes and menus, show Han characters in
    // the language's face as the forms do, in their fonts of the desktop. A menu's is made as it
    // opens: the form's menus are polished with the form, before its first frame.
    void polish(QWidget* widget) override
    {
        QProxyStyle::polish(widget);
        if (auto* menu = qobject_cast<QMenu*>(widget))
            QObject::connect(
                menu, &QMenu::aboutToShow, menu,
                [menu] { menu->setFont(InLanguage(menu->font())); }, Qt::SingleShotConnection);
        else if (qobject_cast<QMessageBox*>(widget))
            widget->setFont(InLanguage(widget->font()));
    }
    using QProxyStyle::polish;
};

// A request to end the program from outside (the session's end, kill, Ctrl+C) ends it as the
// window's close does: the loop returns and everything is taken down in order, the engine's
// helper processes with it (killed with the program, they complain on stderr). A second request
// ends the program at once.
int endRequests[2] = {-1, -1};

void RequestEnd(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(endRequests[1], &byte, 1);
}

void EndOnRequest()
{
    if (endRequests[0] >= 0 || pipe2(endRequests, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(endRequests[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte;
        while (read(endRequests[0], &byte, 1) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action = {};
    action.sa_handler = RequestEnd;
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

QAccessibleInterface* MakeApplicationAccessible(const QString&, QObject* object)
{
    return object && object == qApp ? new ApplicationAccessible : nullptr;
}

// The error's message as the "Application Error" box gives it: with a full stop, unless it is
// empty or ends in one already.
std::string StartupErrorMessage(std::string message)
{
    if (!message.empty() && message.back() != '.')
        message += '.';
    return message;
}

std::string ClassNameOf(const std::exception& error)
{
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    if (const auto colons = name.rfind("::"); colons != std::string::npos)
        name.erase(0, colons + 2);
    return name;
}

// While Qt starts its platform plug-in: what it says is held, and said once the plug-in is up; if
// none can start (no display to connect to), Qt's abort becomes one line and exit code 1.
namespace platform_start {

struct Said {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString message;
};
std::vector<Said> held;
QtMessageHandler previous = nullptr;
const char* program = "";

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr,
                     "%s: 图形界面无法启动：找不到可以连接的显示（DISPLAY 或 WAYLAND_DISPLAY）。\n",
                     program);
        std::fflush(stderr);
        _exit(1);
    }
    held.push_back({type, context.file, context.function, context.category, context.line, message});
}

// Without a session bus, D-Bus would start one for the program from the X display (dbus-launch
// --autolaunch), which outlives the program: it goes without one instead.
void NoAutolaunchedBus()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    struct stat bus;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && stat((runtime + "/bus").constData(), &bus) == 0 &&
        S_ISSOCK(bus.st_mode))
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:"); // through Qt's lock, as in WebBrowser.cpp
}

// The C library gives each thread that allocates a heap of its own, up to eight a core: the
// painting pool's threads and the engine's made some 25, each holding pages for a few small
// allocations (0.3 to 0.4 MB in all). Four heaps serve every thread instead, unless the user set
// the number.
void FewHeaps()
{
#if defined(__GLIBC__)
    if (!qEnvironmentVariableIsSet("MALLOC_ARENA_MAX") &&
        !qgetenv("GLIBC_TUNABLES").contains("glibc.malloc.arena_max"))
        mallopt(M_ARENA_MAX, 4);
#endif
}

// Qt before 6.8 reads the desktop's accessibility once, as it starts: a screen reader started
// later would never find the program. Its bridge is kept on instead, whenever the desktop has an
// accessibility bus, and the layer follows the desktop's setting itself (RadioButton.cpp). The
// value marks the layer's own setting, which a child process inherits, from the user's.
constexpr const char* kBridgeOn = "QT_LINUX_ACCESSIBILITY_ALWAYS_ON";
constexpr const char* kFollowDesktop = "follow-desktop";

void BridgeAlwaysOn()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (!qEnvironmentVariableIsSet(kBridgeOn))
        qputenv(kBridgeOn, kFollowDesktop);
#endif
}

// What Qt's accessibility bridge says of key events a screen reader answered late
// ("QSpiApplication::keyEventError …", a plain warning): nothing a user can act on. Left out of
// the output, unless the user's QT_LOGGING_RULES ask for the bridge's messages.
void Quiet(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.startsWith(QLatin1String("QSpiApplication::")))
        previous(type, context, message);
}

void Start(int& argc, char** argv, std::unique_ptr<QObject>& qt)
{
    FewHeaps();
    NoAutolaunchedBus();
    BridgeAlwaysOn();
    if (argc > 0 && argv[0])
        program = std::strrchr(argv[0], '/') ? std::strrchr(argv[0], '/') + 1 : argv[0];
    previous = qInstallMessageHandler(Hold);
    qt = std::make_unique<GuardedApplication>(argc, argv);
    if (qgetenv("QT_LOGGING_RULES").contains("qt.accessibility"))
        qInstallMessageHandler(previous);
    else
        qInstallMessageHandler(Quiet);
    for (const Said& said : std::exchange(held, {})) {
        const auto text = [](const QByteArray& b) { return b.isNull() ? nullptr : b.constData(); };
        const QMessageLogContext context(text(said.file), said.line, text(said.function),
                                         text(said.category));
        previous(said.type, context, said.message);
    }
}

} // namespace platform_start

} // namespace

bool AccessibilityKeptOnByUser()
{
    return qEnvironmentVariableIsSet(platform_start::kBridgeOn) &&
           qgetenv(platform_start::kBridgeOn) != platform_start::kFollowDesktop;
}

TApplication::TApplication(int& argc, char** argv)
{
    if (!QCoreApplication::instance()) {
        platform_start::Start(argc, argv, qt_);
        QApplication::setStyle(new Style); // on the style Qt would have chosen
        QAccessible::installFactory(MakeApplicationAccessible);
    }
    Application = this;
}

TApplication::~TApplication()
{
    std::exchange(forms_, {}).clear();
    if (initialized_)
        CoUninitialize();
    if (Application == this)
        Application = nullptr;
    qt_.reset();
}

void TApplication::Initialize() { initialized_ = CoInitialize(nullptr) == S_OK; }

void TApplication::SetLanguage(std::string_view language)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(qApp); // the web engine's come with the engine
    if (translator->load(QLatin1String("qtbase_") + Q(language), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
    SetHanLanguage(language);
}

void TApplication::CreateFormWith(const std::function<TForm*()>& make)
{
    if (terminated_)
        return;
    TForm* form = nullptr;
    try {
        form = make();
    } catch (const std::exception& error) {
        const std::string text = StartupErrorText(error);
        MessageBoxA(nullptr, text.c_str(), "Application Error", MB_TASKMODAL | MB_ICONSTOP);
        terminated_ = true;
        exitCode_ = 1;
        return;
    }
    forms_.emplace_back(form);
    Dispatch(form->OnCreate, form);
    if (!mainForm_)
        mainForm_ = form;
}

void TApplication::FormDestroyed(TForm* form)
{
    const auto it =
        std::find_if(forms_.begin(), forms_.end(),
                     [form](const std::unique_ptr<TForm>& f) { return f.get() == form; });
    if (it != forms_.end()) {
        it->release();
        forms_.erase(it);
    }
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TApplication::ShowMainForm()
{
    if (mainForm_)
        mainForm_->Show();
}

int TApplication::Run()
{
    if (terminated_ || !mainForm_)
        return exitCode_;
    QApplication::setQuitOnLastWindowClosed(true);
    EndOnRequest();
    ShowMainForm();
    QApplication::exec();
    return exitCode_;
}

void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender) noexcept
{
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (const std::exception& error) {
        HandleException(error);
    } catch (...) {
        HandleException(std::runtime_error("Unknown error"));
    }
}

void TApplication::HandleException(const std::exception& error) noexcept
{
    try {
        if (OnException)
            OnException(error);
        else
            MessageBoxA(nullptr, error.what(), Title.c_str(), MB_OK | MB_ICONSTOP);
    } catch (...) {
        // An error while showing an error is dropped: the loop must go on.
    }
}

std::string TApplication::StartupErrorText(const std::exception& error)
{
    const ThrowSite site = ThrowSiteOf(error);
    char address[16];
    std::snprintf(address, sizeof address, "%08lX", site.Offset & 0xFFFFFFFFul);
    return "Exception " + ClassNameOf(error) + " in module " + site.Module + " at " + address +
           ".\r\n" + StartupErrorMessage(error.what()) + "\r\n";
}
