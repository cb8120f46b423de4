#include "tests/support/GuiTestMain.h"

QObject* MakeMainWindowTest();
QObject* MakeQuestionnaireTest();

VEXILDA_GUI_TEST_MAIN(MakeMainWindowTest(), MakeQuestionnaireTest())
