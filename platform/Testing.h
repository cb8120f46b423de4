// Hooks of the layer for the tests: what a test puts in place of the system.
#pragma once

#include <string>

// A control whose creation fails, for tests of a failed start: the next control of that name
// that a layout creates throws instead.
void FailControlCreationForTesting(std::string name);

// Linux gives a program no show command; tests choose the one GetStartupShowCommand gives.
void SetStartupShowCommand(int command);
