/*
 * Implements one option of an exclusive group on a Qt radio button whose own exclusivity is off. A
 * mouse click, Space, an arrow key and an assistive press all end in Pick, which checks the
 * option, clears its siblings and then raises the click. Each change of a check mark works out the
 * tab stops of the options under the same parent again. Those also depend on flags shared by the
 * whole file, fed by Qt's activation observer and by asynchronous answers from the session bus; a
 * change there refreshes the options of the whole application.
 */
#include "platform/controls/RadioButton.h"

#include "platform/controls/Shared.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>

#include <algorithm>
#include <optional>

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
    // A left press that began here is still held. It is kept apart from isDown(), which goes false
    // when the pointer leaves the rectangle and true again when it returns.
    bool pressed_ = false;
};

// An option reads as a radio button, checked or not (Qt would say check box, as the layer does its
// own exclusivity); its click picks it. From Qt 6.8 on, it says its place in its pair ("1 of 2")
// as the object attributes posinset and setsize, which screen readers read for a group.
class RadioAccessible : public ClickableAccessible
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    ,
                        public QAccessibleAttributesInterface
#endif
{
public:
    explicit RadioAccessible(RadioWidget* radio)
        : ClickableAccessible(radio, QAccessible::RadioButton, [radio] { radio->Owner()->Pick(); })
    {
    }

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        // The cast moves the pointer to the second base; a bare `this` turned into void* would
        // point at the wrong subobject.
        if (t == QAccessible::AttributesInterface)
            return static_cast<QAccessibleAttributesInterface*>(this);
        return ClickableAccessible::interface_cast(t);
    }
    QList<QAccessible::Attribute> attributeKeys() const override
    {
        return {QAccessible::Attribute::Custom};
    }
    QVariant attributeValue(QAccessible::Attribute key) const override
    {
        if (key != QAccessible::Attribute::Custom)
            return {};
        const TRadioButton* option = static_cast<RadioWidget*>(widget())->Owner();
        int position = 0, size = 0;
        // Controls of other kinds are not counted: for a prompt followed by options A and B,
        // asking B gives position 2 and size 2.
        for (TControl* c : ByTabOrder(option->Parent()))
            if (auto* other = dynamic_cast<TRadioButton*>(c)) {
                ++size;
                if (other == option)
                    position = size;
            }
        return QVariant::fromValue(
            QHash<QString, QString>{{QStringLiteral("posinset"), QString::number(position)},
                                    {QStringLiteral("setsize"), QString::number(size)}});
    }
#endif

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

// Whether assistive technology is on, for every option's tab stop: Qt's bridge active, as Qt last
// told its observers, and the desktop's accessibility turned on, where a desktop has an
// accessibility bus (unknown without one; off until its first answer; left out when the user
// keeps Qt's bridge always on).
bool qtActive = false;
// Empty means that no answer was ever received, which AssistiveTechnologyOn takes as on once no
// first answer is awaited.
std::optional<bool> desktopOn;
bool desktopAsked = false; // its first answer awaited

void UpdateEveryTabStop()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* radio = qobject_cast<RadioWidget*>(widget))
            radio->Owner()->UpdateTabStop();
}

class ActivationObserver : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool active) override
    {
        // The flag is stored before the refresh, because UpdateTabStop reads it.
        qtActive = active;
        UpdateEveryTabStop();
    }
};

// The desktop's accessibility as its bus launcher says (org.a11y.Status: IsEnabled, as a screen
// reader sets it, or ScreenReaderEnabled), read as it starts or comes and followed as it changes.
class DesktopAccessibility : public QObject {
    Q_OBJECT

public:
    explicit DesktopAccessibility(QObject* parent)
        : QObject(parent), bus_(QDBusConnection::sessionBus())
    {
        // Without a session bus desktopAsked stays false and desktopOn empty, so Qt's own state
        // decides alone.
        if (!bus_.isConnected())
            return;
        // Reads again whenever the service gains an owner, as after a restart of the launcher.
        watcher_ = new QDBusServiceWatcher(QLatin1String(kService), bus_,
                                           QDBusServiceWatcher::WatchForRegistration, this);
        connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this,
                &DesktopAccessibility::Read);
        // The string-based connection finds Changed by its signature at run time, so it must stay
        // a slot with exactly these argument types.
        bus_.connect(QLatin1String(kService), QLatin1String(kPath),
                     QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this,
                     SLOT(Changed(QString, QVariantMap, QStringList)));
        desktopAsked = true;
        Read();
    }

private slots:
    void Changed(const QString& interface, const QVariantMap&, const QStringList&)
    {
        // The values carried by the signal are ignored and both properties read afresh, since
        // desktopOn joins the two and a signal may carry only one.
        if (interface == QLatin1String(kInterface))
            Read();
    }

