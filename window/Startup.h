// The program's start-up and message loop, and the same set-up for tests and benchmarks.
#pragma once

class TForm1;

namespace vexilda {

// Starts the program and runs it to its end; returns the exit code.
int RunProgram(int argc, char** argv);

// Sets up the application object as the program does: the apartment, the title, the error box.
// The program, the tests and the benchmarks then make the main form with
// Application->CreateForm(Form1).
void SetUpApplication();

} // namespace vexilda
