// The program's start-up, in the one order the program, the tests and the benchmarks all follow.
#pragma once

#include "platform/Forms.h"

namespace vexilda {

// The web engine's process set-up, then the application object, then the application as the
// program has it: the apartment, the title, the error box, Qt's own texts in the program's
// language. One per process; the application ends with it.
class Startup {
public:
    // `argc` and `argv` are the application's for its life: they must outlive the object.
    Startup(int& argc, char** argv);
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    // Creates the main window (Form1). If it cannot be built, the failure box is shown and Run
    // gives exit code 1.
    void CreateMainForm();
    // Shows the main window and runs the message loop until it closes; the exit code.
    int Run();

private:
    struct ProcessSetUp {
        ProcessSetUp();
    };
    ProcessSetUp process_; // before the application object
    TApplication application_;
};

// Starts the program and runs it to its end; returns the exit code. The program takes no
// arguments: Qt is given only the program's name.
int RunProgram(int argc, char** argv);

} // namespace vexilda
