/*
 * Builds a window from a stored form layout on top of Qt widgets and runs the event loop around
 * it. A control object wraps a widget; option and button widgets turn mouse and key input into
 * calls on their control, whose click goes through the application's dispatcher to the bound
 * handler. A control adds itself to its parent's list, which drives alignment, tab order, option
 * groups and scroll extents. The application object must exist first, then forms are created, then
 * the loop runs. Widgets belong to the form's frame, control objects to the form.
 */
#include "Forms.h"

#include "ComObj.h"
#include "ThrowSite.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <set>

// Set by the constructor of TApplication and cleared by its destructor. Click does nothing while
// it is null, so controls may be used without an application object.
TApplication* Application = nullptr;

namespace {

const QColor kWindowFrame(100, 100, 100);
// Names whose next creation must fail, filled by FailControlCreationForTesting. The transparent
// comparison lets the form look up a string_view without building a string.
std::set<std::string, std::less<>> failingControls;

QString Q(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

void SetWhite(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    widget->setPalette(palette);
    // A plain child widget does not paint its own background unless this is set, so the palette
    // change alone would not show.
    widget->setAutoFillBackground(true);
}

// Lays out the aligned children of a control whenever its client area is resized.
class AlignFilter : public QObject {
public:
    // The client widget is the filter's Qt parent and deletes it, so the owner's client widget
    // must be set before a filter is made.
    explicit AlignFilter(TWinControl* owner) : QObject(owner->ClientWidget()), owner_(owner) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            owner_->Realign();
        // The event is only observed; returning true would keep the resize from the widget itself.
        return false;
    }

private:
    TWinControl* owner_;
};

class LabelWidget : public QLabel {
public:
    explicit LabelWidget(QWidget* parent) : QLabel(parent)
    {
        // Captions are data: without this, a caption that looks like markup would be rendered as
        // rich text.
        setTextFormat(Qt::PlainText);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setFocusPolicy(Qt::NoFocus);
    }
};

class EditWidget : public QLineEdit {
public:
    explicit EditWidget(QWidget* parent) : QLineEdit(parent)
    {
        setFrame(false);
        setTextMargins(2, 1, 1, 1);
        // Window style bits kept as a property on the widget. DigitsOnly reads them back at each
        // keystroke, so setting or clearing ES_NUMBER here takes effect at once.
        setProperty("windowStyle", int(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL));
        // Read by ScrollBoxWidget::ShowInner, which leaves this one-pixel border out when it
        // decides whether the control is in view.
        setProperty("innerMargin", 1);
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::white);
        setPalette(p);
        // The control's text is a C string: what is pasted, dropped or committed ends at its
        // first NUL. The inserted text ends at the cursor.
        connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
            const qsizetype nul = text.indexOf(QChar(u'\0'));
            if (nul < 0)
                return;
            // Pasting "ab", NUL, "cd" into "xy" after the x gives a NUL at 3 and the cursor at 6,
            // so positions 3 to 5 are removed and "xaby" remains. The lower bound of nul + 1
            // removes the NUL itself even if the cursor stands before it.
            const int end = std::max(cursorPosition(), static_cast<int>(nul) + 1);
            setSelection(static_cast<int>(nul), end - static_cast<int>(nul));
            del();
        });
    }

