// Inside the layer: what the controls' rooms share of Qt (texts, colours, the accessible base of
// every control). The program never includes this.
#pragma once

#include "platform/FormLayout.h"

#include <QAccessibleWidget>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>
#include <string_view>

class QAbstractButton;
class QPainter;

inline const QColor kWindowFrame(100, 100, 100);

// Draws a one-pixel frame just inside `rect`, each edge a filled strip of its own: at a fractional
// scale a stroked rectangle sits on the edge and loses the half of it outside the widget.
void DrawFrame(QPainter& painter, const QRect& rect);

inline QString Q(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The palette of a light window with dark texts, whatever the desktop's, every role of it set.
QPalette LightPalette();
// The window and base colours of a widget, filled.
void SetColor(QWidget* widget, TColor color);
inline void SetWhite(QWidget* widget) { SetColor(widget, clWhite); }

// Right and Down move forward in tab order, Left and Up back.
inline bool Forward(int arrowKey) { return arrowKey == Qt::Key_Right || arrowKey == Qt::Key_Down; }

// F10 to a form: the form's menu bar takes or gives back the keyboard. Seen by the application
// before anything else sees the key (Form.cpp); true if the key was the form's.
bool FormKey(QObject* receiver, QEvent* event);

// Han characters in a face for `language` ("zh_CN"), whatever the locale's fonts prefer: set once,
// before the first window (Fonts.cpp). InLanguage gives a font that shows them in it; the forms'
// fonts and those of message boxes and menus are made so.
void SetHanLanguage(std::string_view language);
QFont InLanguage(QFont font);

// Whether the user keeps Qt's accessibility bridge on whatever the desktop says
// (QT_LINUX_ACCESSIBILITY_ALWAYS_ON of their own; Application.cpp).
bool AccessibilityKeptOnByUser();

// Whether the object is a label that assistive technology does not read (Label.cpp).
bool IsDecoration(const QObject* object);

// What every control of the layer has for assistive technology: its state as the screen shows
// it (a control scrolled out of its pane's view is not showing).
class ControlAccessible : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QAccessible::State state() const override;
};

// A button of the layer, read by its caption. A press through assistive technology is a completed
// click: the control takes the focus as from a left press (its pane scrolls to it), then does what
// a click does.
class ClickableAccessible : public ControlAccessible {
public:
    ClickableAccessible(QAbstractButton* button, QAccessible::Role role,
                        std::function<void()> click);
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString& action) override;

private:
    std::function<void()> click_;
};
