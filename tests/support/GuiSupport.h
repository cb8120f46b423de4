// Helpers for the window tests: a watcher that reads and dismisses message boxes, and a
// freshly opened main window.
#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;
class TForm1;
class TControl;

struct BoxRecord {
    QString caption;
    QString text;    // as shown
    QString rawText; // as given to the box
    int icon = 0;    // QMessageBox::Icon
    QStringList buttons;
    bool ownerDisabled = false; // the main window took no input while the box was up
};

// Records every message box that shows while it exists and presses its OK button, once the
// box runs its own loop. The optional `during` runs while the box is up, before it is dismissed;
// it may close the box itself.
class BoxWatcher : public QObject {
public:
    explicit BoxWatcher(std::function<void(QWidget* box)> during = {});
    ~BoxWatcher() override;
    const std::vector<BoxRecord>& Boxes() const { return boxes_; }

protected:
    bool eventFilter(QObject* target, QEvent* event) override;

private:
    void Dismiss(QWidget* box);
    std::vector<BoxRecord> boxes_;
    std::function<void(QWidget*)> during_;
};

// Makes Form1 as the program does (its creation handler runs) and shows it; OpenForm1 also waits
// until it is active (on Wayland, exposed). CloseForm1 deletes it.
TForm1* ShowForm1();
TForm1* OpenForm1();
void CloseForm1();

QWidget* W(const char* name); // the widget of a control of Form1
QWidget* FocusWidget();
QString FocusName(); // the name of the control that has the focus, or ""

// A screen reader's listeners on the accessibility bus that answer every key event `delayMs` late
// (slow_key_listener.py), for as long as it exists. Listening() once they are registered;
// Answered() counts the key events answered so far.
class SlowKeyListener {
public:
    explicit SlowKeyListener(int delayMs);
    bool Listening();
    qsizetype Answered();

private:
    QProcess process_;
    QByteArray said_;
};

// The runner's sanitizer options (which leave out the engine's own faults) for a child that runs
// the engine's shutdown, less the leak check and its options; the program's own leaks are checked
// in the test.
void WithoutLeakCheck(QProcessEnvironment& env);
