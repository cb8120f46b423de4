// The main of a window test executable: the application as the program sets it up, then
// each test object in turn.
#pragma once

#include "platform/Forms.h"
#include "platform/web/WebBrowser.h"
#include "window/Startup.h"

#include <QApplication>
#include <QTest>

#include <initializer_list>

inline int RunGuiTests(int argc, char** argv, std::initializer_list<QObject*> tests)
{
    SetUpWebEngineProcess();
    TApplication application(argc, argv);
    vexilda::SetUpApplication();
    QApplication::setQuitOnLastWindowClosed(false);
    int failed = 0;
    for (QObject* test : tests) {
        failed += QTest::qExec(test, argc, argv);
        delete test;
    }
    return failed == 0 ? 0 : 1;
}

#define VEXILDA_GUI_TEST_MAIN(...)                                                                 \
    int main(int argc, char** argv) { return RunGuiTests(argc, argv, {__VA_ARGS__}); }
