// The accessibility bridge: how the layer's widgets read to assistive technology where Qt alone
// would read them otherwise. Panels read as groups, options as radio buttons (Qt would say check
// boxes, as the layer does its own exclusivity), decoration not at all; a field's text reads as
// one run; a control scrolled out of its pane's view is not showing; a surface lists its controls
// in reading order; a press through assistive technology is a completed click.
#include "platform/Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

// The factory is asked about every object, the web engine's among them, which carry no type
// information: it must not touch an object before it knows it is one of these.
std::map<const QObject*, AccessibleKind>& Registered()
{
    static std::map<const QObject*, AccessibleKind> widgets;
    return widgets;
}

bool IsDecoration(const QObject* object)
{
    const auto it = Registered().find(object);
    return it != Registered().end() && it->second == AccessibleKind::Decoration;
}

// Whether the widget lies wholly outside what one of its ancestors shows of it: a control
// scrolled out of its pane's view.
bool OutOfView(const QWidget* widget)
{
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            break;
        const QRect inParent(widget->mapTo(parent, QPoint(0, 0)), widget->size());
        if (!parent->rect().intersects(inParent))
            return true;
    }
    return false;
}

// What every control of the layer has: its state as the screen shows it.
class ControlAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.offscreen = s.offscreen || OutOfView(widget());
        return s;
    }
};

class LabelAccessible : public ControlAccessible {
public:
    explicit LabelAccessible(QLabel* label) : ControlAccessible(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return ControlAccessible::text(t);
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto relations = ControlAccessible::relations(match);
        QWidget* buddy = static_cast<QLabel*>(widget())->buddy();
        if (buddy && (match & QAccessible::Label))
            relations.append({QAccessible::queryAccessibleInterface(buddy), QAccessible::Label});
        return relations;
    }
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

// A button of the layer, read by its caption. A press through assistive technology is a completed
// click: the control takes the focus as from a left press (its pane scrolls to it), then does what
// a click does.
class ClickableAccessible : public ControlAccessible {
public:
    ClickableAccessible(QAbstractButton* button, QAccessible::Role role,
                        std::function<void()> click)
        : ControlAccessible(button, role), click_(std::move(click))
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<QAbstractButton*>(widget())->text();
        return ControlAccessible::text(t);
    }
    QStringList actionNames() const override
    {
        return ControlAccessible::actionNames() << pressAction();
    }
    void doAction(const QString& action) override
    {
        if (action != pressAction())
            return ControlAccessible::doAction(action);
        widget()->setFocus(Qt::MouseFocusReason);
        click_();
    }

private:
    std::function<void()> click_;
};

// An option reads as a radio button, checked or not; its click picks it.
class RadioAccessible : public ClickableAccessible {
public:
    explicit RadioAccessible(RadioWidget* radio)
        : ClickableAccessible(radio, QAccessible::RadioButton, [radio] { radio->Owner()->Pick(); })
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = ClickableAccessible::state();
        s.checkable = true;
        s.checked = static_cast<QAbstractButton*>(widget())->isChecked();
        return s;
    }
};

// A surface that holds controls, in reading order: row by row from the top (controls whose
// middles lie within a few pixels share a row: a prompt and its answer), each row from the left;
// decoration left out.
class ContainerAccessible : public QAccessibleWidget {
public:
    explicit ContainerAccessible(QWidget* widget) : QAccessibleWidget(widget) {}

