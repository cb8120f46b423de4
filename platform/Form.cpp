// The form: the main window's frame with its menu bar and client area, built from its stored
// layout; its placement, show state and first focus.
#include "platform/ComObj.h"
#include "platform/Forms.h"
#include "platform/Testing.h"
#include "platform/controls/Shared.h"

#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

std::set<std::string, std::less<>> failingControls;

// Every control of the form in tab order: each control by its tab position, its children
// right after it.
void CollectTabOrder(const TWinControl* parent, std::vector<TControl*>& out)
{
    for (TControl* c : ByTabOrder(parent)) {
        out.push_back(c);
        if (auto* w = dynamic_cast<TWinControl*>(c))
            CollectTabOrder(w, out);
    }
}

// The menu bar draws its active item as active whether a menu is open or not: after F10 or Alt,
// and under the mouse, it shows where the keyboard or the pointer is (Qt's Fusion style draws an
// item only while its menu is open).
class MenuBar : public QMenuBar {
public:
    using QMenuBar::QMenuBar;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenuBar::initStyleOption(option, action);
        if (option->state & QStyle::State_Selected)
            option->state |= QStyle::State_Sunken;
    }
};

// A window destroyed from outside (on X, by another client: a window manager that crashed, a
// session tool) ends as if it had been closed.
class DestroyedFromOutside : public QAbstractNativeEventFilter {
public:
    explicit DestroyedFromOutside(QWidget* window) : window_(window)
    {
        qApp->installNativeEventFilter(this);
    }
    ~DestroyedFromOutside() override { qApp->removeNativeEventFilter(this); }
    DestroyedFromOutside(const DestroyedFromOutside&) = delete;
    DestroyedFromOutside& operator=(const DestroyedFromOutside&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_DESTROY_NOTIFY)
            return false;
        const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (destroyed->window == window_->internalWinId() && window_->internalWinId() != 0)
            QTimer::singleShot(0, window_, [window = window_] { window->close(); });
        return false;
    }

private:
    QWidget* window_;
};

} // namespace

// The main window's frame: client area, menu bar and activation.
class FormWidget : public QMainWindow {
public:
    explicit FormWidget(TForm* owner) : owner_(owner)
    {
        setMenuBar(new MenuBar(this));
        setCentralWidget(new QWidget(this));
        destroyedWatch_ = std::make_unique<DestroyedFromOutside>(this);
        // No limits on the window's size: the layout sets no minimum from its contents.
        layout()->setSizeConstraint(QLayout::SetNoConstraint);
    }

    // The menu bar takes the keyboard, or gives it back, as on a press and release of Alt: the
    // same key events, sent to the window, which the menu bar watches for them.
    void ToggleMenuBar()
    {
        // As the window system reports them: the press with no modifier yet, the release with
        // Alt held (QKeyEvent::modifiers() counts the key's own modifier in or out).
        QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::NoModifier);
        override.ignore(); // taken only if a widget accepts it
        QCoreApplication::sendEvent(this, &override);
        if (!override.isAccepted()) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
            QCoreApplication::sendEvent(this, &press);
        }
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
        QCoreApplication::sendEvent(this, &release);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate)
            owner_->FirstFocus();
        return QMainWindow::event(event);
    }

private:
    TForm* owner_;
    std::unique_ptr<DestroyedFromOutside> destroyedWatch_;
};

bool FormKey(QObject* receiver, QEvent* event)
{
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F10 || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    // The window's own delivery (from the window system) or a widget's.
    FormWidget* form = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(receiver))
        form = dynamic_cast<FormWidget*>(widget->window());
    else if (auto* window = qobject_cast<QWindow*>(receiver))
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window)
                form = dynamic_cast<FormWidget*>(top);
    if (!form)
        return false;
    if (!key->isAutoRepeat())
        form->ToggleMenuBar();
    return true;
}

