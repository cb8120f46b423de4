/*
 * Supplies what the controls share: a fixed light palette, widget colouring, a one-pixel frame and
 * the accessible base classes. ClickableAccessible handles the caption and the press and leaves
 * the rest to ControlAccessible, which adds to Qt's state whether an ancestor's rectangle hides
 * the widget. A press runs the callback given at construction.
 */
#include "platform/controls/Shared.h"

#include <QAbstractButton>
#include <QPainter>
#include <QWidget>

QPalette LightPalette()
{
    // Black texts, light grey buttons with their shades, a blue selection: the standard window of
    // the original platform, every role set so that nothing of the desktop's palette shows through.
    const QPalette derived(QColor(240, 240, 240), QColor(Qt::white));
    QPalette light;
    for (int group = 0; group < QPalette::NColorGroups; ++group)
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            // Setting each brush marks its role as set, which makes it hold when Qt merges
            // palettes.
            light.setBrush(g, r, derived.brush(g, r));
        }
    // The special colours must follow the loop, which would otherwise overwrite them.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        light.setColor(g, QPalette::Highlight, QColor(0, 120, 215));
        light.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    light.setColor(QPalette::Disabled, QPalette::Highlight, QColor(204, 204, 204));
    // Without a group, setColor applies to all of them.
    light.setColor(QPalette::PlaceholderText, QColor(109, 109, 109));
    light.setColor(QPalette::Link, QColor(0, 102, 204));
    light.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    light.setColor(QPalette::ToolTipText, Qt::black);
    return light;
}

void SetColor(QWidget* widget, TColor color)
{
    // Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    const QColor rgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, rgb);
    palette.setColor(QPalette::Base, rgb);
    widget->setPalette(palette);
    // Without this a plain child widget would not paint its background colour.
    widget->setAutoFillBackground(true);
}

void DrawFrame(QPainter& painter, const QRect& rect)
{
    const QRect& r = rect;
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), kWindowFrame);
    // QRect's bottom and right are the last pixels inside, so these strips stay within the
    // rectangle.
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), kWindowFrame);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), kWindowFrame);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), kWindowFrame);
}

namespace {

// Whether the widget lies wholly outside what one of its ancestors shows of it: a control
// scrolled out of its pane's view.
bool OutOfView(const QWidget* widget)
{
    // Every ancestor up to the window is tested, since the direct parent may be a tall content
    // surface that contains the control while the view above it does not. Partly visible counts as
    // in view.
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

} // namespace

QAccessible::State ControlAccessible::state() const
{
    QAccessible::State s = QAccessibleWidget::state();
    s.offscreen = s.offscreen || OutOfView(widget());
    return s;
}

ClickableAccessible::ClickableAccessible(QAbstractButton* button, QAccessible::Role role,
                                         std::function<void()> click)
    : ControlAccessible(button, role), click_(std::move(click))
{
}

QString ClickableAccessible::text(QAccessible::Text t) const
{
    // An accessible name set explicitly wins over the caption.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
        return static_cast<QAbstractButton*>(widget())->text();
    return ControlAccessible::text(t);
}

QStringList ClickableAccessible::actionNames() const
{
    return ControlAccessible::actionNames() << pressAction();
}

void ClickableAccessible::doAction(const QString& action)
{
    if (action != pressAction())
        return ControlAccessible::doAction(action);
    // The focus is taken first, because the click may run a handler that moves it elsewhere.
    widget()->setFocus(Qt::MouseFocusReason);
    click_();
}
