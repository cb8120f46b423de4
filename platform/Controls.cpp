// The standard controls: label, edit, panel, option and button, with the rules of each, and the
// control tree they sit in.
#include "platform/Forms.h"
#include "platform/Widgets.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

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
        return false;
    }

private:
    TWinControl* owner_;
};

QAbstractButton* ButtonOf(const TControl* control)
{
    return static_cast<QAbstractButton*>(control->Widget());
}

bool Printable(const QString& text)
{
    return !text.isEmpty() && std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 32 || c.unicode() == 127;
    });
}

bool AllDigits(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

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
            light.setBrush(g, r, derived.brush(g, r));
        }
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        light.setColor(g, QPalette::Highlight, QColor(0, 120, 215));
        light.setColor(g, QPalette::HighlightedText, Qt::white);
    }
    light.setColor(QPalette::Disabled, QPalette::Highlight, QColor(204, 204, 204));
    light.setColor(QPalette::PlaceholderText, QColor(109, 109, 109));
    light.setColor(QPalette::Link, QColor(0, 102, 204));
    light.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    light.setColor(QPalette::ToolTipText, Qt::black);
    return light;
}

void SetColor(QWidget* widget, TColor color)
{
    const QColor rgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, rgb);
    palette.setColor(QPalette::Base, rgb);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

std::vector<TControl*> ByTabOrder(const TWinControl* parent)
{
    std::vector<TControl*> ordered;
    for (TControl* c : parent->Controls())
        if (c->TabOrder() >= 0)
            ordered.push_back(c);
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](TControl* a, TControl* b) { return a->TabOrder() < b->TabOrder(); });
    return ordered;
}

// --- Widgets ---------------------------------------------------------------------------------

LabelWidget::LabelWidget(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setFocusPolicy(Qt::NoFocus);
    RegisterAccessible(this, AccessibleKind::Label);
}

LabelWidget::~LabelWidget() { UnregisterAccessible(this); }

EditWidget::EditWidget(QWidget* parent, TEdit* owner) : QLineEdit(parent), owner_(owner)
{
    RegisterAccessible(this, AccessibleKind::Edit);
    setFrame(false);
    setTextMargins(2, 1, 1, 1);
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    setPalette(p);
    // Text comes in by the keyboard, input methods and the clipboard, never by a drop.
    setAcceptDrops(false);
    // The control's text is a C string: what is pasted or committed ends at its first NUL. The
    // inserted text ends at the cursor.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const qsizetype nul = text.indexOf(QChar(u'\0'));
        if (nul >= 0) {
            const int end = std::max(cursorPosition(), static_cast<int>(nul) + 1);
            setSelection(static_cast<int>(nul), end - static_cast<int>(nul));
            del();
        }
        DropHalfCharacter();
    });
}

bool EditWidget::DigitsOnly() const { return owner_->Style() & ES_NUMBER; }

