#include "Startup.h"

#include "Dialogs.h"
#include "Forms.h"
#include "Unit1.h"

namespace vexilda {

int RunProgram(int argc, char** argv)
{
    TApplication application(argc, argv);
    Application->Initialize();
    Application->Title = std::string(ApplicationTitle);
    Application->OnException = ShowError;
    Application->CreateForm(Form1);
    const int code = Application->Run();
    Form1 = nullptr;
    return code;
}

} // namespace vexilda
