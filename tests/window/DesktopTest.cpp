// The window on any desktop: readable on a dark palette, Qt's own texts in Chinese, the menu bar
// that leaves the pane and its field as they were, whole characters, only the presses and drops
// the original platform takes, and the window's frame.
#include "tests/support/GuiSupport.h"
#include "valuation/QuestionCatalogue.h"
#include "window/Unit1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

QLineEdit* Line(const char* name) { return static_cast<QLineEdit*>(W(name)); }
QMenuBar* Bar() { return static_cast<QMainWindow*>(Form1->Widget())->menuBar(); }
QWindow* Window() { return Form1->Widget()->windowHandle(); }

double Luminance(QRgb rgb)
{
    auto channel = [](int c) {
        const double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}
double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of what is drawn in `area` of a widget against the colour most of it shows.
double DrawnContrast(QWidget* widget, QRect area = {})
{
    const QImage image = widget->grab(area.isNull() ? widget->rect() : area).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most)
            most = it.value(), background = it.key();
    double best = 1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        best = std::max(best, Contrast(it.key(), background));
    return best;
}

QPalette DarkPalette()
{
    QPalette dark;
    const QColor window(43, 43, 43), base(30, 30, 30), text(224, 224, 224);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(61, 174, 233));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::Light, QColor(70, 70, 70));
    dark.setColor(QPalette::Midlight, QColor(60, 60, 60));
    dark.setColor(QPalette::Mid, QColor(40, 40, 40));
    dark.setColor(QPalette::Dark, QColor(25, 25, 25));
    dark.setColor(QPalette::Shadow, Qt::black);
    return dark;
}

// The texts of the popup menu a widget shows for a context menu event, read and closed (a menu
// run in a loop of its own is read from that loop).
// Whether the edge of a field, drawn into `image` at its scale, has a pixel of the frame's colour
// in its middle: a row (top, bottom) or column (left, right) whose centre lies in the edge's
// one-pixel strip.
bool EdgeDrawn(const QImage& image, const QRect& field, const char* edge)
{
    const double f = image.devicePixelRatio();
    const QColor frame(100, 100, 100);
    const bool horizontal = edge[0] == 't' || edge[0] == 'b';
    const int at = edge[0] == 't'   ? field.top()
                   : edge[0] == 'b' ? field.bottom()
                   : edge[0] == 'l' ? field.left()
                                    : field.right();
    const int middle = static_cast<int>((horizontal ? field.center().x() : field.center().y()) * f);
    for (int p = static_cast<int>(std::floor(at * f)); p < std::ceil((at + 1) * f); ++p) {
        const QPoint pixel = horizontal ? QPoint(middle, p) : QPoint(p, middle);
        if (image.rect().contains(pixel) && image.pixelColor(pixel) == frame)
            return true;
    }
    return false;
}

QStringList ContextMenuTexts(QWidget* widget, QPoint at)
{
    QStringList texts;
    auto read = [&texts] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || !texts.isEmpty())
            return;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text().remove(QLatin1Char('&'));
        menu->close();
    };
    QTimer::singleShot(50, widget, read);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
    (void)QTest::qWaitFor([&texts, &read] { return read(), !texts.isEmpty(); }, 5000);
    // The next menu opens once the events of this one's close have been handled, as a user's
    // next press comes after them.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return texts;
}

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT

