// The scroll box: a one-pixel border around a view of its content, a vertical scroll bar while
// the content is taller than the view, and scrolling to whatever control inside takes the focus.
#include "platform/controls/ScrollBox.h"

#include "platform/controls/Shared.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <map>

namespace {

// The offset changes only through the requests of the bar's arrows, track, thumb and menu: the
// middle button, which in some styles jumps to the clicked spot, does nothing.
class ScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Accepting the event also keeps it from travelling on to the parent. The release is
        // swallowed likewise, so QScrollBar never sees half a click.
        if (event->button() == Qt::MiddleButton)
            return event->accept();
        QScrollBar::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::MiddleButton)
            return event->accept();
        QScrollBar::mouseReleaseEvent(event);
    }
};

// What the box scrolls: a surface that lists its controls to assistive technology in reading
// order, row by row from the top (controls whose middles lie within a few pixels share a row: a
// prompt and its answer), each row from the left; decoration left out.
class ScrollContent : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
};

// Nothing is cached: each query builds the list again from the present geometry, so the order
// follows moved controls. Count, index and child agree because all three use Children().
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
        // A null child is searched for as a null pointer, which the list never holds, and so gives
        // -1.
        const auto it =
            std::find(children.begin(), children.end(), child ? child->object() : nullptr);
        return it == children.end() ? -1 : static_cast<int>(it - children.begin());
    }

private:
    static constexpr int kSameRow = 8; // pixels between the middles of a row's controls

    // Works in two passes: sort by vertical middle, then cut into rows and sort each by its left
    // edge. A single comparison with a tolerance would not be a consistent ordering, which the
    // sort requires.
    std::vector<QWidget*> Children() const
    {
        std::vector<QWidget*> children;
        for (QObject* o : widget()->children())
            if (o->isWidgetType() && !static_cast<QWidget*>(o)->isWindow() && !IsDecoration(o))
                children.push_back(static_cast<QWidget*>(o));
        auto middle = [](const QWidget* w) { return w->y() + w->height() / 2; };
        std::stable_sort(children.begin(), children.end(),
                         [&](QWidget* a, QWidget* b) { return middle(a) < middle(b); });
        // The distance is taken from the row's first control, not from the previous one: middles
        // 10, 16 and 22 give a row of 10 and 16, and 22 starts the next, being 12 away. A distance
        // of exactly 8 still shares the row. The first control is at distance 0, so every round
        // advances.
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
    auto* content = qobject_cast<ScrollContent*>(object);
    // A null result tells Qt that this factory does not serve the object, so that it can try
    // others.
    return content ? new ContainerAccessible(content) : nullptr;
}

// Nests the content in a view that clips it and scrolls by moving the content to a negative
// position. offset_ is the master value and the bar mirrors it. Changes take effect through Apply,
// which does not check the range; its callers do.
class ScrollBoxWidget : public QWidget {
public:
    // The owner is still under construction here, so its pointer is only stored.
    ScrollBoxWidget(QWidget* parent, TScrollBox* owner)
        : QWidget(parent), owner_(owner), view_(new QWidget(this)),
          content_(new ScrollContent(view_)), bar_(new ScrollBar(Qt::Vertical, this))
    {
        static const bool factory = (QAccessible::installFactory(MakeAccessible), true);
        (void)factory;
        SetWhite(this);
        SetWhite(content_);
        setFocusPolicy(Qt::NoFocus);
        bar_->setFocusPolicy(Qt::NoFocus);
        bar_->setSingleStep(8);
        bar_->setTracking(false); // the content follows the thumb when it is released
        bar_->hide();
        // Requests from the user arrive here already limited to the bar's range.
        QObject::connect(bar_, &QScrollBar::valueChanged, this, [this](int v) { Apply(v); });
    }
    QWidget* Content() const { return content_; }
    QScrollBar* Bar() const { return bar_; }
    int Offset() const { return offset_; }
    // Only stores the value; it neither limits it nor moves the content, so UpdateExtent has to
    // follow.
    void SetOffset(int offset) { offset_ = offset; }
    // The border takes one pixel at the top and one at the bottom: a box 102 high has a view of
    // 100. A box smaller than its border gives 0.
    int ViewHeight() const { return std::max(0, height() - 2); }
    int ContentHeight() const
    {
        int bottom = 0;
        // QRect's bottom is the last row inside, hence the 1: a control at 90 with height 20 ends
        // at 109 and needs 110. Positions are relative to the content, so scrolling does not alter
        // the result. Without controls it is 0.
        for (TControl* c : owner_->Controls())
            bottom = std::max(bottom, c->Widget()->geometry().bottom() + 1);
        return bottom;
    }
    int MaxOffset() const { return std::max(0, ContentHeight() - ViewHeight()); }

    void ScrollTo(int target) { Apply(std::clamp(target, 0, MaxOffset())); }

