/*
 * Backs the panel control with a white widget that neither click nor Tab focuses and that
 * assistive technology meets as a grouping.
 */
#include "platform/controls/Panel.h"

#include "platform/controls/Shared.h"

#include <QWidget>

namespace {

class PanelWidget : public QWidget {
    Q_OBJECT

public:
    explicit PanelWidget(QWidget* parent);
};

QAccessibleInterface* MakeAccessible(const QString&, QObject* object)
{
    auto* panel = qobject_cast<PanelWidget*>(object);
    return panel ? new ControlAccessible(panel, QAccessible::Grouping) : nullptr;
}

PanelWidget::PanelWidget(QWidget* parent) : QWidget(parent)
{
    // The static initialiser runs once, at the first panel, so the factory is installed a single
    // time.
    static const bool factory = (QAccessible::installFactory(MakeAccessible), true);
    (void)factory;
    SetWhite(this);
    setFocusPolicy(Qt::NoFocus);
}

} // namespace

TPanel::TPanel(TWinControl* parent) : TWinControl(parent, new PanelWidget(parent->ClientWidget()))
{
}

#include "Panel.moc"
