// The benchmarks' start: the application set up as the program does, its main window open.
#pragma once

#include "Dialogs.h"
#include "Forms.h"
#include "Unit1.h"

#include <QTest>

// Needs the TApplication to exist; returns once the window is shown and active.
inline TForm1* OpenProgramWindow()
{
    Application->Initialize();
    Application->Title = std::string(vexilda::ApplicationTitle);
    Application->OnException = vexilda::ShowError;
    Form1 = new TForm1();
    Application->Dispatch(Form1->OnCreate, Form1);
    Form1->Show();
    (void)QTest::qWaitForWindowActive(Form1->Widget());
    return Form1;
}
