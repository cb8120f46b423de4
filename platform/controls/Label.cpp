/*
 * Shows plain text that takes no focus and ties it to the control it names. Loading a record sets
 * the caption and size, then decides whether the label is mere decoration. That flag is read when
 * an accessible interface is requested and through IsDecoration. Linking a control makes it the
 * label's Qt buddy, which the accessible relations are built from.
 */
#include "platform/controls/Label.h"

#include "platform/controls/Shared.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace {

class LabelWidget : public QLabel {
    Q_OBJECT

public:
    explicit LabelWidget(QWidget* parent);
    // A label that names no control and holds no letter or digit is decoration: assistive
    // technology does not read it.
    bool decoration = false;
};

class LabelAccessible : public ControlAccessible {
public:
    explicit LabelAccessible(QLabel* label) : ControlAccessible(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        // The name is the caption itself, even if another accessible name was set on the widget.
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return ControlAccessible::text(t);
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto relations = ControlAccessible::relations(match);
        QWidget* buddy = static_cast<QLabel*>(widget())->buddy();
        // The buddy is added only when the caller's filter includes label relations.
        if (buddy && (match & QAccessible::Label))
            relations.append({QAccessible::queryAccessibleInterface(buddy), QAccessible::Label});
        return relations;
    }
};

QAccessibleInterface* MakeAccessible(const QString&, QObject* object)
{
    auto* label = qobject_cast<LabelWidget*>(object);
    return label && !label->decoration ? new LabelAccessible(label) : nullptr;
}

LabelWidget::LabelWidget(QWidget* parent) : QLabel(parent)
{
    static const bool factory = (QAccessible::installFactory(MakeAccessible), true);
    (void)factory;
    // Qt would otherwise guess the format, and a caption such as "<b>" could be taken as markup.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
}

LabelWidget* LabelOf(const TLabel* label) { return static_cast<LabelWidget*>(label->Widget()); }

} // namespace

bool IsDecoration(const QObject* object)
{
    const auto* label = qobject_cast<const LabelWidget*>(object);
    // A null pointer or an object of another class fails the cast and gives false.
    return label && label->decoration;
}

TLabel::TLabel(TWinControl* parent) : TControl(parent, new LabelWidget(parent->ClientWidget()))
{
    Widget()->lower(); // labels are drawn on the parent's surface, under its other controls
}

std::string TLabel::Caption() const { return LabelOf(this)->text().toStdString(); }

void TLabel::SetCaption(std::string_view caption)
{
    LabelOf(this)->setText(Q(caption));
    // Passing the current setting back measures the new text; with auto-size off it changes
    // nothing.
    SetAutoSize(autoSize_);
}

void TLabel::SetFocusControl(TWinControl* control)
{
    LabelOf(this)->setBuddy(control->Widget());
    // The text is copied as it stands now, so the caption must be set before the control is
    // linked.
    control->Widget()->setAccessibleName(LabelOf(this)->text());
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    // Turning it off leaves the label at its present size.
    if (!autoSize_)
        return;
    LabelWidget* label = LabelOf(this);
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}

void TLabel::Load(const TControlRecord& record)
{
    TControl::Load(record);
    SetCaption(record.Caption);
    SetAutoSize(record.AutoSize);
    const QString text = Q(record.Caption);
    // "---" with no focus control is decoration, and so is an empty caption; "Step 1" is not, nor
    // is "---" when it names a control.
    LabelOf(this)->decoration =
        record.FocusControl.empty() &&
        std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

#include "Label.moc"