TScale LayoutScale(int designedTextHeight, int actualTextHeight)
{
    if (designedTextHeight <= 0 || actualTextHeight <= 0 || designedTextHeight == actualTextHeight)
        return {};
    return {actualTextHeight, designedTextHeight};
}

int ScaledFontHeight(int height, int designedPixelsPerInch, int displayPixelsPerInch)
{
    if (designedPixelsPerInch <= 0 || displayPixelsPerInch == designedPixelsPerInch)
        return height;
    return height * displayPixelsPerInch / designedPixelsPerInch;
}

namespace {
FormWidget* NewFormWidget(TForm* owner) { return new FormWidget(owner); }
QMainWindow* FrameOf(const TForm* form) { return static_cast<QMainWindow*>(form->Widget()); }
} // namespace

TForm::TForm(const TFormRecord& layout, const TMethodTable& methods)
    : TWinControl(nullptr, NewFormWidget(this), nullptr), layout_(layout)
{
    try {
        Build(methods);
    } catch (...) {
        delete Widget(); // a form that cannot be built leaves no window behind
        throw;
    }
}

void TForm::Build(const TMethodTable& methods)
{
    const TFormRecord& layout = layout_;
    QMainWindow* frame = FrameOf(this);
    SetClientWidget(frame->centralWidget());
    // The client area has the layout's colour with the dark texts of a light window, whatever
    // the desktop's palette; the frame and its menu bar keep the desktop's.
    frame->centralWidget()->setPalette(LightPalette());
    SetColor(frame->centralWidget(), layout.Color);
    SetName(std::string(layout.Name));
    components_.emplace(Name(), this);

    auto method = [&methods](std::string_view name) -> TNotifyEvent {
        if (name.empty())
            return {};
        const auto it = methods.find(name);
        if (it == methods.end())
            throw EComponentError("The form has no handler " + std::string(name));
        return it->second;
    };

    // Font and scale.
    QFont font(Q(layout.Font.Name));
    const int dpi = QGuiApplication::primaryScreen()
                        ? qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch())
                        : layout.PixelsPerInch;
    font.setPixelSize(std::abs(ScaledFontHeight(layout.Font.Height, layout.PixelsPerInch, dpi)));
    font = InLanguage(font);
    frame->setFont(font);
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

    // Menu. A command runs from the event loop, as after a click, whoever triggered it (an
    // assistive technology's press returns at once).
    if (!layout.Menu.empty()) {
        menu_ = std::make_unique<TMainMenu>();
        menu_->SetName(std::string(layout.MenuName));
        components_.emplace(menu_->Name(), menu_.get());
        std::map<std::string_view, QMenu*> menus;
        for (const TMenuItemRecord& r : layout.Menu) {
            auto item = std::make_unique<TMenuItem>();
            item->SetName(std::string(r.Name));
            item->caption_ = std::string(r.Caption);
            item->OnClick = method(r.OnClick);
            TMenuItem* raw = item.get();
            if (r.Parent.empty()) {
                QMenu* menu = frame->menuBar()->addMenu(Q(r.Caption));
                menus[r.Name] = menu;
                menu_->Items.push_back(raw);
            } else {
                QAction* action = menus.at(r.Parent)->addAction(Q(r.Caption));
                QObject::connect(
                    action, &QAction::triggered, frame, [raw] { raw->Click(); },
                    Qt::QueuedConnection);
                for (auto& parentItem : menuItems_)
                    if (parentItem->Name() == r.Parent)
                        parentItem->Items.push_back(raw);
            }
            components_.emplace(raw->Name(), raw);
            menuItems_.push_back(std::move(item));
        }
    }

    // Controls, each inside its parent; positions scaled. Each takes what its class reads of
    // its record.
    for (const TControlRecord& r : layout.Controls) {
        if (failingControls.count(r.Name)) {
            failingControls.erase(failingControls.find(r.Name));
            throw EOleSysError("Class not registered", REGDB_E_CLASSNOTREG);
        }
        TWinControl* parent = this;
        if (!r.Parent.empty()) {
            parent = nullptr;
            if (const auto it = components_.find(r.Parent); it != components_.end())
                parent = dynamic_cast<TWinControl*>(it->second);
        }
        if (!parent)
            throw EComponentError("Control has no parent window: " + std::string(r.Name));
        TControl* control = r.Class(parent);
        owned_.emplace_back(control);
        control->SetName(std::string(r.Name));
        components_.emplace(control->Name(), control);
        control->SetTabOrder(r.TabOrder);
        control->SetBounds(scale_(r.Left), scale_(r.Top), scale_(r.Width), scale_(r.Height));
        control->OnClick = method(r.OnClick);
        control->Load(r);
        if (r.Align != alNone)
            control->SetAlign(r.Align);
    }

    for (const TControlRecord& r : layout.Controls)
        if (!r.FocusControl.empty())
            if (auto* label = Find<TLabel>(r.Name))
                if (auto* named = Find<TWinControl>(r.FocusControl))
                    label->SetFocusControl(named);

    // The window's tab order: every control with a tab position; Tab passes over those that are
    // not tab stops at the time. Qt links only widgets that take the focus, so each is linked
    // with its focus policy put aside.
    std::vector<TControl*> order;
    CollectTabOrder(this, order);
    for (std::size_t i = 1; i < order.size(); ++i) {
        QWidget* pair[2] = {order[i - 1]->Widget(), order[i]->Widget()};
        const Qt::FocusPolicy policies[2] = {pair[0]->focusPolicy(), pair[1]->focusPolicy()};
        for (QWidget* w : pair)
            if (w->focusPolicy() == Qt::NoFocus)
                w->setFocusPolicy(Qt::TabFocus);
        QWidget::setTabOrder(pair[0], pair[1]);
        pair[0]->setFocusPolicy(policies[0]);
        pair[1]->setFocusPolicy(policies[1]);
    }

    for (auto& c : owned_)
        c->Loaded();

    frame->resize(scale_(layout.ClientWidth),
                  scale_(layout.ClientHeight) + frame->menuBar()->sizeHint().height());
    for (auto& c : owned_)
        if (auto* box = dynamic_cast<TScrollBox*>(c.get()))
            box->UpdateExtent();
}

