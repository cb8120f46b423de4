#include "platform/Windows.h"

#include "platform/Forms.h"
#include "platform/MessageBox.h"
#include "platform/Testing.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

QString DisplayText(const QString& raw)
{
    QString text = raw;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Whether the modal `box` blocks `window`: every other window of the program for a box without
// owner, the owner's window and those above it for an owned one. The box's own popups are free.
bool Blocks(const QWidget& box, const QWindow* window)
{
    const QWindow* own = box.windowHandle();
    if (!window || !own)
        return false;
    for (const QWindow* w = window; w; w = w->transientParent())
        if (w == own)
            return false;
    if (box.windowModality() == Qt::ApplicationModal)
        return true;
    for (const QWidget* owner = box.parentWidget(); owner; owner = owner->parentWidget())
        if (owner->window()->windowHandle() == window)
            return true;
    return false;
}

thread_local int apartmentDepth = 0;
int startupShowCommand = SW_SHOWNORMAL;

} // namespace

MessageBoxDialog::MessageBoxDialog(QWidget* owner, const QString& rawText)
    : QMessageBox(owner), rawText_(rawText)
{
}

void MessageBoxDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        const QString dashes = QStringLiteral("---------------------------\r\n");
        QString buttons;
        for (QAbstractButton* b : this->buttons())
            buttons += b->text().remove(QLatin1Char('&')) + QStringLiteral("   ");
        QGuiApplication::clipboard()->setText(dashes + windowTitle() + QStringLiteral("\r\n") +
                                              dashes + rawText_ + QStringLiteral("\r\n") + dashes +
                                              buttons + QStringLiteral("\r\n") + dashes);
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    QWidget* ownerWidget = owner ? TControl::FromHandle(owner)->Widget()->window() : nullptr;
    if (type & MB_TASKMODAL)
        ownerWidget = nullptr;
    QPointer<QWidget> focus = QApplication::focusWidget();
    QPointer<QWidget> active = QApplication::activeWindow();

    const QString raw = QString::fromUtf8(text ? text : "");
    MessageBoxDialog box(ownerWidget, raw);
    box.setTextFormat(Qt::PlainText);
    box.setText(DisplayText(raw));
    box.setWindowTitle(QString::fromUtf8(caption ? caption : ""));
    const UINT icon = type & 0xF0;
    box.setIcon(icon == MB_ICONSTOP          ? QMessageBox::Critical
                : icon == MB_ICONINFORMATION ? QMessageBox::Information
                                             : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    // The button reads as Qt's own translation says, whatever the platform theme would make of
    // it (GTK's has an access letter: "确定(O)").
    box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("QPlatformTheme", "OK"));
    box.setWindowModality(ownerWidget ? Qt::WindowModal : Qt::ApplicationModal);
    // A dialog of the program's window: a title and a close button, never minimised or maximised
    // apart from it; a box without owner belongs to the window that was active (below).
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    // A box without owner shows on the monitor of the window that was active, in its middle, as
    // that window's dialog; an owned one is placed over its owner. Laid out first: its platform
    // window is made here, at the size it has then.
    if (!ownerWidget && active) {
        box.adjustSize();
        if (QScreen* monitor = QGuiApplication::screenAt(active->geometry().center())) {
            const QRect area = monitor->availableGeometry();
            box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
        }
        box.winId();
        box.windowHandle()->setTransientParent(active->windowHandle());
    }
    // A window the box blocks takes no activation: a click on it activates the box, which keeps
    // the keyboard. Handed back once the platform's activation has been handled.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &box, [&box](QWindow* window) {
        const auto handBack = [&box] { box.activateWindow(); };
        if (Blocks(box, window))
            QMetaObject::invokeMethod(&box, handBack, Qt::QueuedConnection);
    });
    box.exec();

    if (active)
        active->activateWindow();
    if (focus)
        focus->setFocus(Qt::ActiveWindowFocusReason);
    return IDOK;
}

LONG GetWindowLongA(HWND window, int index)
{
    if (!window || index != GWL_STYLE)
        return 0;
    return TControl::FromHandle(window)->Style();
}

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    if (!window || index != GWL_STYLE)
        return 0;
    TControl* control = TControl::FromHandle(window);
    const LONG previous = control->Style();
    control->SetStyle(value);
    return previous;
}

bool ReleaseCapture()
{
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    return true;
}

HRESULT CoInitialize(void*) { return apartmentDepth++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize()
{
    if (apartmentDepth > 0)
        --apartmentDepth;
}

int GetStartupShowCommand() { return startupShowCommand; }
void SetStartupShowCommand(int command) { startupShowCommand = command; }

int GetSystemMetrics(int index)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const QRect all = screen->virtualGeometry();
    switch (index) {
    case SM_CXVIRTUALSCREEN: return all.width();
    case SM_CYVIRTUALSCREEN: return all.height();
    default: return 0;
    }
}