private:
    static constexpr const char* kService = "org.a11y.Bus";
    static constexpr const char* kPath = "/org/a11y/bus";
    static constexpr const char* kInterface = "org.a11y.Status";

    // Sends the query and returns without waiting; the answer is handled later from the event
    // loop, so the interface never stalls on the bus.
    void Read()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QLatin1String(kService), QLatin1String(kPath),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
        get << QLatin1String(kInterface);
        auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(get), this);
        connect(call, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* c) {
            // Deletion is deferred because the watcher is still emitting the signal that runs this
            // code.
            c->deleteLater();
            const QDBusPendingReply<QVariantMap> reply = *c;
            if (!reply.isError()) {
                const QVariantMap status = reply.value();
                // A property missing from the reply counts as false; IsEnabled false with
                // ScreenReaderEnabled true still gives on.
                desktopOn = status.value(QStringLiteral("IsEnabled")).toBool() ||
                            status.value(QStringLiteral("ScreenReaderEnabled")).toBool();
            }
            // Cleared on an error too: a first query that fails leaves desktopOn empty, and the
            // options then follow Qt's state instead of waiting for ever. A later failure keeps
            // the last known answer.
            desktopAsked = false;
            UpdateEveryTabStop();
        });
    }

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_ = nullptr;
};

// While Qt's bridge is inactive the result is false. While it is active and not kept on by the
// user, a pending first answer gives false, no answer at all gives true, and a received answer is
// used as it is.
bool AssistiveTechnologyOn()
{
    static const bool keptOn = AccessibilityKeptOnByUser();
    return qtActive && (keptOn || (!desktopAsked && desktopOn.value_or(true)));
}

RadioWidget::RadioWidget(QWidget* parent, TRadioButton* owner) : QRadioButton(parent), owner_(owner)
{
    // The process-wide set-up runs once, with the first option created.
    static const bool installed = [] {
        QAccessible::installFactory(MakeAccessible);
        static ActivationObserver observer;
        // The observer hears only of later changes, so the present state has to be read here.
        qtActive = QAccessible::isActive();
        QAccessible::installActivationObserver(&observer);
        // Only where Qt has an accessibility bridge, which talks to the same session bus.
        const QString platform = QGuiApplication::platformName();
        if (platform.startsWith(QLatin1String("xcb")) ||
            platform.startsWith(QLatin1String("wayland")))
            new DesktopAccessibility(qApp);
        return true;
    }();
    (void)installed;
    setAutoExclusive(false);
    // The focus comes from a left press, the keyboard or the program, never from another button.
    setFocusPolicy(Qt::NoFocus);
    // This fires for setChecked as well, so both halves of Pick pass through it. All siblings are
    // refreshed, not just this option, because the first option's tab stop depends on whether any
    // other is checked.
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
    // The focus policy accepts no clicks, so the press has to take the focus itself.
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
    // A release counts only after a press that began here and was not cancelled by a loss of focus
    // in between.
    if (event->button() != Qt::LeftButton || !pressed_)
        return event->ignore();
    // The press is settled before Pick, which ends in Click and may run the program's handler.
    pressed_ = false;
    setDown(false);
    if (rect().contains(event->position().toPoint()))
        owner_->Pick();
}

void RadioWidget::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
        // Repeats of a held Space are swallowed; the pick itself waits for the release.
        if (!event->isAutoRepeat())
            setDown(true);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_Right:
    case Qt::Key_Down: {
        TControl* partner = owner_->Parent()->NextInTabOrder(owner_, Forward(event->key()));
        // A neighbour that is no option, or the option itself, leaves everything as it is, yet the
        // arrow key is still consumed.
        if (auto* radio = dynamic_cast<TRadioButton*>(partner); radio && radio != owner_) {
            // The focus moves before the pick, so a click handler already finds it on the new
            // option. setFocus works although an unchecked option usually has no focus policy.
            radio->Widget()->setFocus(Qt::TabFocusReason);
            radio->Pick();
        }
        return;
    }
    // Goes past QRadioButton on purpose: its own key handling would compete with the handling
    // above.
    default: QWidget::keyPressEvent(event);
    }
}

void RadioWidget::keyReleaseEvent(QKeyEvent* event)
{
    // A Space pressed in another control and released here finds the button up and picks nothing.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown()) {
        setDown(false);
        owner_->Pick();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

// Losing the focus cancels a half-done press: with both flags cleared, neither the mouse release
// nor the Space release picks.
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

// The widget receives `this` before the base class is constructed, so RadioWidget's constructor
// may store the pointer but not call through it.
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
    // Checking this option before clearing the others means that no tab stop is worked out for a
    // group that is momentarily unanswered. For that moment two options are checked; the toggle of
    // the one being cleared then settles the stops.
    RadioOf(this)->setChecked(true);
    for (TControl* sibling : Parent()->Controls())
        if (auto* other = dynamic_cast<TRadioButton*>(sibling); other && other != this)
            RadioOf(other)->setChecked(false);
    // Raised last, so that a handler sees the group in its final state.
    Click();
}

void TRadioButton::Load(const TControlRecord& record)
{
    TControl::Load(record);
    SetCaption(record.Caption);
}

// For options A and B with neither checked, A is a stop only while assistive technology is on.
// Once B is checked, B is the stop and A is none.
void TRadioButton::UpdateTabStop()
{
    bool stop = Checked();
    if (!stop && AssistiveTechnologyOn()) {
        const std::vector<TControl*> pair = ByTabOrder(Parent());
        stop = !pair.empty() && pair.front() == this &&
               std::none_of(pair.begin(), pair.end(), [](TControl* c) {
                   auto* radio = dynamic_cast<TRadioButton*>(c);
                   return radio && radio->Checked();
               });
    }
    // NoFocus only takes the option out of the Tab chain; presses and arrow keys still focus it
    // through setFocus.
    Widget()->setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

#include "RadioButton.moc"