private slots:
    void init() { OpenForm1(); }
    void cleanup()
    {
        CloseForm1();
        QApplication::setPalette(QPalette());
    }

    // The questionnaire keeps its white with dark texts whatever the desktop's palette; the menu
    // bar follows the desktop's as a whole. Every text is readable (at least 4.5 to 1) and the
    // option circles, field borders and selection stay as visible as the style draws them on a
    // light desktop (at least 1.8 to 1).
    void readableOnAnyPalette_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("the default palette") << false;
        QTest::newRow("a dark desktop palette") << true;
    }
    void readableOnAnyPalette()
    {
        QFETCH(bool, dark);
        CloseForm1();
        if (dark)
            QApplication::setPalette(DarkPalette());
        OpenForm1();
        Form1->Edit1->SetText("165");
        QCOMPARE(Form1->ClientWidget()->palette().color(QPalette::Window), QColor(Qt::white));
        QVERIFY2(DrawnContrast(W("Label1")) >= 4.5, "prompt");
        QWidget* option = W("Rb2Y");
        QVERIFY2(DrawnContrast(option, QRect(18, 0, option->width() - 18, option->height())) >= 4.5,
                 "option caption");
        QVERIFY2(DrawnContrast(option, QRect(0, 0, 16, option->height())) >= 1.8, "option circle");
        QWidget* field = W("Edit1");
        QVERIFY2(DrawnContrast(field, field->rect().adjusted(2, 2, -2, -2)) >= 4.5, "field text");
        QVERIFY2(DrawnContrast(field, QRect(0, 0, field->width(), 3)) >= 1.8, "field border");
        Line("Edit1")->selectAll();
        QVERIFY2(DrawnContrast(field, field->rect().adjusted(2, 2, -2, -2)) >= 1.8, "selection");
        QVERIFY2(DrawnContrast(Bar(), Bar()->actionGeometry(Bar()->actions()[0])) >= 4.5,
                 "menu bar");
        QCOMPARE(Bar()->palette().color(QPalette::Window),
                 QApplication::palette().color(QPalette::Window));
    }

    // Every field keeps its four one-pixel edges at the scales desktops use.
    void fieldBordersAreWholeAtEveryScale_data()
    {
        QTest::addColumn<double>("scale");
        for (double scale : {1.0, 1.25, 1.5, 1.75, 2.0})
            QTest::newRow(qPrintable(QString::number(scale))) << scale;
    }
    void fieldBordersAreWholeAtEveryScale()
    {
        QFETCH(double, scale);
        QWidget* client = Form1->ClientWidget();
        QImage image((QSizeF(client->size()) * scale).toSize(), QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        client->render(&image);
        for (const vexilda::NumberField* field : vexilda::QuestionCatalogue::Fields()) {
            QWidget* widget = W(std::string(field->Name).c_str());
            const QRect at(widget->mapTo(client, QPoint(0, 0)), widget->size());
            for (const char* edge : {"top", "bottom", "left", "right"})
                QVERIFY2(EdgeDrawn(image, at, edge),
                         qPrintable(QString::fromUtf8(field->Name.data(), field->Name.size()) +
                                    ' ' + edge));
        }
    }

    // A box is a dialog of the program's window: title and close only, over that window, whether
    // it names its owner or not.
    void boxIsADialogOfTheWindow_data()
    {
        QTest::addColumn<bool>("owned");
        QTest::newRow("owned") << true;
        QTest::newRow("without owner") << false;
    }
    void boxIsADialogOfTheWindow()
    {
        QFETCH(bool, owned);
        Qt::WindowFlags flags;
        QWindow* parent = nullptr;
        BoxWatcher watcher([&](QWidget* box) {
            flags = box->windowFlags();
            parent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
        });
        MessageBoxA(owned ? Form1->Handle() : nullptr, "text", "caption", MB_OK);
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags & Qt::WindowTitleHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(parent, Window());
    }

    // The menu bar shows where the keyboard is: after F10 or Alt its first item is drawn active,
    // as under the mouse.
    void menuBarShowsItsKeyboardItem_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("F10") << int(Qt::Key_F10);
        QTest::newRow("Alt") << int(Qt::Key_Alt);
    }
    void menuBarShowsItsKeyboardItem()
    {
        QFETCH(int, key);
        const QRect item = Bar()->actionGeometry(Bar()->actions()[0]);
        const QImage before = Bar()->grab(item).toImage();
        if (key == Qt::Key_Alt) {
            QTest::keyPress(Window(), Qt::Key_Alt);
            QTest::keyRelease(Window(), Qt::Key_Alt, Qt::AltModifier);
        } else {
            QTest::keyClick(Window(), Qt::Key_F10);
        }
        QTRY_COMPARE(Bar()->activeAction(), Bar()->actions()[0]);
        QTRY_VERIFY(Bar()->grab(item).toImage() != before);
        QTest::keyClick(Window(), Qt::Key_Escape);
    }

    // Qt's own texts speak Chinese: the box's button, the menus of a field and of the scroll bar.
    void platformTextsAreChinese()
    {
        BoxWatcher watcher;
        Form1->N4->Click();
        QTRY_COMPARE(watcher.Boxes().size(), std::size_t(1));
        QCOMPARE(watcher.Boxes()[0].buttons, QStringList{QStringLiteral("确定")});
        const QRegularExpression han(QStringLiteral("\\p{Han}"));
        auto* bar = W("ScrollBox1")->findChild<QScrollBar*>();
        for (QWidget* widget : {W("Edit1"), static_cast<QWidget*>(bar)}) {
            const QStringList texts = ContextMenuTexts(widget, QPoint(5, 5));
            QVERIFY(!texts.isEmpty());
            for (const QString& text : texts)
                QVERIFY2(text.contains(han), qPrintable(text));
        }
    }

    // The menu bar used and left without a command, from the keyboard or by the mouse, or a box
    // opened from it: the focus is back on the field that had it, the offset is as it was, and so
    // is the field's selection, which the next key replaces.
    void menuLeavesThePaneAndTheFieldAlone_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("Alt, then Escape") << "alt";
        QTest::newRow("F10, then Escape") << "f10";
        QTest::newRow("a menu opened by the mouse, left with Escape") << "mouse";
        QTest::newRow("About from the keyboard") << "about";
    }
    void menuLeavesThePaneAndTheFieldAlone()
    {
        QFETCH(QString, path);
        QTest::keyClick(Window(), Qt::Key_Tab);
        QTest::keyClick(Window(), Qt::Key_Tab); // Edit5, its "0" selected
        QCOMPARE(FocusName(), QString("Edit5"));
        Form1->ScrollBox1->ScrollTo(509);
        BoxWatcher watcher;
        if (path == "alt" || path == "about") {
            QTest::keyPress(Window(), Qt::Key_Alt, Qt::AltModifier);
            QTest::keyRelease(Window(), Qt::Key_Alt);
        } else if (path == "f10") {
            QTest::keyClick(Window(), Qt::Key_F10);
        } else {
            if (QGuiApplication::platformName() == QLatin1String("offscreen"))
                QSKIP("offscreen hands no activation back from a closed popup; run on X");
            QTest::mouseClick(Bar(), Qt::LeftButton, {},
                              Bar()->actionGeometry(Bar()->actions()[0]).center());
            QTRY_VERIFY(QApplication::activePopupWidget());
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
        }
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Bar()));
        if (path == "about") {
            QTest::keyClick(Window(), Qt::Key_Right);
            QTest::keyClick(Window(), Qt::Key_Down);
            QTRY_VERIFY(QApplication::activePopupWidget());
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
            QTRY_COMPARE(watcher.Boxes().size(), std::size_t(1));
            QCOMPARE(watcher.Boxes()[0].text, QString("Vexilda 版本：1.0"));
        } else {
            QTest::keyClick(Window(), Qt::Key_Escape);
        }
        QTRY_COMPARE(FocusName(), QString("Edit5"));
        QCOMPARE(Form1->ScrollBox1->VertOffset(), 509);
        QCOMPARE(Line("Edit5")->selectedText(), QString("0"));
        QTest::keyClick(Window(), Qt::Key_5);
        QCOMPARE(Line("Edit5")->text(), QString("5"));
    }

    // A paste cut to the room left ends before a character that does not fit whole.
    void pasteCutToTheRoomLeftKeepsWholeCharacters()
    {
        QApplication::clipboard()->setText(QStringLiteral("a😀"));
        W("Edit61")->setFocus(Qt::TabFocusReason); // its "0" selected
        QTest::keyClick(W("Edit61"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Line("Edit61")->text(), QString("a"));
        QApplication::clipboard()->setText(QStringLiteral("😀😀"));
        W("Edit62")->setFocus(Qt::TabFocusReason); // at most 3: one whole and half a character
        QTest::keyClick(W("Edit62"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Line("Edit62")->text(), QStringLiteral("😀"));
    }

    // The window has its frame where the window system gives one: the window manager's on X, on
    // Wayland the decorations Qt draws itself (which Qt before 6.8 draws only once the platform's
    // graphics are up).
    void windowHasItsFrame()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("offscreen windows have no frame");
        QVERIFY(QTest::qWaitForWindowExposed(Window()));
        QTRY_VERIFY(Window()->frameMargins().top() > 0);
    }

    // The button takes the focus from a left press only; the number fields take no drop.
    void onlyWhatTheOriginalPlatformTakes()
    {
        Form1->ScrollBox1->ScrollTo(250); // the button in view, and not at the view's edge
        const QPoint at = W("Button1")->mapTo(Form1->Widget(), QPoint(10, 10));
        for (Qt::MouseButton other : {Qt::MiddleButton, Qt::RightButton}) {
            QTest::mousePress(Window(), other, {}, at);
            QTest::mouseRelease(Window(), other, {}, at);
            QCOMPARE(FocusName(), QString("Edit1"));
            QCOMPARE(Form1->ScrollBox1->VertOffset(), 250);
        }
        QTest::mousePress(Window(), Qt::LeftButton, {}, at);
        QCOMPARE(FocusName(), QString("Button1"));
        {
            BoxWatcher watcher; // the release presses the button
            QTest::mouseRelease(Window(), Qt::LeftButton, {}, at);
            QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        }
        for (const char* name : {"Edit1", "Edit4", "Edit5", "Edit61", "Edit62", "Edit7", "Edit8"}) {
            QVERIFY(!W(name)->acceptDrops());
            QMimeData text;
            text.setText("ok");
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, {});
            QCoreApplication::sendEvent(W(name), &enter);
            QVERIFY(!enter.isAccepted());
        }
    }
};

#include "DesktopTest.moc"

QObject* MakeDesktopTest() { return new DesktopTest; }