void EditWidget::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    const auto mods = event->modifiers();
    // A character with Alt or Meta is a system key: it types nothing. A digit-only field takes
    // only the digits of what is typed; the clipboard commands (Ctrl) and editing keys go through.
    if (Printable(typed) &&
        ((mods & (Qt::AltModifier | Qt::MetaModifier)) ||
         (DigitsOnly() && !(mods & Qt::ControlModifier) && !AllDigits(typed)))) {
        event->accept();
        return;
    }
    // In a single-line field Up moves the caret as Left does, Down as Right.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        QKeyEvent moved(event->type(), event->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right,
                        mods, QString(), event->isAutoRepeat(), event->count());
        QLineEdit::keyPressEvent(&moved);
        event->setAccepted(moved.isAccepted());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void EditWidget::inputMethodEvent(QInputMethodEvent* event)
{
    if (!DigitsOnly() || AllDigits(event->commitString())) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    // Only the digits of a commit are typed; a commit with none changes nothing, its replacement
    // range included.
    QString digits;
    for (QChar c : event->commitString())
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    if (!digits.isEmpty())
        filtered.setCommitString(digits, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
}

// The maximum length counts UTF-16 units, as the original control does; a text cut to it ends
// before a character that does not fit whole, not after half of it.
void EditWidget::DropHalfCharacter()
{
    const QString current = text();
    for (qsizetype i = 0; i < current.size(); ++i) {
        const bool lone =
            current[i].isHighSurrogate()
                ? i + 1 == current.size() || !current[i + 1].isLowSurrogate()
                : current[i].isLowSurrogate() && (i == 0 || !current[i - 1].isHighSurrogate());
        if (!lone)
            continue;
        const int cursor = cursorPosition();
        setSelection(static_cast<int>(i), 1);
        del();
        setCursorPosition(cursor > i ? cursor - 1 : cursor);
        return;
    }
}

// Focus that goes to the menu bar comes back: the field keeps its selection meanwhile.
void EditWidget::focusOutEvent(QFocusEvent* event)
{
    // The selection a field drops as the focus leaves is not announced: it says "unselected".
    const QuietTextEvents quiet(this);
    if (event->reason() != Qt::MenuBarFocusReason)
        return QLineEdit::focusOutEvent(event);
    QFocusEvent kept(QEvent::FocusOut, Qt::PopupFocusReason);
    QLineEdit::focusOutEvent(&kept);
}

// A field entered from the keyboard selects its text as the focus arrives: a screen reader is
// told of the focus first, then of the selection.
void EditWidget::focusInEvent(QFocusEvent* event)
{
    HoldTextEventsUntilFocus(this);
    QLineEdit::focusInEvent(event);
}

EditWidget::~EditWidget() { UnregisterAccessible(this); }

void EditWidget::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(kWindowFrame);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

PanelWidget::PanelWidget(QWidget* parent) : QWidget(parent)
{
    SetWhite(this);
    setFocusPolicy(Qt::NoFocus);
    RegisterAccessible(this, AccessibleKind::Panel);
}

PanelWidget::~PanelWidget() { UnregisterAccessible(this); }

RadioWidget::RadioWidget(QWidget* parent, TRadioButton* owner) : QRadioButton(parent), owner_(owner)
{
    setAutoExclusive(false);
    // The focus comes from a left press, the keyboard or the program, never from another button.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::toggled, this, [this] {
        for (TControl* sibling : owner_->Parent()->Controls())
            if (auto* radio = dynamic_cast<RadioWidget*>(sibling->Widget()))
                radio->UpdateTabStop();
    });
    RegisterAccessible(this, AccessibleKind::Option);
}

void RadioWidget::UpdateTabStop()
{
    bool stop = isChecked();
    if (!stop && AssistiveTechnologyActive()) {
        const std::vector<TControl*> pair = ByTabOrder(owner_->Parent());
        stop = !pair.empty() && pair.front() == owner_ &&
               std::none_of(pair.begin(), pair.end(), [](TControl* c) {
                   auto* radio = dynamic_cast<TRadioButton*>(c);
                   return radio && radio->Checked();
               });
    }
    setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

RadioWidget::~RadioWidget() { UnregisterAccessible(this); }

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

ButtonWidget::ButtonWidget(QWidget* parent, TButton* owner) : QPushButton(parent), owner_(owner)
{
    setAutoDefault(false);
    // A tab stop; the focus comes from a left press only, never from another button.
    setFocusPolicy(Qt::TabFocus);
    RegisterAccessible(this, AccessibleKind::Button);
}

ButtonWidget::~ButtonWidget() { UnregisterAccessible(this); }

void ButtonWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return event->ignore();
    setFocus(Qt::MouseFocusReason);
    QPushButton::mousePressEvent(event);
}

void ButtonWidget::keyPressEvent(QKeyEvent* event)
{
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
        if (TControl* next = owner_->Parent()->NextInTabOrder(owner_, Forward(event->key())))
            next->Widget()->setFocus(Qt::TabFocusReason);
        return;
    }
    default: break;
    }
    QPushButton::keyPressEvent(event);
}

// --- TControl, TWinControl -------------------------------------------------------------------

TControl::TControl(TWinControl* parent, QWidget* widget) : parent_(parent), widget_(widget)
{
    if (parent_) {
        parent_->controls_.push_back(this);
        // Scroll boxes watch every control inside them for the focus.
        for (TWinControl* p = parent_; p; p = p->Parent())
            if (auto* box = dynamic_cast<TScrollBox*>(p))
                box->Watch(this);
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
    align_ = align;
    if (parent_)
        parent_->Realign();
}

void TControl::SetFocus() { widget_->setFocus(Qt::OtherFocusReason); }

void TControl::Click()
{
    if (OnClick && Application)
        Application->Dispatch(OnClick, this);
}

TWinControl::TWinControl(TWinControl* parent, QWidget* widget, QWidget* client)
    : TControl(parent, widget), client_(nullptr), alignFilter_(new AlignFilter(this))
{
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
            left += c->Widget()->width();
        }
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
    return ordered[static_cast<std::size_t>((i + (forward ? 1 : n - 1)) % n)];
}