    void UpdateExtent()
    {
        const int h = ContentHeight(), v = ViewHeight();
        // This depends on heights alone, so narrowing the view for the bar cannot change the
        // answer and one pass is enough.
        const bool barShown = h > v;
        const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar_);
        const int viewWidth = std::max(0, width() - 2 - (barShown ? extent : 0));
        view_->setGeometry(1, 1, viewWidth, v);
        bar_->setGeometry(1 + viewWidth, 1, extent, v);
        bar_->setVisible(barShown);
        int contentWidth = viewWidth;
        for (TControl* c : owner_->Controls())
            contentWidth = std::max(contentWidth, c->Widget()->geometry().right() + 1);
        // At least as high as the view, so that short content still fills it with white.
        content_->resize(contentWidth, std::max(h, v));
        {
            // setRange may pull the bar's value in and report it; unblocked, that would reach
            // Apply and overwrite offset_ before it is limited below.
            const QSignalBlocker block(bar_);
            // Content of 300 in a view of 100 gives a range of 0 to 200.
            bar_->setRange(0, std::max(0, h - v));
            bar_->setPageStep(std::max(1, v));
        }
        // Limits the offset after content shrinks or the view grows: at offset 200 with a view of
        // 100, content cut from 300 to 250 brings it to 150.
        Apply(std::clamp(offset_, 0, MaxOffset()));
    }

    void Watch(TControl* control)
    {
        watched_[control->Widget()] = control;
        control->Widget()->installEventFilter(this);
    }

    // Edges are measured from the top of the view, less the control's margin. With a view of 100,
    // offset 0 and no margin, a control at 150 with height 20 ends at 170, so the offset becomes
    // 70 and its lower edge meets the view's. A control already fully shown moves nothing.
    void ShowInner(const TControl* control)
    {
        QWidget* widget = control->Widget();
        // mapTo below requires the content to be an ancestor of the widget.
        if (!content_->isAncestorOf(widget))
            return;
        const int margin = control->InnerMargin();
        const QPoint at = widget->mapTo(content_, QPoint(0, 0));
        const int top = at.y() + margin - offset_;
        int bottom = at.y() + widget->height() - margin - offset_;
        const int v = ViewHeight();
        if (top < 0) {
            ScrollTo(offset_ + top);
        } else if (bottom > v) {
            // A control taller than the view is aligned by its top: at 200 with height 150, bottom
            // is cut from 350 to 300 and the offset becomes 200.
            if (bottom - top > v)
                bottom = top + v;
            ScrollTo(offset_ + bottom - v);
        }
    }

protected:
    void resizeEvent(QResizeEvent*) override { UpdateExtent(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        DrawFrame(painter, rect());
    }
    void wheelEvent(QWheelEvent* event) override
    {
        // The wheel goes through the bar, so the bar's steps and limits apply to it.
        if (bar_->isVisible())
            QCoreApplication::sendEvent(bar_, event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            const auto it = watched_.find(watched);
            // Focus that comes back (to the window, from a popup or from the menu bar) is no
            // new arrival.
            if (it != watched_.end() && reason != Qt::ActiveWindowFocusReason &&
                reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason)
                ShowInner(it->second);
        }
        // The filter only observes; returning true would keep the focus event from the control.
        return false;
    }

private:
    void Apply(int offset)
    {
        offset_ = offset;
        content_->move(0, -offset_);
        // When the request came from the bar, the values already match. Otherwise the bar follows
        // with its signals blocked, so that Apply is not entered again.
        if (bar_->value() != offset_) {
            const QSignalBlocker block(bar_);
            bar_->setValue(offset_);
        }
    }

    TScrollBox* owner_;
    QWidget* view_;
    QWidget* content_;
    QScrollBar* bar_;
    std::map<const QObject*, TControl*> watched_;
    int offset_ = 0;
};

ScrollBoxWidget* BoxOf(const TScrollBox* box)
{
    return static_cast<ScrollBoxWidget*>(box->Widget());
}

} // namespace

TScrollBox::TScrollBox(TWinControl* parent)
    : TWinControl(parent, new ScrollBoxWidget(parent->ClientWidget(), this), nullptr)
{
    // The content exists only once the box widget is built, so it becomes the client widget here.
    // Controls that take ClientWidget() as their parent then land on the scrolled surface.
    SetClientWidget(BoxOf(this)->Content());
}

int TScrollBox::VertOffset() const { return BoxOf(this)->Offset(); }
void TScrollBox::ScrollTo(int offset) { BoxOf(this)->ScrollTo(offset); }
int TScrollBox::ViewHeight() const { return BoxOf(this)->ViewHeight(); }
int TScrollBox::ContentHeight() const { return BoxOf(this)->ContentHeight(); }
bool TScrollBox::VertScrollBarVisible() const { return BoxOf(this)->Bar()->isVisible(); }
void TScrollBox::SetDesignedOffset(int offset)
{
    // Stored first, because UpdateExtent limits and applies whatever offset_ holds.
    BoxOf(this)->SetOffset(offset);
    UpdateExtent();
}
void TScrollBox::ScrollInView(const TControl* control) { BoxOf(this)->ShowInner(control); }
void TScrollBox::DescendantAdded(TControl* control) { BoxOf(this)->Watch(control); }
void TScrollBox::UpdateExtent() { BoxOf(this)->UpdateExtent(); }

#include "ScrollBox.moc"