protected:
    bool DigitsOnly() const { return property("windowStyle").toInt() & ES_NUMBER; }

    // A typed character other than 0-9 is dropped; editing keys and Ctrl or Alt
    // combinations (the clipboard among them) go through.
    static bool Refused(const QString& typed)
    {
        for (QChar c : typed)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return true;
        // Empty text is not refused, so an input method event that only changes the composition
        // passes through unchanged.
        return false;
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        const QString typed = event->text();
        // Backspace, Tab, Return and Escape also carry text, but as control characters below 32,
        // and Delete may arrive as 127. They must not count as typing, or a digits-only edit could
        // not be corrected.
        const bool printable =
            !typed.isEmpty() && std::none_of(typed.begin(), typed.end(), [](QChar c) {
                return c.unicode() < 32 || c.unicode() == 127;
            });
        if (DigitsOnly() && printable &&
            !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            Refused(typed)) {
            // Accepted so that the dropped character does not travel on to the parent widget as an
            // unhandled key.
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (!DigitsOnly() || !Refused(event->commitString())) {
            QLineEdit::inputMethodEvent(event);
            return;
        }
        // Text committed by an input method does not pass through keyPressEvent, so it is filtered
        // here: "1a2" is committed as "12". The composition text and the replacement range are
        // carried over, so the digits land where the whole text would have.
        QString digits;
        for (QChar c : event->commitString())
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        QInputMethodEvent filtered(event->preeditString(), event->attributes());
        filtered.setCommitString(digits, event->replacementStart(), event->replacementLength());
        QLineEdit::inputMethodEvent(&filtered);
    }

    void paintEvent(QPaintEvent* event) override
    {
        QLineEdit::paintEvent(event);
        QPainter painter(this);
        painter.setPen(kWindowFrame);
        // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is
        // shrunk by one to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// The layer's widgets that have accessible interfaces of their own, by address. The
// accessibility factory is asked about every object, the web engine's among them, which carry no
// type information; it must not touch an object before it knows it is one of these.
enum class AccessibleKind { Panel, Option };
std::map<const QObject*, AccessibleKind> accessibleWidgets;

// Registers the widget it is a member of for its life.
class AccessibleEntry {
public:
    AccessibleEntry(const QObject* widget, AccessibleKind kind) : widget_(widget)
    {
        accessibleWidgets[widget] = kind;
    }
    ~AccessibleEntry() { accessibleWidgets.erase(widget_); }
    AccessibleEntry(const AccessibleEntry&) = delete;
    AccessibleEntry& operator=(const AccessibleEntry&) = delete;

private:
    const QObject* widget_;
};

class PanelWidget : public QWidget {
public:
    explicit PanelWidget(QWidget* parent) : QWidget(parent)
    {
        SetWhite(this);
        setFocusPolicy(Qt::NoFocus);
    }

private:
    // As a member it is destroyed before the QWidget base, so the factory no longer finds this
    // address once the object has stopped being a PanelWidget.
    AccessibleEntry entry_{this, AccessibleKind::Panel};
};

// Right and Down move forward in tab order, Left and Up back.
bool Forward(int arrowKey) { return arrowKey == Qt::Key_Right || arrowKey == Qt::Key_Down; }

// The widget of an option. It replaces Qt's own press and toggle handling, so that mouse, Space,
// arrow keys and assistive technology all change the state through TRadioButton::Pick.
class RadioWidget : public QRadioButton {
public:
    RadioWidget(QWidget* parent, TRadioButton* owner) : QRadioButton(parent), owner_(owner)
    {
        // Pick clears the siblings itself. Qt's exclusivity would change their state without the
        // matching change of focus policy.
        setAutoExclusive(false);
        // An option that is not picked takes the focus by click but is no Tab stop; Pick raises
        // the policy of the picked one to StrongFocus. A group thus has at most one Tab stop.
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return event->ignore();
        // Remembers that the press began here. The down state cannot serve for this, because it
        // turns off while the pointer is dragged outside and on again when it returns.
        pressed_ = true;
        setDown(true);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (pressed_)
            setDown(rect().contains(event->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton || !pressed_)
            return event->ignore();
        pressed_ = false;
        setDown(false);
        // Letting go outside the widget cancels the press without picking.
        if (rect().contains(event->position().toPoint()))
            owner_->Pick();
    }

    void keyPressEvent(QKeyEvent* event) override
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
            // The partner wraps around at either end of the parent's tab order. If it is not an
            // option, or is this same option, the key is consumed and nothing moves.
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
    void keyReleaseEvent(QKeyEvent* event) override
    {
        // Space picks on release, and only if the press is still pending: focusOutEvent clears the
        // down state, so a Space released after the focus has left and returned does nothing.
        if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown()) {
            setDown(false);
            owner_->Pick();
            return;
        }
        QWidget::keyReleaseEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        setDown(false);
        pressed_ = false;
        QRadioButton::focusOutEvent(event);
    }

public:
    TRadioButton* Owner() const { return owner_; }

private:
    TRadioButton* owner_;
    bool pressed_ = false;
    AccessibleEntry entry_{this, AccessibleKind::Option};
};

// An option reads as a radio button, though Qt's own exclusivity is off; pressing it picks it.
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
        // An accessible name set through TLabel::SetFocusControl wins; otherwise the option is
        // named by its caption.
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

// Panels read as a group of the controls inside them; options as radio buttons.
QAccessibleInterface* ControlAccessible(const QString&, QObject* object)
{
    // The pointer is only compared here. The casts below are sound because just PanelWidget
    // registers as Panel and just RadioWidget as Option, each for its own life.
    const auto it = accessibleWidgets.find(object);
    if (it == accessibleWidgets.end())
        return nullptr;
    if (it->second == AccessibleKind::Panel)
        return new QAccessibleWidget(static_cast<PanelWidget*>(object), QAccessible::Grouping);
    return new RadioAccessible(static_cast<RadioWidget*>(object));
}

class ButtonWidget : public QPushButton {
public:
    ButtonWidget(QWidget* parent, TButton* owner) : QPushButton(parent), owner_(owner)
    {
        setAutoDefault(false);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter on the numeric keypad carries KeypadModifier, which would otherwise make it look
        // like a key combination.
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
            // Arrows move the focus among the children of the same parent, wrapping at the ends.
            // Unlike in an option, the neighbour may be a control of another kind and is not
            // clicked.
            if (TControl* next = owner_->Parent()->NextInTabOrder(owner_, Forward(event->key())))
                next->Widget()->setFocus(Qt::TabFocusReason);
            return;
        }
        default: break;
        }
        QPushButton::keyPressEvent(event);
    }

private:
    TButton* owner_;
};

} // namespace

