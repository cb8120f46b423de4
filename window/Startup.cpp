#include "window/Startup.h"

#include "platform/Forms.h"
#include "platform/web/WebBrowser.h"
#include "window/Dialogs.h"
#include "window/Unit1.h"

namespace vexilda {
namespace {
constexpr std::string_view kLanguage = "zh_CN"; // of every text the user reads
}

void SetUpProcess() { SetUpWebEngineProcess(kLanguage); }

void SetUpApplication()
{
    Application->Initialize();
    Application->Title = std::string(ApplicationTitle);
    Application->OnException = ShowError;
    Application->LoadPlatformTranslations(kLanguage);
}

int RunProgram(int argc, char** argv)
{
    // The program takes no arguments: Qt is given only the program's name, so that none of its
    // own options (-reverse, -stylesheet and the like) applies.
    int count = argc > 0 ? 1 : 0;
    char* name[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    SetUpProcess();
    TApplication application(count, name);
    SetUpApplication();
    Application->CreateForm(Form1);
    const int code = Application->Run();
    Form1 = nullptr;
    return code;
}

} // namespace vexilda
