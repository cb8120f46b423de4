// The program's start-up and message loop.
#pragma once

namespace vexilda {

// Starts the program and runs it to its end; returns the exit code.
int RunProgram(int argc, char** argv);

} // namespace vexilda
