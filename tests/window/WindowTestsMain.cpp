#include "tests/support/GuiTestMain.h"

QObject* MakeMainWindowTest();
QObject* MakeQuestionnaireTest();
QObject* MakeDesktopTest();

VEXILDA_GUI_TEST_MAIN(MakeMainWindowTest(), MakeQuestionnaireTest(), MakeDesktopTest())
