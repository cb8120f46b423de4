#include "platform/controls/RadioButton.h"

#include "platform/controls/Shared.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>

#include <algorithm>

namespace {

// An option: Qt's own exclusivity and click focus are off; the control does both.
class RadioWidget : public QRadioButton {
    Q_OBJECT

public:
    RadioWidget(QWidget* parent, TRadioButton* owner);
    TRadioButton* Owner() const { return owner_; }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TRadioButton* owner_;
    bool pressed_ = false;
};

// An option reads as a radio button, checked or not (Qt would say check box, as the layer does its
// own exclusivity); its click picks it.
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

QAccessibleInterface* MakeAccessible(const QString&, QObject* object)
{
    auto* radio = qobject_cast<RadioWidget*>(object);
    return radio ? new RadioAccessible(radio) : nullptr;
}

// Whether assistive technology is active, as Qt last told its observers (one that connects later,
// or turns off, tells them again). Every option's tab stop follows it.
bool assistiveTechnology = false;

class ActivationObserver : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        assistiveTechnology = active;
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* radio = qobject_cast<RadioWidget*>(widget))
                radio->Owner()->UpdateTabStop();
    }
};

RadioWidget::RadioWidget(QWidget* parent, TRadioButton* owner) : QRadioButton(parent), owner_(owner)
{
    static const bool installed = [] {
        QAccessible::installFactory(MakeAccessible);
        static ActivationObserver observer;
        assistiveTechnology = QAccessible::isActive();
        QAccessible::installActivationObserver(&observer);
        return true;
    }();
    (void)installed;
    setAutoExclusive(false);
    // The focus comes from a left press, the keyboard or the program, never from another button.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::toggled, this, [this] {
        for (TControl* sibling : owner_->Parent()->Controls())
            if (auto* radio = dynamic_cast<TRadioButton*>(sibling))
                radio->UpdateTabStop();
    });
}

void RadioWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return event->ignore();
    setFocus(Qt::MouseFocusReason);
    pressed_ = true;
    setDown(true);
}

void RadioWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_)
        setDown(rect().contains(event->position().toPoint()));
}

void RadioWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressed_)
        return event->ignore();
    pressed_ = false;
    setDown(false);
    if (rect().contains(event->position().toPoint()))
        owner_->Pick();
}

void RadioWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        if (!event->isAutoRepeat())
            setDown(true);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        TControl* partner = owner_->Parent()->NextInTabOrder(owner_, Forward(event->key()));
        if (auto* radio = dynamic_cast<TRadioButton*>(partner); radio && radio != owner_) {
            radio->Widget()->setFocus(Qt::TabFocusReason);
            radio->Pick();
        }
        return;
    }
    default: QWidget::keyPressEvent(event);
    }
}

void RadioWidget::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown()) {
        setDown(false);
        owner_->Pick();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void RadioWidget::focusOutEvent(QFocusEvent* event)
{
    setDown(false);
    pressed_ = false;
    QRadioButton::focusOutEvent(event);
}

QRadioButton* RadioOf(const TRadioButton* option)
{
    return static_cast<QRadioButton*>(option->Widget());
}

} // namespace

TRadioButton::TRadioButton(TWinControl* parent)
    : TWinControl(parent, new RadioWidget(parent->ClientWidget(), this))
{
}

std::string TRadioButton::Caption() const { return RadioOf(this)->text().toStdString(); }
void TRadioButton::SetCaption(std::string_view caption) { RadioOf(this)->setText(Q(caption)); }
bool TRadioButton::Checked() const { return RadioOf(this)->isChecked(); }

void TRadioButton::Pick()
{
    if (RadioOf(this)->isChecked())
        return;
    RadioOf(this)->setChecked(true);
    for (TControl* sibling : Parent()->Controls())
        if (auto* other = dynamic_cast<TRadioButton*>(sibling); other && other != this)
            RadioOf(other)->setChecked(false);
    Click();
}

void TRadioButton::Load(const TControlRecord& record)
{
    TControl::Load(record);
    SetCaption(record.Caption);
}

void TRadioButton::UpdateTabStop()
{
    bool stop = Checked();
    if (!stop && assistiveTechnology) {
        const std::vector<TControl*> pair = ByTabOrder(Parent());
        stop = !pair.empty() && pair.front() == this &&
               std::none_of(pair.begin(), pair.end(), [](TControl* c) {
                   auto* radio = dynamic_cast<TRadioButton*>(c);
                   return radio && radio->Checked();
               });
    }
    Widget()->setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

#include "RadioButton.moc"
