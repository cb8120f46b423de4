/*
 * Keeps a tree of controls beside the Qt widgets and lays out the aligned children. A control
 * enters its parent's list while it is being constructed, and each ancestor is then told of it.
 * Layout runs again when the client area is resized, through an event filter, or when an alignment
 * is set. Tab order is worked out from the children at each request, so a changed position needs
 * no update elsewhere.
 */
#include "platform/controls/Control.h"

#include "platform/Forms.h"
#include "platform/controls/Shared.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace {

// Lays out the aligned children of a control whenever its client area is resized.
class AlignFilter : public QObject {
public:
    explicit AlignFilter(TWinControl* owner) : owner_(owner) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            owner_->Realign();
        // False lets the client widget handle the resize too.
        return false;
    }

private:
    TWinControl* owner_;
};

} // namespace

std::vector<TControl*> ByTabOrder(const TWinControl* parent)
{
    std::vector<TControl*> ordered;
    for (TControl* c : parent->Controls())
        if (c->TabOrder() >= 0)
            ordered.push_back(c);
    // Stable, so children with equal positions keep their creation order: positions 2, 0, -1, 0
    // give the second, fourth and first child.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    return ordered;
}

TControl::TControl(TWinControl* parent, QWidget* widget) : parent_(parent), widget_(widget)
{
    if (parent_) {
        parent_->controls_.push_back(this);
        // This runs inside the base constructor: an override of DescendantAdded gets a control
        // whose derived part does not exist yet.
        for (TWinControl* p = parent_; p; p = p->Parent())
            p->DescendantAdded(this);
    }
}

TControl::~TControl() = default;

void TControl::Load(const TControlRecord& record)
{
    if (!record.ControlData.empty())
        LoadControlData(record.ControlData);
    if (!record.Description.empty())
        widget_->setAccessibleDescription(Q(record.Description));
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

void TControl::SetAlign(TAlign align)
{
    // Stored first, because Realign reads it.
    align_ = align;
    if (parent_)
        parent_->Realign();
}

void TControl::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }
void TControl::FocusFromKeyboard() { widget_->setFocus(Qt::TabFocusReason); }

void TControl::Click()
{
    if (OnClick && Application)
        Application->Dispatch(OnClick, this);
}

TWinControl::TWinControl(TWinControl* parent, QWidget* widget, QWidget* client)
    : TControl(parent, widget), client_(nullptr), alignFilter_(new AlignFilter(this))
{
    // Without a separate client, children sit directly in the control's own widget.
    SetClientWidget(client ? client : widget);
}

void TWinControl::SetClientWidget(QWidget* client)
{
    // The one filter moves with the client area, and is deleted with it.
    if (client_)
        client_->removeEventFilter(alignFilter_);
    client_ = client;
    alignFilter_->setParent(client_);
    client_->installEventFilter(alignFilter_);
}

void TWinControl::Realign()
{
    const QRect area = client_->rect();
    int left = 0;
    for (TControl* c : controls_)
        if (c->Align() == alLeft) {
            c->SetBounds(left, 0, c->Widget()->width(), area.height());
            // The width is read back after SetBounds, since Qt may have held it to the widget's
            // size limits.
            left += c->Widget()->width();
        }
    // A second pass, so the remainder is known whatever the creation order: in a 300-pixel area,
    // left children of 80 and 50 leave 170 from x = 130.
    for (TControl* c : controls_)
        if (c->Align() == alClient)
            c->SetBounds(left, 0, std::max(0, area.width() - left), area.height());
}

TControl* TWinControl::NextInTabOrder(const TControl* control, bool forward) const
{
    const std::vector<TControl*> ordered = ByTabOrder(this);
    const auto it = std::find(ordered.begin(), ordered.end(), control);
    if (it == ordered.end() || ordered.empty())
        return nullptr;
    const auto n = static_cast<std::ptrdiff_t>(ordered.size());
    const auto i = it - ordered.begin();
    // Adding n - 1 steps back without going negative: with three children, back from index 0 gives
    // (0 + 2) % 3 = 2.
    return ordered[static_cast<std::size_t>((i + (forward ? 1 : n - 1)) % n)];
}