// --- Controls --------------------------------------------------------------------------------

TLabel::TLabel(TWinControl* parent) : TControl(parent, new LabelWidget(parent->ClientWidget()))
{
    Widget()->lower(); // labels are drawn on the parent's surface, under its other controls
}

std::string TLabel::Caption() const { return static_cast<QLabel*>(Widget())->text().toStdString(); }

void TLabel::SetCaption(std::string_view caption)
{
    static_cast<QLabel*>(Widget())->setText(Q(caption));
    SetAutoSize(autoSize_);
}

void TLabel::SetFocusControl(TWinControl* control)
{
    auto* label = static_cast<QLabel*>(Widget());
    label->setBuddy(control->Widget());
    control->Widget()->setAccessibleName(label->text());
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    if (!autoSize_)
        return;
    auto* label = static_cast<QLabel*>(Widget());
    const QFontMetrics metrics(label->font());
    label->resize(metrics.horizontalAdvance(label->text()), metrics.height());
}

void TLabel::Load(const TControlRecord& record)
{
    TControl::Load(record);
    SetCaption(record.Caption);
    SetAutoSize(record.AutoSize);
    // A label that names no control and holds no letter or digit is decoration: assistive
    // technology does not read it.
    const QString text = Q(record.Caption);
    if (record.FocusControl.empty() &&
        std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        RegisterAccessible(Widget(), AccessibleKind::Decoration);
}

TEdit::TEdit(TWinControl* parent)
    : TWinControl(parent, new EditWidget(parent->ClientWidget(), this))
{
    SetStyle(WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL);
}

std::string TEdit::Text() const { return static_cast<QLineEdit*>(Widget())->text().toStdString(); }
void TEdit::SetText(std::string_view text)
{
    static_cast<QLineEdit*>(Widget())->setText(Q(text.substr(0, text.find('\0'))));
}
int TEdit::MaxLength() const { return static_cast<QLineEdit*>(Widget())->maxLength(); }
void TEdit::SetMaxLength(int length)
{
    static_cast<QLineEdit*>(Widget())->setMaxLength(length > 0 ? length : 32767);
}

void TEdit::Load(const TControlRecord& record)
{
    TControl::Load(record);
    SetMaxLength(record.MaxLength);
    SetText(record.Caption);
}

TPanel::TPanel(TWinControl* parent) : TWinControl(parent, new PanelWidget(parent->ClientWidget()))
{
}

TRadioButton::TRadioButton(TWinControl* parent)
    : TWinControl(parent, new RadioWidget(parent->ClientWidget(), this))
{
}

std::string TRadioButton::Caption() const { return ButtonOf(this)->text().toStdString(); }
void TRadioButton::SetCaption(std::string_view caption) { ButtonOf(this)->setText(Q(caption)); }
bool TRadioButton::Checked() const { return static_cast<QRadioButton*>(Widget())->isChecked(); }

void TRadioButton::Pick()
{
    auto* radio = static_cast<QRadioButton*>(Widget());
    if (radio->isChecked())
        return;
    radio->setChecked(true);
    for (TControl* sibling : Parent()->Controls())
        if (auto* other = dynamic_cast<TRadioButton*>(sibling); other && other != this)
            static_cast<QRadioButton*>(other->Widget())->setChecked(false);
    Click();
}

void TRadioButton::Load(const TControlRecord& record)
{
    TControl::Load(record);
    SetCaption(record.Caption);
}

TButton::TButton(TWinControl* parent)
    : TWinControl(parent, new ButtonWidget(parent->ClientWidget(), this))
{
    QObject::connect(static_cast<QPushButton*>(Widget()), &QPushButton::clicked, Widget(),
                     [this] { Click(); });
}

std::string TButton::Caption() const { return ButtonOf(this)->text().toStdString(); }
void TButton::SetCaption(std::string_view caption) { ButtonOf(this)->setText(Q(caption)); }

void TButton::Load(const TControlRecord& record)
{
    TControl::Load(record);
    SetCaption(record.Caption);
}

void TMenuItem::Click()
{
    if (OnClick && Application)
        Application->Dispatch(OnClick, this);
}