// The frame of a scroll box: a one-pixel border around a view, and a vertical scroll bar.
class ScrollBoxWidget : public QWidget {
public:
    // view_ clips and content_ slides inside it. Controls are children of content_, so their
    // positions do not change on scrolling; only offset_ and the position of content_ do. The
    // owner is still being constructed at this point, so it may only be stored.
    explicit ScrollBoxWidget(QWidget* parent, TScrollBox* owner)
        : QWidget(parent), owner_(owner), view_(new QWidget(this)), content_(new QWidget(view_)),
          bar_(new QScrollBar(Qt::Vertical, this))
    {
        SetWhite(this);
        SetWhite(content_);
        setFocusPolicy(Qt::NoFocus);
        bar_->setFocusPolicy(Qt::NoFocus);
        bar_->setSingleStep(8);
        bar_->setTracking(false); // the content follows the thumb when it is released
        bar_->hide();
        QObject::connect(bar_, &QScrollBar::valueChanged, this, [this](int v) { Apply(v); });
    }

    QWidget* Content() const { return content_; }
    QScrollBar* Bar() const { return bar_; }
    int Offset() const { return offset_; }
    // The two pixels are the top and bottom lines of the border.
    int ViewHeight() const { return std::max(0, height() - 2); }
    int ContentHeight() const
    {
        int bottom = 0;
        // Measured from the controls at each call, not cached. An empty box has height 0, and
        // QRect::bottom() is the last row inside, hence the added one.
        for (TControl* c : owner_->Controls())
            bottom = std::max(bottom, c->Widget()->geometry().bottom() + 1);
        return bottom;
    }
    int MaxOffset() const { return std::max(0, ContentHeight() - ViewHeight()); }

    void ScrollTo(int target) { Apply(std::clamp(target, 0, MaxOffset())); }

    // Recomputes the view, the bar and the content size from the controls. It must run after
    // controls are added, moved or resized, since nothing here watches their geometry; the box's
    // own resize calls it too.
    void UpdateExtent()
    {
        const int h = ContentHeight(), v = ViewHeight();
        const bool barShown = h > v;
        const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar_);
        // With an outer width of 100 and a bar 16 wide, the view gets 82 pixels while the bar
        // shows and 98 while it is hidden.
        const int viewWidth = std::max(0, width() - 2 - (barShown ? extent : 0));
        view_->setGeometry(1, 1, viewWidth, v);
        bar_->setGeometry(1 + viewWidth, 1, extent, v);
        bar_->setVisible(barShown);
        int contentWidth = viewWidth;
        for (TControl* c : owner_->Controls())
            contentWidth = std::max(contentWidth, c->Widget()->geometry().right() + 1);
        // Never smaller than the view, so the white content covers it. Content wider than the view
        // is clipped, as there is only a vertical bar.
        content_->resize(contentWidth, std::max(h, v));
        {
            // A narrower range may make the bar change its value and signal it. That is held back,
            // so the offset changes just once, in the clamped Apply below.
            const QSignalBlocker block(bar_);
            bar_->setRange(0, std::max(0, h - v));
            bar_->setPageStep(std::max(1, v));
        }
        Apply(std::clamp(offset_, 0, MaxOffset()));
    }

    // Scrolls by the least distance that brings the control into view. With offset 50, view height
    // 100 and a 20-pixel control at 180 with margin 1, bottom is 149, so the box scrolls to 99 and
    // the control's inner edge ends level with the view.
    void ShowInner(QWidget* widget)
    {
        if (!content_->isAncestorOf(widget))
            return;
        const int margin = widget->property("innerMargin").toInt();
        const QPoint at = widget->mapTo(content_, QPoint(0, 0));
        int top = at.y() + margin - offset_;
        int bottom = at.y() + widget->height() - margin - offset_;
        const int v = ViewHeight();
        if (top < 0) {
            ScrollTo(offset_ + top);
        } else if (bottom > v) {
            // A control taller than the view cannot fit, so its top is lined up with the top of
            // the view: the target becomes offset_ + top.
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
        painter.setPen(kWindowFrame);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void wheelEvent(QWheelEvent* event) override
    {
        if (bar_->isVisible())
            QCoreApplication::sendEvent(bar_, event);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Returning to the window or closing a menu gives the focus back to the same control.
            // Scrolling then would undo a position the user chose with the bar.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                ShowInner(static_cast<QWidget*>(watched));
        }
        return false;
    }

private:
    friend class TScrollBox;
    // The one place where offset, content and bar are brought together. It does not clamp, so
    // callers pass a value in range. The bar's signal is blocked because it would call back into
    // this method.
    void Apply(int offset)
    {
        offset_ = offset;
        content_->move(0, -offset_);
        if (bar_->value() != offset_) {
            const QSignalBlocker block(bar_);
            bar_->setValue(offset_);
        }
    }

    TScrollBox* owner_;
    QWidget* view_;
    QWidget* content_;
    QScrollBar* bar_;
    int offset_ = 0;
};

// The main window's frame: client area, menu bar and activation.
class FormWidget : public QMainWindow {
public:
    explicit FormWidget(TForm* owner) : owner_(owner)
    {
        setCentralWidget(new QWidget(this));
        SetWhite(centralWidget());
        SetWhite(this);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            owner_->FirstActivation();
        return QMainWindow::event(event);
    }

private:
    TForm* owner_;
};

// --- Scale ----------------------------------------------------------------------------------

