/*
 * Hands the command line to RunProgram, whose result becomes the exit code.
 */
#include "window/Startup.h"

int main(int argc, char** argv) { return vexilda::RunProgram(argc, argv); }
