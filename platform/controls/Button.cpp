/*
 * Brings mouse, key and assistive technology presses of a Qt push button together in the control's
 * Click, which raises OnClick. Mouse clicks arrive through Qt's clicked signal, while plain Enter
 * and the accessible action call Press directly. Arrow keys raise nothing: they move the focus
 * among the parent's children in tab order.
 */
#include "platform/controls/Button.h"

#include "platform/controls/Shared.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>

namespace {

class ButtonWidget : public QPushButton {
    Q_OBJECT

public:
    ButtonWidget(QWidget* parent, TButton* owner);
    TButton* Owner() const { return owner_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TButton* owner_;
};

QAccessibleInterface* MakeAccessible(const QString&, QObject* object)
{
    auto* button = qobject_cast<ButtonWidget*>(object);
    if (!button)
        return nullptr;
    return new ClickableAccessible(button, QAccessible::PushButton,
                                   [button] { button->Owner()->Press(); });
}

ButtonWidget::ButtonWidget(QWidget* parent, TButton* owner) : QPushButton(parent), owner_(owner)
{
    // A function-local static is initialised once, so the factory is installed with the first
    // button and not again for later ones.
    static const bool factory = (QAccessible::installFactory(MakeAccessible), true);
    (void)factory;
    setAutoDefault(false);
    // A tab stop; the focus comes from a left press only, never from another button.
    setFocusPolicy(Qt::TabFocus);
}

void ButtonWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return event->ignore();
    // The tab-only focus policy keeps Qt from focusing on a click, so it is done here, before the
    // base class can raise the click.
    setFocus(Qt::MouseFocusReason);
    QPushButton::mousePressEvent(event);
}

void ButtonWidget::keyPressEvent(QKeyEvent* event)
{
    // Enter on the numeric pad carries the keypad modifier; masked out, it presses like Return.
    // Shift+Enter still goes to the base class.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (mods == Qt::NoModifier) {
            owner_->Press();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        // Null means this button has no tab position; the key is consumed all the same, so Qt's
        // own arrow handling does not run.
        if (TControl* next = owner_->Parent()->NextInTabOrder(owner_, Forward(event->key())))
            next->Widget()->setFocus(Qt::TabFocusReason);
        return;
    }
    default: break;
    }
    QPushButton::keyPressEvent(event);
}

QPushButton* PushButtonOf(const TButton* button)
{
    return static_cast<QPushButton*>(button->Widget());
}

} // namespace

TButton::TButton(TWinControl* parent)
    : TWinControl(parent, new ButtonWidget(parent->ClientWidget(), this))
{
    QObject::connect(PushButtonOf(this), &QPushButton::clicked, Widget(), [this] { Click(); });
}

std::string TButton::Caption() const { return PushButtonOf(this)->text().toStdString(); }
void TButton::SetCaption(std::string_view caption) { PushButtonOf(this)->setText(Q(caption)); }

void TButton::Load(const TControlRecord& record)
{
    TControl::Load(record);
    SetCaption(record.Caption);
}

#include "Button.moc"
