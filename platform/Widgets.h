// Inside the layer: the Qt widgets behind the controls, and what the rooms of the layer share.
// The program never includes this.
#pragma once

#include "platform/Forms.h"

#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>

#include <functional>
#include <map>
#include <string_view>

inline const QColor kWindowFrame(100, 100, 100);

inline QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The palette of a light window with dark texts, whatever the desktop's, every role of it set.
QPalette LightPalette();
// The window and base colours of a widget, filled.
void SetColor(QWidget* widget, TColor color);
inline void SetWhite(QWidget* widget) { SetColor(widget, clWhite); }

// The children of a control that have a tab position, in tab order.
std::vector<TControl*> ByTabOrder(const TWinControl* parent);

class LabelWidget : public QLabel {
public:
    explicit LabelWidget(QWidget* parent);
    ~LabelWidget() override;
};

class EditWidget : public QLineEdit {
public:
    EditWidget(QWidget* parent, TEdit* owner);
    ~EditWidget() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool DigitsOnly() const;
    void DropHalfCharacter();
    TEdit* owner_;
};

class PanelWidget : public QWidget {
public:
    explicit PanelWidget(QWidget* parent);
    ~PanelWidget() override;
};

// An option: Qt's own exclusivity and click focus are off; the control does both.
class RadioWidget : public QRadioButton {
public:
    RadioWidget(QWidget* parent, TRadioButton* owner);
    ~RadioWidget() override;
    TRadioButton* Owner() const { return owner_; }
    // A tab stop while checked; while assistive technology is active, also the first option of a
    // pair that is not answered yet, so that every question can be reached from the keyboard.
    void UpdateTabStop();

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

class ButtonWidget : public QPushButton {
public:
    ButtonWidget(QWidget* parent, TButton* owner);
    ~ButtonWidget() override;
    TButton* Owner() const { return owner_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TButton* owner_;
};

// The accessibility bridge: the layer's widgets that read otherwise than Qt reads them register
// here for their life, by address; see Accessibility.cpp.
enum class AccessibleKind { Label, Edit, Panel, Option, Button, Decoration, Container };
void RegisterAccessible(const QObject* widget, AccessibleKind kind);
void UnregisterAccessible(const QObject* widget);
void InstallAccessibility();
bool AssistiveTechnologyActive();
// A field's text events (selection, caret) held from now until assistive technology has been
// told of its focus, so that the focus is said first.
void HoldTextEventsUntilFocus(const QObject* field);
// While one exists, a field's text events are not passed on.
class QuietTextEvents {
public:
    explicit QuietTextEvents(const QObject* field);
    ~QuietTextEvents();
    QuietTextEvents(const QuietTextEvents&) = delete;
    QuietTextEvents& operator=(const QuietTextEvents&) = delete;

private:
    const QObject* field_;
};
// The options registered, each told when assistive technology turns on or off.
void ForEachOption(const std::function<void(RadioWidget*)>& visit);

// Right and Down move forward in tab order, Left and Up back.
inline bool Forward(int arrowKey) { return arrowKey == Qt::Key_Right || arrowKey == Qt::Key_Down; }
