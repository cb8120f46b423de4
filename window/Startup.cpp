#include "window/Startup.h"

#include "platform/web/WebBrowser.h"
#include "window/Dialogs.h"
#include "window/Unit1.h"

namespace vexilda {
namespace {
constexpr std::string_view kLanguage = "zh_CN"; // of every text the user reads
}

Startup::ProcessSetUp::ProcessSetUp() { SetUpWebEngineProcess(kLanguage); }

Startup::Startup(int& argc, char** argv) : application_(argc, argv)
{
    Application->Initialize();
    Application->Title = std::string(ApplicationTitle);
    Application->OnException = ShowError;
    Application->SetLanguage(kLanguage);
}

void Startup::CreateMainForm() { Application->CreateForm(Form1); }

int Startup::Run()
{
    const int code = Application->Run();
    Form1 = nullptr;
    return code;
}

int RunProgram(int argc, char** argv)
{
    // None of Qt's own options (-reverse, -stylesheet and the like) applies.
    int count = argc > 0 ? 1 : 0;
    char* name[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    Startup startup(count, name);
    startup.CreateMainForm();
    return startup.Run();
}

} // namespace vexilda
