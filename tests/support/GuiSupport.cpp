/*
 * Drives the real main window and its message boxes from inside the test process. BoxWatcher
 * filters the events of the whole application, waits until a box that shows is in its own loop,
 * copies what it displays and clicks its first button. The window helpers share the global Form1:
 * ShowForm1 or OpenForm1 must come before W, and CloseForm1 sets it back to null, which FocusName
 * and Dismiss test for. SlowKeyListener follows a child process through the text it prints.
 */
#include "tests/support/GuiSupport.h"

#include "platform/MessageBox.h"

#include "window/Startup.h"
#include "window/Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

SlowKeyListener::SlowKeyListener(int delayMs)
{
    process_.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral(VEXILDA_SLOW_KEY_LISTENER), QString::number(delayMs)});
}

bool SlowKeyListener::Listening()
{
    // Output may arrive in pieces, so it is gathered in said_ and the whole text is tested on each
    // call.
    const auto listening = [this] {
        said_ += process_.readAllStandardOutput();
        return said_.startsWith("listening\n");
    };
    // A child that exits or fails to start also ends the wait, which spares the full ten seconds;
    // the last call to listening() then tells the two outcomes apart.
    const bool settled = QTest::qWaitFor(
        [&] { return listening() || process_.state() == QProcess::NotRunning; }, 10000);
    return settled && listening();
}

qsizetype SlowKeyListener::Answered()
{
    // Counting over all the text so far, not just the new piece, finds a word that was split
    // between two reads.
    said_ += process_.readAllStandardOutput();
    return said_.count("answered");
}

BoxWatcher::BoxWatcher(std::function<void(QWidget*)> during) : during_(std::move(during))
{
    qApp->installEventFilter(this);
}

BoxWatcher::~BoxWatcher() { qApp->removeEventFilter(this); }

bool BoxWatcher::eventFilter(QObject* target, QEvent* event)
{
    // Show arrives before the box runs its loop, so the work is put off to the next turn of the
    // event loop. With the box as context, the call is dropped if the box is destroyed first.
    if (event->type() == QEvent::Show)
        if (auto* box = qobject_cast<QMessageBox*>(target))
            QTimer::singleShot(0, box, [this, box] { Dismiss(box); });
    return false;
}

void BoxWatcher::Dismiss(QWidget* widget)
{
    auto* box = static_cast<QMessageBox*>(widget);
    BoxRecord r;
    r.caption = box->windowTitle();
    r.text = box->text();
    // For a plain QMessageBox the cast gives null and rawText stays empty.
    if (auto* dialog = dynamic_cast<MessageBoxDialog*>(box))
        r.rawText = dialog->RawText();
    r.icon = box->icon();
    for (QAbstractButton* b : box->buttons())
        r.buttons << b->text();
    if (Form1) {
        // A click on the main window while the box is up must do nothing.
        QWidget* modal = QApplication::activeModalWidget();
        // The owner counts as blocked when a modal widget is active that is neither the form nor
        // one of its ancestors. Without a Form1 the flag stays false.
        r.ownerDisabled =
            modal && !modal->isAncestorOf(Form1->Widget()) && modal != Form1->Widget();
    }
    // The record is already filled here but not yet stored: changes `during` makes to the box are
    // not recorded, and Boxes() does not yet list it.
    if (during_)
        during_(box);
    boxes_.push_back(r);
    if (box->isVisible()) // `during` may have closed it
        QTest::mouseClick(box->buttons().front(), Qt::LeftButton);
}

TForm1* ShowForm1()
{
    Application->CreateForm(Form1);
    Application->ShowMainForm();
    return Form1;
}

TForm1* OpenForm1()
{
    ShowForm1();
    // Wayland gives a client no say in activation: there the window is ready once exposed.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
        if (!QTest::qWaitForWindowExposed(Form1->Widget()))
            qWarning("Form1 was not exposed");
    } else if (!QTest::qWaitForWindowActive(Form1->Widget())) {
        qWarning("Form1 did not become active");
    }
    return Form1;
}

void CloseForm1()
{
    delete Form1;
    Form1 = nullptr;
}

QWidget* W(const char* name)
{
    TComponent* c = Form1->FindComponent(name);
    // An unknown name and a component that is not a control both end as null here.
    auto* control = dynamic_cast<TControl*>(c);
    return control ? control->Widget() : nullptr;
}

QWidget* FocusWidget() { return QApplication::focusWidget(); }

QString FocusName()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !Form1)
        return {};
    // Walk the form's components for the one whose widget has the focus.
    std::function<QString(const TWinControl*)> find = [&](const TWinControl* parent) -> QString {
        // Goes depth first: each control is compared before its own children, and the first match
        // ends the search.
        for (TControl* c : parent->Controls()) {
            if (c->Widget() == focus)
                return QString::fromStdString(c->Name());
            if (auto* w = dynamic_cast<const TWinControl*>(c))
                if (QString n = find(w); !n.isEmpty())
                    return n;
        }
        return {};
    };
    return find(Form1);
}

void WithoutLeakCheck(QProcessEnvironment& env)
{
    const QString asan = env.value("ASAN_OPTIONS");
    // Of repeated options the last one counts, so "detect_leaks=1" becomes
    // "detect_leaks=1:detect_leaks=0" and the check is off.
    env.insert("ASAN_OPTIONS", asan.isEmpty() ? "detect_leaks=0" : asan + ":detect_leaks=0");
    env.remove("LSAN_OPTIONS"); // its suppressions, and the whole stacks they may ask for
}
