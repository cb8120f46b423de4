// The main of a window test executable: the application as the program sets it up, then
// each test object in turn. Test functions named on the command line run in the objects that
// have them; the other objects are passed over.
#pragma once

#include "window/Startup.h"

#include <QApplication>
#include <QTest>

#include <initializer_list>
#include <string>
#include <vector>

inline int RunGuiTests(int argc, char** argv, std::initializer_list<QObject*> tests)
{
    // Qt Test adds this variable as each object's run starts, while the application's threads
    // may still read the environment through the C library (EGL's set-up on Wayland): set first,
    // it is only replaced, and the table they read stays where it is.
    qputenv("QT_QTESTLIB_RUNNING", "1");
    vexilda::Startup startup(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int failed = 0;
    for (QObject* test : tests) {
        // The options, and the functions named that this object has ("name" or "name:row").
        std::vector<char*> args{argv[0]};
        bool named = false, has = false;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg.empty() || arg[0] == '-') {
                args.push_back(argv[i]);
                continue;
            }
            named = true;
            const std::string function = arg.substr(0, arg.find(':')) + "()";
            if (test->metaObject()->indexOfMethod(function.c_str()) >= 0) {
                args.push_back(argv[i]);
                has = true;
            }
        }
        if (!named || has)
            failed += QTest::qExec(test, static_cast<int>(args.size()), args.data());
        delete test;
    }
    return failed == 0 ? 0 : 1;
}

#define VEXILDA_GUI_TEST_MAIN(...)                                                                 \
    int main(int argc, char** argv) { return RunGuiTests(argc, argv, {__VA_ARGS__}); }
