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

// Needs the TApplication to exist; returns once the window is shown and active.
inline TForm1* OpenProgramWindow()
{
    UseBenchSite();
    vexilda::SetUpApplication();
    Application->CreateForm(Form1);
    Application->ShowMainForm();
    (void)QTest::qWaitForWindowActive(Form1->Widget());
    return Form1;
}