    int childCount() const override { return static_cast<int>(Children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const std::vector<QWidget*> children = Children();
        if (index < 0 || index >= static_cast<int>(children.size()))
            return nullptr;
        return QAccessible::queryAccessibleInterface(children[static_cast<std::size_t>(index)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        const std::vector<QWidget*> children = Children();
        const auto it =
            std::find(children.begin(), children.end(), child ? child->object() : nullptr);
        return it == children.end() ? -1 : static_cast<int>(it - children.begin());
    }

private:
    static constexpr int kSameRow = 8; // pixels between the middles of a row's controls

    std::vector<QWidget*> Children() const
    {
        std::vector<QWidget*> children;
        for (QObject* o : widget()->children())
            if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow() && !IsDecoration(o))
                children.push_back(static_cast<QWidget*>(o));
        auto middle = [](const QWidget* w) { return w->y() + w->height() / 2; };
        std::stable_sort(children.begin(), children.end(),
                         [&](QWidget* a, QWidget* b) { return middle(a) < middle(b); });
        for (auto row = children.begin(); row != children.end();) {
            const int top = middle(*row);
            auto end = std::find_if(row, children.end(),
                                    [&](QWidget* w) { return middle(w) - top > kSameRow; });
            std::stable_sort(row, end, [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
            row = end;
        }
        return children;
    }
};

QAccessibleInterface* MakeAccessible(const QString&, QObject* object)
{
    const auto it = Registered().find(object);
    if (it == Registered().end())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    switch (it->second) {
    case AccessibleKind::Label: return new LabelAccessible(static_cast<QLabel*>(widget));
    case AccessibleKind::Edit: return new EditAccessible(static_cast<QLineEdit*>(widget));
    case AccessibleKind::Panel: return new ControlAccessible(widget, QAccessible::Grouping);
    case AccessibleKind::Option: return new RadioAccessible(static_cast<RadioWidget*>(widget));
    case AccessibleKind::Button: {
        auto* button = static_cast<ButtonWidget*>(widget);
        return new ClickableAccessible(button, QAccessible::PushButton,
                                       [button] { button->Owner()->Press(); });
    }
    case AccessibleKind::Container: return new ContainerAccessible(widget);
    case AccessibleKind::Decoration: return nullptr; // never asked for: no container lists it
    }
    return nullptr;
}

// Whether assistive technology is active, as Qt last told its observers (an assistive
// technology that connects later, or turns off, tells them again).
bool active = false;

// Assistive technology turned on or off: the options' tab stops follow.
class ActivationObserver : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool isActive) override
    {
        active = isActive;
        ForEachOption([](RadioWidget* option) { option->UpdateTabStop(); });
    }
};

} // namespace

void ForEachOption(const std::function<void(RadioWidget*)>& visit)
{
    std::vector<RadioWidget*> options;
    for (const auto& [object, kind] : Registered())
        if (kind == AccessibleKind::Option)
            options.push_back(static_cast<RadioWidget*>(const_cast<QObject*>(object)));
    for (RadioWidget* option : options)
        visit(option);
}

bool AssistiveTechnologyActive() { return active; }

namespace {

// Between Qt and assistive technology: text events of a field held until its focus has been
// announced, or dropped while it is quiet.
struct Held {
    QAccessible::Event type;
    int a, b;
};
std::map<const QObject*, std::vector<Held>>& HeldEvents()
{
    static std::map<const QObject*, std::vector<Held>> held;
    return held;
}
std::map<const QObject*, int>& Quiet()
{
    static std::map<const QObject*, int> quiet;
    return quiet;
}
QAccessible::UpdateHandler previousUpdate = nullptr;
void UpdateAccessibility(QAccessibleEvent* event);

// Hands an event on the way Qt would have.
void PassOn(QAccessibleEvent* event)
{
    QAccessible::installUpdateHandler(previousUpdate);
    QAccessible::updateAccessibility(event);
    previousUpdate = QAccessible::installUpdateHandler(UpdateAccessibility);
}

bool IsTextEvent(QAccessible::Event type)
{
    return type == QAccessible::TextSelectionChanged || type == QAccessible::TextCaretMoved;
}

void Release(const QObject* field)
{
    const auto it = HeldEvents().find(field);
    if (it == HeldEvents().end())
        return;
    const std::vector<Held> held = std::move(it->second);
    HeldEvents().erase(it);
    auto* object = const_cast<QObject*>(field);
    for (const Held& h : held) {
        if (h.type == QAccessible::TextSelectionChanged) {
            QAccessibleTextSelectionEvent event(object, h.a, h.b);
            PassOn(&event);
        } else {
            QAccessibleTextCursorEvent event(object, h.a);
            PassOn(&event);
        }
    }
}

void UpdateAccessibility(QAccessibleEvent* event)
{
    QObject* object = event->object();
    if (object && IsTextEvent(event->type()) && Quiet().count(object))
        return;
    if (object && IsTextEvent(event->type()) && HeldEvents().count(object)) {
        if (event->type() == QAccessible::TextSelectionChanged) {
            auto* selection = static_cast<QAccessibleTextSelectionEvent*>(event);
            HeldEvents()[object].push_back(
                {event->type(), selection->selectionStart(), selection->selectionEnd()});
        } else {
            HeldEvents()[object].push_back(
                {event->type(), static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition(),
                 0});
        }
        return;
    }
    PassOn(event);
    if (object && event->type() == QAccessible::Focus)
        Release(object);
}

} // namespace

void HoldTextEventsUntilFocus(const QObject* field)
{
    HeldEvents()[field];
    // Where no focus is announced (a window that is not active), the events go on by themselves.
    QTimer::singleShot(0, const_cast<QObject*>(field), [field] { Release(field); });
}

QuietTextEvents::QuietTextEvents(const QObject* field) : field_(field) { ++Quiet()[field_]; }
QuietTextEvents::~QuietTextEvents()
{
    if (--Quiet()[field_] == 0)
        Quiet().erase(field_);
}

void InstallAccessibility()
{
    QAccessible::installFactory(MakeAccessible);
    static ActivationObserver observer;
    active = QAccessible::isActive();
    QAccessible::installActivationObserver(&observer);
    previousUpdate = QAccessible::installUpdateHandler(UpdateAccessibility);
}

void RegisterAccessible(const QObject* widget, AccessibleKind kind) { Registered()[widget] = kind; }
void UnregisterAccessible(const QObject* widget)
{
    Registered().erase(widget);
    HeldEvents().erase(widget);
}