TScale LayoutScale(int designedTextHeight, int actualTextHeight)
{
    // Text heights that are equal or not positive give the identity scale. Otherwise a layout
    // designed at 13 and shown at 16 turns 100 into 1600 / 13 = 123, rounded towards zero.
    if (designedTextHeight <= 0 || actualTextHeight <= 0 || designedTextHeight == actualTextHeight)
        return {};
    return {actualTextHeight, designedTextHeight};
}

int ScaledFontHeight(int height, int designedPixelsPerInch, int displayPixelsPerInch)
{
    // The sign is kept: -11 designed at 96 becomes -13 on a display of 120, as -13.75 is cut
    // towards zero.
    if (designedPixelsPerInch <= 0 || displayPixelsPerInch == designedPixelsPerInch)
        return height;
    return height * displayPixelsPerInch / designedPixelsPerInch;
}

// --- TControl -------------------------------------------------------------------------------

TControl::TControl(TWinControl* parent, QWidget* widget) : parent_(parent), widget_(widget)
{
    if (parent_) {
        // Creation order is kept in this list. It decides the placing of left-aligned controls and
        // breaks ties in tab order. The destructor does not take the control out again, so a
        // control has to live as long as its parent is used.
        parent_->controls_.push_back(this);
        // Scroll boxes watch every control inside them for the focus.
        for (TWinControl* p = parent_; p; p = p->Parent())
            if (auto* box = dynamic_cast<TScrollBox*>(p))
                widget_->installEventFilter(box->Widget());
    }
}

TControl::~TControl() = default;

TRect TControl::BoundsRect() const
{
    const QRect g = widget_->geometry();
    // Right and bottom lie one past the last pixel: left 10 and width 50 give right 60, where
    // QRect::right() would say 59.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    widget_->setGeometry(left, top, std::max(0, width), std::max(0, height));
}

void TControl::SetAlign(TAlign align)
{
    align_ = align;
    if (parent_)
        parent_->Realign();
}

bool TControl::Focused() const { return widget_->hasFocus(); }
void TControl::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }

void TControl::Click()
{
    if (OnClick && Application)
        Application->Dispatch(OnClick, this);
}

// --- TWinControl ----------------------------------------------------------------------------

TWinControl::TWinControl(TWinControl* parent, QWidget* widget, QWidget* client)
    : TControl(parent, widget), client_(client ? client : widget)
{
    // Covers the case where the control is its own client area. When a separate client is set
    // later, this filter stays on the outer widget and SetClientWidget adds another on the new
    // one.
    client_->installEventFilter(new AlignFilter(this));
}

void TWinControl::SetClientWidget(QWidget* client)
{
    client_ = client;
    client_->installEventFilter(new AlignFilter(this));
}

// Left-aligned controls keep their width and are stacked from the left in creation order; the
// client-aligned ones then share what is left. In an area 300 wide, a left panel of 80 leaves a
// client control at 80 with width 220. Two passes are needed because a client control may be
// created before a left one.
void TWinControl::Realign()
{
    const QRect area = client_->rect();
    int left = 0;
    for (TControl* c : controls_)
        if (c->Align() == alLeft) {
            c->SetBounds(left, 0, c->Widget()->width(), area.height());
            left += c->Widget()->width();
        }
    for (TControl* c : controls_)
        if (c->Align() == alClient)
            c->SetBounds(left, 0, std::max(0, area.width() - left), area.height());
}

namespace {

// The children of a control that have a tab position, in tab order.
std::vector<TControl*> ByTabOrder(const TWinControl* parent)
{
    std::vector<TControl*> ordered;
    for (TControl* c : parent->Controls())
        if (c->TabOrder() >= 0)
            ordered.push_back(c);
    // Stable, so that controls with equal tab positions stay in creation order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    return ordered;
}

} // namespace

TControl* TWinControl::NextInTabOrder(const TControl* control, bool forward) const
{
    const std::vector<TControl*> ordered = ByTabOrder(this);
    const auto it = std::find(ordered.begin(), ordered.end(), control);
    // Controls with a negative tab position are not in the list and have no neighbour.
    if (it == ordered.end() || ordered.empty())
        return nullptr;
    const auto n = static_cast<std::ptrdiff_t>(ordered.size());
    const auto i = it - ordered.begin();
    // Going back adds n - 1 instead of subtracting 1, which keeps the index from turning negative:
    // from 0 of 3, (0 + 2) % 3 is 2, the last. A lone control gets itself back.
    return ordered[static_cast<std::size_t>((i + (forward ? 1 : n - 1)) % n)];
}

// --- Controls -------------------------------------------------------------------------------

TLabel::TLabel(TWinControl* parent) : TControl(parent, new LabelWidget(parent->ClientWidget()))
{
    Widget()->lower(); // labels are drawn on the parent's surface, under its other controls
}

std::string TLabel::Caption() const { return static_cast<QLabel*>(Widget())->text().toStdString(); }

void TLabel::SetCaption(std::string_view caption)
{
    static_cast<QLabel*>(Widget())->setText(Q(caption));
    // Measures again, since the width of an auto-sized label depends on its text.
    SetAutoSize(autoSize_);
}

