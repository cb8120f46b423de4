// The benchmarks' start: the application set up as the program does, its main window open, its
// companion pages on the site that VEXILDA_BENCH_SITE names (the benchmark's own), if set.
#pragma once

#include "companion/CompanionPage.h"
#include "companion/Testing.h"
#include "platform/web/WebBrowser.h"
#include "window/Startup.h"
#include "window/Unit1.h"

#include <QTest>

#include <cstdlib>

inline void UseBenchSite()
{
    if (const char* site = std::getenv("VEXILDA_BENCH_SITE"))
        vexilda::SetCompanionBaseAddressForTesting(site);
}

// Needs the program's start-up to exist; returns once the window is shown and active.
inline TForm1* OpenProgramWindow(vexilda::Startup& startup)
{
    UseBenchSite();
    startup.CreateMainForm();
    Application->ShowMainForm();
    (void)QTest::qWaitForWindowActive(Form1->Widget());
    return Form1;
}