TForm::~TForm()
{
    if (Application)
        Application->FormDestroyed(this);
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
    const auto state = Widget()->windowState();
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    if (state & Qt::WindowMaximized)
        return wsMaximized;
    return wsNormal;
}

int TForm::ClientWidth() const { return ClientWidget()->width(); }
int TForm::ClientHeight() const { return ClientWidget()->height(); }
int TForm::Left() const { return Widget()->pos().x(); }
int TForm::Top() const { return Widget()->pos().y(); }

void TForm::PlaceAtFirstShow(int showCommand)
{
    QWidget* frame = Widget();
    if (layout_.Position == poDesktopCenter) {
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
        shown_ = true;
        PlaceAtFirstShow(GetStartupShowCommand());
        FirstFocus(); // also where the window is never activated
    } else {
        Widget()->show();
    }
    Widget()->activateWindow();
}

void TForm::FirstFocus()
{
    if (activated_)
        return;
    activated_ = true;
    std::vector<TControl*> order;
    CollectTabOrder(this, order);
    for (TControl* c : order) {
        QWidget* w = c->Widget();
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(Widget()) || !w->isEnabled())
            continue;
        c->FocusFromKeyboard();
        // An inactive window gets its focus events with its activation, which scrolls nothing:
        // that is done here, as the focus from the keyboard does it.
        for (TWinControl* p = c->Parent(); p; p = p->Parent())
            if (auto* box = dynamic_cast<TScrollBox*>(p))
                box->ScrollInView(c);
        return;
    }
}

void TMenuItem::Click()
{
    if (OnClick && Application)
        Application->Dispatch(OnClick, this);
}

void FailControlCreationForTesting(std::string name) { failingControls.insert(std::move(name)); }