void TLabel::SetFocusControl(TWinControl* control)
{
    auto* label = static_cast<QLabel*>(Widget());
    label->setBuddy(control->Widget());
    // The name is taken from the caption as it is now. A later SetCaption on the label does not
    // update it.
    control->Widget()->setAccessibleName(label->text());
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (!autoSize_)
        return;
    auto* label = static_cast<QLabel*>(Widget());
    // Uses the label's effective font, so the form's font has to be in place before the label is
    // sized.
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}

TEdit::TEdit(TWinControl* parent) : TWinControl(parent, new EditWidget(parent->ClientWidget())) {}

std::string TEdit::Text() const { return static_cast<QLineEdit*>(Widget())->text().toStdString(); }
void TEdit::SetText(std::string_view text)
{
    // setText does not emit textEdited, so the edit's own cut at a NUL would not run for text set
    // by the program. With no NUL, find returns npos and the whole text is taken.
    static_cast<QLineEdit*>(Widget())->setText(Q(text.substr(0, text.find('\0'))));
}
int TEdit::MaxLength() const { return static_cast<QLineEdit*>(Widget())->maxLength(); }
void TEdit::SetMaxLength(int length)
{
    // Zero or less means no limit and is stored as 32767, Qt's default, so MaxLength then returns
    // 32767 and not 0.
    static_cast<QLineEdit*>(Widget())->setMaxLength(length > 0 ? length : 32767);
}
int TEdit::SelStart() const
{
    auto* edit = static_cast<QLineEdit*>(Widget());
    // Without a selection this is the cursor. Positions and lengths count UTF-16 units while Text
    // returns UTF-8, so for non-ASCII text they are not byte offsets into it.
    return edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
}
int TEdit::SelLength() const
{
    return static_cast<int>(static_cast<QLineEdit*>(Widget())->selectedText().size());
}

TPanel::TPanel(TWinControl* parent) : TWinControl(parent, new PanelWidget(parent->ClientWidget()))
{
}

TRadioButton::TRadioButton(TWinControl* parent)
    : TWinControl(parent, new RadioWidget(parent->ClientWidget(), this))
{
}

std::string TRadioButton::Caption() const
{
    return static_cast<QRadioButton*>(Widget())->text().toStdString();
}
void TRadioButton::SetCaption(std::string_view caption)
{
    static_cast<QRadioButton*>(Widget())->setText(Q(caption));
}
bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(Widget())->isChecked(); }

// Makes this the one picked option among the children of its parent. Picking it again returns
// early and raises no second click.
void TRadioButton::Pick()
{
    auto* radio = static_cast<QRadioButton*>(Widget());
    if (radio->isChecked())
        return;
    radio->setChecked(true);
    // The Tab stop moves with the pick: this option gains it and the siblings lose it below.
    radio->setFocusPolicy(Qt::StrongFocus);
    for (TControl* sibling : Parent()->Controls())
        if (auto* other = dynamic_cast<TRadioButton*>(sibling); other && other != this) {
            static_cast<QRadioButton*>(other->Widget())->setChecked(false);
            other->Widget()->setFocusPolicy(Qt::ClickFocus);
        }
    // Comes last, so the handler sees the whole group in its final state.
    Click();
}

TButton::TButton(TWinControl* parent)
    : TWinControl(parent, new ButtonWidget(parent->ClientWidget(), this))
{
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, Widget(),
                     [this] { Click(); });
}

std::string TButton::Caption() const
{
    return static_cast<QPushButton*>(Widget())->text().toStdString();
}
void TButton::SetCaption(std::string_view caption)
{
    static_cast<QPushButton*>(Widget())->setText(Q(caption));
}

namespace {
ScrollBoxWidget* BoxOf(const TScrollBox* box)
{
    return static_cast<ScrollBoxWidget*>(box->Widget());
}
ScrollBoxWidget* NewScrollBoxWidget(TWinControl* parent, TScrollBox* owner)
{
    return new ScrollBoxWidget(parent->ClientWidget(), owner);
}
} // namespace

TScrollBox::TScrollBox(TWinControl* parent)
    : TWinControl(parent, NewScrollBoxWidget(parent, this), nullptr)
{
    // Controls placed in the box are parented to the client widget, so it has to be the scrolling
    // content before the first child is made.
    SetClientWidget(BoxOf(this)->Content());
}

int TScrollBox::VertOffset() const { return BoxOf(this)->Offset(); }
void TScrollBox::ScrollTo(int offset) { BoxOf(this)->ScrollTo(offset); }
int TScrollBox::ViewHeight() const { return BoxOf(this)->ViewHeight(); }
int TScrollBox::ContentHeight() const { return BoxOf(this)->ContentHeight(); }
bool TScrollBox::VertScrollBarVisible() const { return BoxOf(this)->Bar()->isVisible(); }
void TScrollBox::SetDesignedOffset(int offset)
{
    // Stored unclamped; UpdateExtent then limits it to the present content and applies it.
    BoxOf(this)->offset_ = offset;
    UpdateExtent();
}
void TScrollBox::ScrollInView(const TControl* control)
{
    BoxOf(this)->ShowInner(control->Widget());
}
void TScrollBox::UpdateExtent() { BoxOf(this)->UpdateExtent(); }

