// The application object: the message loop, the creation of the forms, and the top-level error
// handling with its boxes.
#include "platform/Forms.h"
#include "platform/ThrowSite.h"
#include "platform/controls/Shared.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <utility>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>

TApplication* Application = nullptr;

namespace {

// The last guard: no exception may cross Qt's own frames. The error is shown queued, outside
// the delivery that failed.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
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
};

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

} // namespace

TApplication::TApplication(int& argc, char** argv)
{
    if (!QCoreApplication::instance())
        qt_ = std::make_unique<GuardedApplication>(argc, argv);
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

void TApplication::LoadPlatformTranslations(std::string_view language)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase_", "qtwebengine_"}) {
        auto* translator = new QTranslator(qApp);
        if (translator->load(QLatin1String(catalogue) + Q(language), folder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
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
