/*
 * Passes four test objects, made by the factories declared here, to the GUI test main macro.
 */
#include "tests/support/GuiTestMain.h"

QObject* MakeMainWindowTest();
QObject* MakeQuestionnaireTest();
QObject* MakeDesktopTest();
QObject* MakeScreenReaderTest();

VEXILDA_GUI_TEST_MAIN(MakeMainWindowTest(), MakeQuestionnaireTest(), MakeDesktopTest(),
                      MakeScreenReaderTest())