void TMenuItem::Click()
{
    if (OnClick && Application)
        Application->Dispatch(OnClick, this);
}

// --- TForm ----------------------------------------------------------------------------------

namespace {

FormWidget* NewFormWidget(TForm* owner) { return new FormWidget(owner); }

QWidget* CentralOf(QWidget* frame) { return static_cast<QMainWindow*>(frame)->centralWidget(); }

// Every control of the form in tab order: each control by its tab position, its children
// right after it.
void CollectTabOrder(const TWinControl* parent, std::vector<TControl*>& out)
{
    // A control without a tab position is left out together with everything inside it. A panel at
    // 0 holding two options, followed by a button at 1, gives panel, option, option, button.
    for (TControl* c : ByTabOrder(parent)) {
        out.push_back(c);
        if (auto* w = dynamic_cast<TWinControl*>(c))
            CollectTabOrder(w, out);
    }
}

} // namespace

TForm::TForm(const TFormRecord& layout, const TMethodTable& methods)
    : TWinControl(nullptr, NewFormWidget(this), nullptr), layout_(layout)
{
    QWidget* frame = Widget();
    // The central widget, not the frame, is the client area, so positions count from below the
    // menu bar.
    SetClientWidget(CentralOf(frame));
    SetName(std::string(layout.Name));
    components_.emplace(Name(), this);

    auto method = [&methods](std::string_view name) -> TNotifyEvent {
        if (name.empty())
            return {};
        const auto it = methods.find(name);
        return it == methods.end() ? TNotifyEvent{} : it->second;
    };

    // Font and scale.
    QFont font(Q(layout.Font.Name));
    // Without a screen the layout's own resolution is used, which leaves the font height unscaled.
    const int dpi = QGuiApplication::primaryScreen()
                        ? qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch())
                        : layout.PixelsPerInch;
    font.setPixelSize(std::abs(ScaledFontHeight(layout.Font.Height, layout.PixelsPerInch, dpi)));
    // Set before any control is made: child widgets inherit it, and auto-sized labels are measured
    // with it.
    frame->setFont(font);
    // The scale comes from the height the font really has on this system, so positions follow the
    // text and not the nominal resolution.
    scale_ = LayoutScale(layout.TextHeight, QFontMetrics(font).height());

    frame->setWindowTitle(Q(layout.Caption));
    if (!layout.Icon.empty()) {
        QIcon icon;
        for (const char* const* image : layout.Icon)
            icon.addPixmap(QPixmap(image));
        frame->setWindowIcon(icon);
        QApplication::setWindowIcon(icon);
    }
    OnCreate = method(layout.OnCreate);

    // Menu.
    if (!layout.Menu.empty()) {
        menu_ = std::make_unique<TMainMenu>();
        menu_->SetName(std::string(layout.MenuName));
        components_.emplace(menu_->Name(), menu_.get());
        QMenuBar* bar = static_cast<QMainWindow*>(frame)->menuBar();
        // Holds top-level menus only. An item's parent must therefore be a top-level record that
        // comes earlier in the layout; for any other name, at() throws and the form is not built.
        std::map<std::string_view, QMenu*> menus;
        for (const TMenuItemRecord& r : layout.Menu) {
            auto item = std::make_unique<TMenuItem>();
            item->SetName(std::string(r.Name));
            item->caption_ = std::string(r.Caption);
            item->OnClick = method(r.OnClick);
            TMenuItem* raw = item.get();
            if (r.Parent.empty()) {
                QMenu* menu = bar->addMenu(Q(r.Caption));
                menus[r.Name] = menu;
                item->action_ = menu->menuAction();
                menu_->Items.push_back(raw);
            } else {
                QMenu* menu = menus.at(r.Parent);
                QAction* action = menu->addAction(Q(r.Caption));
                // The raw pointer stays valid because the item itself is held by a unique_ptr in
                // menuItems_, whatever happens to the container. The frame as context ends the
                // connection when the frame goes.
                QObject::connect(action, &QAction::triggered, frame, [raw] { raw->Click(); });
                item->action_ = action;
                for (auto& parentItem : menuItems_)
                    if (parentItem->Name() == r.Parent)
                        parentItem->Items.push_back(raw);
            }
            components_.emplace(raw->Name(), raw);
            menuItems_.push_back(std::move(item));
        }
    }

    // Controls, each inside its parent; positions scaled.
    for (const TControlRecord& r : layout.Controls) {
        if (failingControls.count(r.Name)) {
            // Removed before the throw, so the failure happens once and a later build of the same
            // form succeeds.
            failingControls.erase(failingControls.find(r.Name));
            throw EOleSysError("Class not registered", REGDB_E_CLASSNOTREG);
        }
        TWinControl* parent = this;
        if (!r.Parent.empty()) {
            parent = nullptr;
            // Only components made so far are found, so a parent's record must precede those of
            // its children. A name that belongs to something that cannot hold controls, such as a
            // label, counts as no parent.
            if (const auto it = components_.find(r.Parent); it != components_.end())
                parent = dynamic_cast<TWinControl*>(it->second);
        }
        if (!parent)
            throw EOleError("Control has no parent window: " + std::string(r.Name));
        TControl* control = r.Class(parent);
        owned_.emplace_back(control);
        control->SetName(std::string(r.Name));
        components_.emplace(control->Name(), control);
        control->SetTabOrder(r.TabOrder);
        // Set before caption and alignment: an auto-sized label then replaces its stored size, and
        // a left-aligned control keeps the width given here.
        control->SetBounds(scale_(r.Left), scale_(r.Top), scale_(r.Width), scale_(r.Height));
        control->OnClick = method(r.OnClick);
        if (auto* label = dynamic_cast<TLabel*>(control)) {
            label->SetCaption(r.Caption);
            label->SetAutoSize(r.AutoSize);
        } else if (auto* edit = dynamic_cast<TEdit*>(control)) {
            edit->SetMaxLength(r.MaxLength);
            edit->SetText(r.Caption);
        } else if (auto* radio = dynamic_cast<TRadioButton*>(control)) {
            radio->SetCaption(r.Caption);
        } else if (auto* button = dynamic_cast<TButton*>(control)) {
            button->SetCaption(r.Caption);
        }
        if (!r.ControlData.empty())
            control->LoadControlData(r.ControlData);
        if (r.Align != alNone)
            control->SetAlign(r.Align);
    }

    // A second pass, because a label may name a control that comes after it in the layout.
    for (const TControlRecord& r : layout.Controls)
        if (!r.FocusControl.empty())
            if (auto* label = Find<TLabel>(r.Name))
                if (auto* named = Find<TWinControl>(r.FocusControl))
                    label->SetFocusControl(named);

    // The window's tab order.
    std::vector<TControl*> order;
    CollectTabOrder(this, order);
    QWidget* previous = nullptr;
    for (TControl* c : order) {
        // Panels and scroll boxes take no focus themselves and are left out of the chain, but
        // their children are already in the list and stay in it.
        if (c->Widget()->focusPolicy() == Qt::NoFocus && !dynamic_cast<TRadioButton*>(c))
            continue;
        if (previous)
            QWidget::setTabOrder(previous, c->Widget());
        previous = c->Widget();
    }

    // The size of a QMainWindow includes its menu bar, so the bar's height is added to get the
    // designed client height.
    static_cast<QMainWindow*>(frame)->resize(
        scale_(layout.ClientWidth),
        scale_(layout.ClientHeight) +
            static_cast<QMainWindow*>(frame)->menuBar()->sizeHint().height());
    // The boxes were sized before their children existed, so the extents are computed again now
    // that all controls are in place.
    for (auto& c : owned_)
        if (auto* box = dynamic_cast<TScrollBox*>(c.get()))
            box->UpdateExtent();
}

