// The accessibility bridge: how the layer's widgets read to assistive technology where Qt alone
// would read them otherwise. Panels read as groups, options as radio buttons (Qt would say check
// boxes, as the layer does its own exclusivity), and decoration not at all.
#include "platform/Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>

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

// An option reads as a radio button; pressing it picks it.
class RadioAccessible : public QAccessibleWidget {
public:
    explicit RadioAccessible(RadioWidget* radio)
        : QAccessibleWidget(radio, QAccessible::RadioButton)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = Radio()->isChecked();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return Radio()->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return QAccessibleWidget::actionNames() << pressAction();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction())
            Radio()->Owner()->Pick();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    RadioWidget* Radio() const { return static_cast<RadioWidget*>(widget()); }
};

// A surface that holds controls, leaving out the decoration among them.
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
    std::vector<QWidget*> Children() const
    {
        std::vector<QWidget*> children;
        for (QObject* o : widget()->children())
            if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow() && !IsDecoration(o))
                children.push_back(static_cast<QWidget*>(o));
        return children;
    }
};

QAccessibleInterface* ControlAccessible(const QString&, QObject* object)
{
    const auto it = Registered().find(object);
    if (it == Registered().end())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    switch (it->second) {
    case AccessibleKind::Panel: return new QAccessibleWidget(widget, QAccessible::Grouping);
    case AccessibleKind::Option: return new RadioAccessible(static_cast<RadioWidget*>(widget));
    case AccessibleKind::Container: return new ContainerAccessible(widget);
    case AccessibleKind::Decoration: return nullptr; // never asked for: no container lists it
    }
    return nullptr;
}

} // namespace

void RegisterAccessible(const QObject* widget, AccessibleKind kind) { Registered()[widget] = kind; }
void UnregisterAccessible(const QObject* widget) { Registered().erase(widget); }
void InstallAccessibility() { QAccessible::installFactory(ControlAccessible); }
