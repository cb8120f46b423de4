// The program's start-up and message loop, and the same set-up for tests and benchmarks.
#pragma once

class TForm1;

namespace vexilda {

// Starts the program and runs it to its end; returns the exit code. In this order, which the
// tests and the benchmarks follow too: SetUpProcess, the application object, SetUpApplication,
// Application->CreateForm(Form1).
int RunProgram(int argc, char** argv);

// The process before the application object exists: the web engine's set-up.
void SetUpProcess();
// The application object as the program has it: the apartment, the title, the error box, Qt's
// own texts in the program's language.
void SetUpApplication();

} // namespace vexilda