TForm::~TForm()
{
    // The widgets go first, all together; the controls then only drop their records.
    delete Widget();
}

std::string TForm::Caption() const { return Widget()->windowTitle().toStdString(); }
void TForm::SetCaption(std::string_view caption) { Widget()->setWindowTitle(Q(caption)); }
void TForm::Close() { Widget()->close(); }

TComponent* TForm::FindComponent(std::string_view name) const
{
    const auto it = components_.find(name);
    return it == components_.end() ? nullptr : it->second;
}

TWindowState TForm::WindowState() const
{
    // The state is a set of flags. A maximized window that was minimized may carry both, so
    // minimized is tested first.
    const auto state = Widget()->windowState();
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    if (state & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

TRect TForm::ClientRect() const
{
    return {0, 0, ClientWidget()->width(), ClientWidget()->height()};
}
int TForm::ClientWidth() const { return ClientWidget()->width(); }
int TForm::ClientHeight() const { return ClientWidget()->height(); }
int TForm::Left() const { return Widget()->pos().x(); }
int TForm::Top() const { return Widget()->pos().y(); }

void TForm::PlaceAtFirstShow(int showCommand)
{
    QWidget* frame = Widget();
    if (layout_.Position == poDesktopCenter) {
        // Centres on the whole virtual desktop, using the scaled outer size from the layout. A
        // form 640 wide on a desktop of 1920 lands at 640; one larger than the desktop is held at
        // 0 so that its title bar stays reachable.
        const int left = (GetSystemMetrics(SM_CXVIRTUALSCREEN) - scale_(layout_.Width)) / 2;
        const int top = (GetSystemMetrics(SM_CYVIRTUALSCREEN) - scale_(layout_.Height)) / 2;
        frame->move(std::max(0, left), std::max(0, top));
    }
    if (showCommand == SW_SHOWMAXIMIZED)
        frame->showMaximized();
    else if (showCommand == SW_SHOWMINNOACTIVE)
        frame->showMinimized();
    else
        frame->show();
}

void TForm::Show()
{
    if (!shown_) {
        // The command given to the program at startup applies to the first show only; later calls
        // just show the window again.
        shown_ = true;
        PlaceAtFirstShow(GetStartupShowCommand());
    } else {
        Widget()->show();
    }
    Widget()->activateWindow();
}

void TForm::FirstActivation()
{
    if (activated_)
        return;
    // Set even if no control can take the focus. Later activations leave the focus where it was.
    activated_ = true;
    std::vector<TControl*> order;
    CollectTabOrder(this, order);
    for (TControl* c : order)
        if ((c->Widget()->focusPolicy() & Qt::TabFocus) && c->Widget()->isVisibleTo(Widget()) &&
            c->Widget()->isEnabled()) {
            c->Widget()->setFocus(Qt::TabFocusReason);
            return;
        }
}

// --- TApplication ---------------------------------------------------------------------------

namespace {

// The last guard: no exception may cross Qt's own frames. The error is shown queued, outside
// the delivery that failed.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            // The exception pointer keeps the error alive after this frame has returned; the zero
            // timer shows it from the event loop. Exceptions not derived from std::exception are
            // dropped there.
            QTimer::singleShot(0, this, [error = std::current_exception()] {
                try {
                    std::rethrow_exception(error);
                } catch (const std::exception& e) {
                    if (::Application)
                        ::Application->HandleException(e);
                } catch (...) {
                }
            });
            // Reports the failed event as handled.
            return true;
        }
    }
};

