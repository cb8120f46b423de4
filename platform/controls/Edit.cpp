#include "platform/controls/Edit.h"

#include "platform/controls/Shared.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

bool Printable(const QString& text)
{
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 32 || c.unicode() == 127;
    });
}

bool AllDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Between Qt and assistive technology, while a field waits for its focus to be announced or
// drops its selection as the focus leaves: the field's text events (selection, caret) held until
// its focus has been told, or dropped. The gate stands in Qt's way only for that while.
namespace gate {

struct Held {
    QAccessible::Event type;
    int a, b;
};
QPointer<QObject> holding;
std::vector<Held> held;
const QObject* quiet = nullptr;
QAccessible::UpdateHandler previous = nullptr;
bool installed = false;

void Filter(QAccessibleEvent* event);

void Install()
{
    if (!std::exchange(installed, true))
        previous = QAccessible::installUpdateHandler(Filter);
}
void UninstallWhenIdle()
{
    if (installed && !holding && !quiet) {
        QAccessible::installUpdateHandler(previous);
        installed = false;
    }
}

// Hands an event on as Qt would have without the gate.
void PassOn(QAccessibleEvent* event)
{
    if (previous)
        return previous(event);
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(Filter);
}

bool IsTextEvent(QAccessible::Event type)
{
    return type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved;
}

void Release()
{
    QObject* field = holding;
    holding = nullptr;
    const std::vector<Held> events = std::exchange(held, {});
    UninstallWhenIdle();
    if (!field)
        return;
    for (const Held& h : events) {
        if (h.type == QAccessible::TextSelectionChanged) {
            QAccessibleTextSelectionEvent event(field, h.a, h.b);
            QAccessible::updateAccessibility(&event);
        } else {
            QAccessibleTextCursorEvent event(field, h.a);
            QAccessible::updateAccessibility(&event);
        }
    }
}

void Filter(QAccessibleEvent* event)
{
    QObject* object = event->object();
    if (object && IsTextEvent(event->type()) && object == quiet)
        return;
    if (object && IsTextEvent(event->type()) && object == holding) {
        if (event->type() == QAccessible::TextSelectionChanged) {
            auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
            held.push_back({event->type(), selection->selectionStart(), selection->selectionEnd()});
        } else {
            held.push_back({event->type(),
                            static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(), 0});
        }
        return;
    }
    PassOn(event);
    if (object && object == holding && event->type() == QAccessible::Focus)
        Release();
}

// From now until the field's focus has been told.
void HoldUntilFocus(QObject* field)
{
    if (!QAccessible::isActive())
        return;
    holding = field;
    held.clear();
    Install();
    // Where no focus is told (a window that is not active), the events go on by themselves.
    QTimer::singleShot(0, field, [field] {
        if (holding == field)
            Release();
    });
}

// While one exists, the field's text events are dropped.
class Quiet {
public:
    explicit Quiet(const QObject* field) : active_(QAccessible::isActive() && !quiet)
    {
        if (!active_)
            return;
        quiet = field;
        Install();
    }
    ~Quiet()
    {
        if (!active_)
            return;
        quiet = nullptr;
        UninstallWhenIdle();
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    bool active_;
};

} // namespace gate

class EditWidget : public QLineEdit {
    Q_OBJECT

public:
    EditWidget(QWidget* parent, TEdit* owner);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool DigitsOnly() const { return owner_->Style() & ES_NUMBER; }
    void DropHalfCharacter();
    TEdit* owner_;
};

// A number field: its text, its caret and selection, and the whole line as one run of text, so
// that a screen reader reads the value whole.
class EditAccessible : public ControlAccessible, public QAccessibleTextInterface {
public:
    explicit EditAccessible(QLineEdit* edit) : ControlAccessible(edit, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return ControlAccessible::interface_cast(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = ControlAccessible::state();
        s.editable = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return Edit()->text();
        return ControlAccessible::text(t);
    }
    QStringList actionNames() const override
    {
        return ControlAccessible::actionNames() << pressAction();
    }
    // Pressed through assistive technology, as clicked: the focus, with the caret kept.
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            Edit()->setFocus(Qt::MouseFocusReason);
        else
            ControlAccessible::doAction(action);
    }

    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && Edit()->hasSelectedText()) {
            *start = Edit()->selectionStart();
            *end = *start + static_cast<int>(Edit()->selectedText().size());
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { Edit()->deselect(); }
    void setSelection(int, int start, int end) override
    {
        Edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override
    {
        return Edit()->text().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Edit()->text().size()); }
    QRect characterRect(int offset) const override
    {
        const QFontMetrics metrics(Edit()->font());
        const QString text = Edit()->text();
        const QMargins margins = Edit()->textMargins();
        const int x = margins.left() + metrics.horizontalAdvance(text.left(offset));
        const QRect local(x, margins.top(), metrics.horizontalAdvance(text.mid(offset, 1)),
                          metrics.height());
        return QRect(Edit()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
};

QAccessibleInterface* MakeAccessible(const QString&, QObject* object)
{
    auto* edit = qobject_cast<EditWidget*>(object);
    return edit ? new EditAccessible(edit) : nullptr;
}

EditWidget::EditWidget(QWidget* parent, TEdit* owner) : QLineEdit(parent), owner_(owner)
{
    static const bool factory = (QAccessible::installFactory(MakeAccessible), true);
    (void)factory;
    setFrame(false);
    setTextMargins(2, 1, 1, 1);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
    // Text comes in by the keyboard, input methods and the clipboard, never by a drop.
    setAcceptDrops(false);
    // The control's text is a C string: what is pasted or committed ends at its first NUL. The
    // inserted text ends at the cursor.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const qsizetype nul = text.indexOf(QChar(u'\0'));
        if (nul >= 0) {
            const int end = std::max(cursorPosition(), static_cast<int>(nul) + 1);
            setSelection(static_cast<int>(nul), end - static_cast<int>(nul));
            del();
        }
        DropHalfCharacter();
    });
}

void EditWidget::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    const auto mods = event->modifiers();
    // A character with Alt or Meta is a system key: it types nothing. A digit-only field takes
    // only the digits of what is typed; the clipboard commands (Ctrl) and editing keys go through.
    if (Printable(typed) &&
        ((mods & (Qt::AltModifier | Qt::MetaModifier)) ||
         (DigitsOnly() && !(mods & Qt::ControlModifier) && !AllDigits(typed)))) {
        event->accept();
        return;
    }
    // In a single-line field Up moves the caret as Left does, Down as Right.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        QKeyEvent moved(event->type(), event->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                        mods, QString(), event->isAutoRepeat(), event->count());
        QLineEdit::keyPressEvent(&moved);
        event->setAccepted(moved.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditWidget::inputMethodEvent(QInputMethodEvent* event)
{
    if (!DigitsOnly() || AllDigits(event->commitString())) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Only the digits of a commit are typed; a commit with none changes nothing, its replacement
    // range included.
    QString digits;
    for (QChar c : event->commitString())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    if (!digits.isEmpty())
        filtered.setCommitString(digits, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

// The maximum length counts UTF-16 units, as the original control does; a text cut to it ends
// before a character that does not fit whole, not after half of it.
void EditWidget::DropHalfCharacter()
{
    const QString current = text();
    for (qsizetype i = 0; i < current.size(); ++i) {
        const bool lone =
            current[i].isHighSurrogate()
                ? i + 1 == current.size() || !current[i + 1].isLowSurrogate()
                : current[i].isLowSurrogate() && (i == 0 || !current[i - 1].isHighSurrogate());
        if (!lone)
            continue;
        const int cursor = cursorPosition();
        setSelection(static_cast<int>(i), 1);
        del();
        setCursorPosition(cursor > i ? cursor - 1 : cursor);
        return;
    }
}

// Focus that goes to the menu bar comes back: the field keeps its selection meanwhile.
void EditWidget::focusOutEvent(QFocusEvent* event)
{
    // The selection a field drops as the focus leaves is not announced: it says "unselected".
    const gate::Quiet quiet(this);
    if (event->reason() != Qt::MenuBarFocusReason)
        return QLineEdit::focusOutEvent(event);
    QFocusEvent kept(QEvent::FocusOut, Qt::PopupFocusReason);
    QLineEdit::focusOutEvent(&kept);
}

// A field entered from the keyboard selects its text as the focus arrives: a screen reader is
// told of the focus first, then of the selection.
void EditWidget::focusInEvent(QFocusEvent* event)
{
    gate::HoldUntilFocus(this);
    QLineEdit::focusInEvent(event);
}

void EditWidget::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    DrawFrame(painter, rect());
}

QLineEdit* LineOf(const TEdit* edit) { return static_cast<QLineEdit*>(edit->Widget()); }

} // namespace

TEdit::TEdit(TWinControl* parent)
    : TWinControl(parent, new EditWidget(parent->ClientWidget(), this))
{
    SetStyle(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL);
}

std::string TEdit::Text() const { return LineOf(this)->text().toStdString(); }
void TEdit::SetText(std::string_view text)
{
    LineOf(this)->setText(Q(text.substr(0, text.find('\0'))));
}
int TEdit::MaxLength() const { return LineOf(this)->maxLength(); }
void TEdit::SetMaxLength(int length) { LineOf(this)->setMaxLength(length > 0 ? length : 32767); }

void TEdit::Load(const TControlRecord& record)
{
    TControl::Load(record);
    SetMaxLength(record.MaxLength);
    SetText(record.Caption);
}

// As the focus from the keyboard arrives: also where the window's focus events come later, with
// its activation, which selects nothing.
void TEdit::FocusFromKeyboard()
{
    TControl::FocusFromKeyboard();
    LineOf(this)->selectAll();
}

#include "Edit.moc"