std::string ClassNameOf(const std::exception& error)
{
    // The argument is a reference to a polymorphic type, so this names the class that was thrown,
    // not std::exception.
    const char* mangled = typeid(error).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    // The demangler allocates its result with malloc. Freeing null after a failed call is
    // harmless.
    std::free(demangled);
    // Only the last part is shown: std::runtime_error becomes runtime_error.
    if (const auto colons = name.rfind("::"); colons != std::string::npos)
        name.erase(0, colons + 2);
    return name;
}

} // namespace

TApplication::TApplication(int& argc, char** argv)
{
    // Qt allows one application object. An existing one is used and stays with its owner; qt_ then
    // remains empty.
    if (!QCoreApplication::instance())
        qt_ = std::make_unique<GuardedApplication>(argc, argv);
    QAccessible::installFactory(ControlAccessible);
    Application = this;
}

TApplication::~TApplication()
{
    // Forms go first, while COM, the global pointer and the Qt application are all still there:
    // widgets may not outlive the QApplication.
    forms_.clear();
    if (initialized_)
        CoUninitialize();
    if (Application == this)
        Application = nullptr;
    qt_.reset();
}

void TApplication::Initialize() { initialized_ = CoInitialize(nullptr) == S_OK; }

void TApplication::CreateFormWith(const std::function<TForm*()>& make)
{
    // After one form has failed, further calls do nothing, so the user sees a single startup
    // error.
    if (terminated_)
        return;
    TForm* form = nullptr;
    try {
        form = make();
    } catch (const std::exception& error) {
        const std::string text = StartupErrorText(error);
        MessageBoxA(nullptr, text.c_str(), "Application Error", MB_TASKMODAL | MB_ICONSTOP);
        // Run then returns at once with exit code 1 instead of entering the loop.
        terminated_ = true;
        exitCode_ = 1;
        return;
    }
    forms_.emplace_back(form);
    // Dispatch lets no exception out, so an error in OnCreate is reported and the form is still
    // kept. The first form created becomes the main form, but only after its OnCreate has run.
    Dispatch(form->OnCreate, form);
    if (!mainForm_)
        mainForm_ = form;
}

int TApplication::Run()
{
    if (terminated_ || !mainForm_)
        return exitCode_;
    QApplication::setQuitOnLastWindowClosed(true);
    mainForm_->Show();
    QApplication::exec();
    // The result is exitCode_, not the value returned by the loop.
    return exitCode_;
}

// Every handler call made here passes through this method. It is noexcept because its callers are
// often inside Qt event code, which exceptions must not cross.
void TApplication::Dispatch(const TNotifyEvent& handler, TObject* sender) noexcept
{
    if (!handler)
        return;
    try {
        handler(sender);
    } catch (const std::exception& error) {
        HandleException(error);
    } catch (...) {
        HandleException(std::runtime_error("Unknown error"));
    }
}

void TApplication::HandleException(const std::exception& error) noexcept
{
    try {
        // A set OnException replaces the message box altogether.
        if (OnException)
            OnException(error);
        else
            MessageBoxA(nullptr, error.what(), Title.c_str(), MB_OK | MB_ICONSTOP);
    } catch (...) {
        // An error while showing an error is dropped: the loop must go on.
    }
}

std::string TApplication::StartupErrorText(const std::exception& error)
{
    const ThrowSite site = ThrowSiteOf(error);
    char address[16];
    // The mask limits the offset to eight hex digits, which fit the buffer with their terminator:
    // 0x1A2B becomes 00001A2B.
    std::snprintf(address, sizeof address, "%08lX", site.Offset & 0xFFFFFFFFul);
    std::string message = error.what();
    // Adds a full stop only where the message lacks one; an empty message stays empty.
    if (!message.empty() && message.back() != '.')
        message += '.';
    return "Exception " + ClassNameOf(error) + " in module " + site.Module + " at " + address +
           ".\r\n" + message + "\r\n";
}

// The name is used up by the next control created under it. Adding the same name twice before that
// still causes one failure, as the names form a set.
void FailControlCreationForTesting(std::string name) { failingControls.insert(std::move(name)); }
