// The questionnaire as a screen reader user meets it, with assistive technology active: every
// question reachable by Tab, presses that are completed clicks, values read whole, states and
// order true to the screen.
#include "tests/support/GuiSupport.h"
#include "tests/support/XWindows.h"
#include "valuation/QuestionCatalogue.h"
#include "window/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>

#include <map>

using namespace vexilda;

namespace {

QAccessibleInterface* Accessible(const char* name)
{
    return QAccessible::queryAccessibleInterface(W(name));
}

// Whether the control's inner area (a field's less its border) lies inside the pane's view.
bool InView(const char* name)
{
    QWidget* view = Form1->ScrollBox1->ClientWidget()->parentWidget();
    const QRect rect(W(name)->mapTo(view, QPoint(0, 0)), W(name)->size());
    return view->rect().contains(rect.adjusted(1, 1, -1, -1));
}

// Every tab stop of the pane in tab order while assistive technology is active: the fields, the
// button, and the first option of each pair not answered yet.
const QStringList kEveryQuestion = {
    "Edit1",  "Rb2Y",  "Rb3Y",  "Edit4", "Edit5", "Button1", "Edit61", "Edit62", "Edit7",   "Edit8",
    "Rb9Y",   "Rb10Y", "Rb11Y", "Rb12Y", "Rb13Y", "Rb14Y",   "Rb15Y",  "Rb16Y",  "Rb17Y",   "Rb18Y",
    "Rb19Y",  "Rb20Y", "Rb21Y", "Rb22Y", "Rb23Y", "Rb24Y",   "Rb25Y",  "Rb26Y",  "Rb8Long", "Rb28Y",
    "Rb29AB", "Rb30Y", "Rb31Y", "Rb32Y", "Rb33Y", "Rb34Y",   "Rb35Y"};

// What assistive technology is told, in order, while `recording`: installed before the
// application, so that the layer hands its events on to it.
struct Told {
    QAccessible::Event type;
    QObject* object;
};
std::vector<Told> told;
bool recording = false;
const bool recorderInstalled = [] {
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        if (recording)
            told.push_back({event->type(), event->object()});
    });
    return true;
}();

int IndexOf(QAccessible::Event type, const char* name, std::size_t from = 0)
{
    for (std::size_t i = from; i < told.size(); ++i)
        if (told[i].type == type && told[i].object == W(name))
            return static_cast<int>(i);
    return -1;
}

// The desktop's accessibility setting on its bus launcher, as a screen reader turns it on and off.
void SetDesktopAccessibility(bool on)
{
    QDBusMessage set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                                      "org.freedesktop.DBus.Properties", "Set");
    set << QString("org.a11y.Status") << QString("IsEnabled")
        << QVariant::fromValue(QDBusVariant(on));
    QDBusConnection::sessionBus().call(set);
}

// Counts the releases of `key` that Qt's bridge hands back to their windows (posted, no longer
// spontaneous) once a screen reader has answered or the bridge stopped waiting. The bridge drops,
// without freeing, a key whose window is gone by then, so a test waits for its last key.
class HandedBackReleases : public QObject {
public:
    explicit HandedBackReleases(int key) : key_(key) { qApp->installEventFilter(this); }
    ~HandedBackReleases() override { qApp->removeEventFilter(this); }
    int Count() const { return count_; }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && !event->spontaneous() &&
            target->isWindowType() && static_cast<QKeyEvent*>(event)->key() == key_)
            ++count_;
        return false;
    }

private:
    int key_;
    int count_ = 0;
};

// Where Tab goes from the first field.
QString TabFromTheFirstField()
{
    W("Edit1")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Form1->Widget()->windowHandle(), Qt::Key_Tab);
    return FocusName();
}

// How many applications the accessibility bus's registry lists, as a screen reader finds them.
int ApplicationsOnTheAccessibilityBus()
{
    const QDBusReply<QString> address =
        QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
            "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress"));
    if (!address.isValid())
        return -1;
    QDBusConnection bus = QDBusConnection::connectToBus(address.value(), "test-reader");
    QDBusMessage get =
        QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
                                       "org.freedesktop.DBus.Properties", "Get");
    get << QString("org.a11y.atspi.Accessible") << QString("ChildCount");
    const QDBusReply<QDBusVariant> count = bus.call(get);
    return count.isValid() ? count.value().variant().toInt() : -1;
}

} // namespace

class ScreenReaderTest : public QObject {
    Q_OBJECT

    std::map<std::string, int> clicks;
    void CountClicks()
    {
        clicks.clear();
        for (const Caption* option : QuestionCatalogue::Options())
            Form1->Find<TRadioButton>(option->Name)->OnClick = [this](TObject* s) {
                ++clicks[static_cast<TRadioButton*>(s)->Name()];
            };
    }

private slots:
    // Assistive technology active as a test turns it on in-process; the desktop's own is left to
    // its bus where a test says so.
    void init()
    {
        const QLatin1String function(QTest::currentTestFunction());
        if (function != QLatin1String("desktopsAssistiveTechnologyTurnsTheRuleOn") &&
            function != QLatin1String("focusIsToldBeforeTheSelection") &&
            function != QLatin1String("menuBarKeepsTheKeyboardForASlowScreenReader") &&
            function != QLatin1String("desktopsSettingIsFollowedWhileTheProgramRuns"))
            QAccessible::setActive(true);
        OpenForm1();
    }
    void cleanup()
    {
        CloseForm1();
        QAccessible::setActive(false);
    }

    // Tab and Shift+Tab reach every question in order, each scrolled into view, checking
    // nothing; Space checks; turned off, the pairs not answered are passed over again.
    void everyQuestionIsReachedByTab()
    {
        CountClicks();
        QWindow* window = Form1->Widget()->windowHandle();
        QStringList reached{FocusName()};
        for (int i = 1; i < kEveryQuestion.size(); ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            reached << FocusName();
            QVERIFY2(!FocusName().isEmpty() && InView(qPrintable(FocusName())),
                     qPrintable(reached.join(' ')));
        }
        QCOMPARE(reached, kEveryQuestion);
        QVERIFY(clicks.empty());
        for (const Caption* option : QuestionCatalogue::Options())
            QVERIFY(!Form1->Find<TRadioButton>(option->Name)->Checked());
        QTest::keyClick(window, Qt::Key_Backtab);
        QCOMPARE(FocusName(), QString("Rb34Y"));
        QTest::keyClick(window, Qt::Key_Space);
        QVERIFY(Form1->Find<TRadioButton>("Rb34Y")->Checked());
        QCOMPARE(clicks["Rb34Y"], 1);

        QAccessible::setActive(false);
        W("Edit1")->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(FocusName(), QString("Edit4"));
    }

    // On a desktop whose accessibility bus says assistive technology is enabled, as a screen
    // reader's does, Qt's bridge turns on and the pairs not answered are reached by Tab.
    void desktopsAssistiveTechnologyTurnsTheRuleOn()
    {
        if (qgetenv("VEXILDA_ASSISTIVE_TECHNOLOGY") != "1")
            QSKIP("needs an accessibility bus saying it is enabled (with_assistive_technology.sh)");
        CloseForm1();
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
        OpenForm1();
        // Once the desktop's setting has been read (asked as the first option is made).
        QTRY_COMPARE(TabFromTheFirstField(), QString("Rb2Y"));
        QVERIFY(!Form1->Find<TRadioButton>("Rb2Y")->Checked());
    }

    // The desktop's accessibility turned on while the program runs, as a screen reader started
    // after it does: the program is on the accessibility bus, and Tab reaches the pairs not
    // answered; turned off again, Tab passes over them. (The bus launcher of at-spi2-core 2.46
    // signals no change when ScreenReaderEnabled is set on the bus; the layer reads both.)
    void desktopsSettingIsFollowedWhileTheProgramRuns()
    {
        if (qgetenv("VEXILDA_ASSISTIVE_TECHNOLOGY") != "off")
            QSKIP(
                "needs an accessibility bus saying it is off (with_assistive_technology.sh --off)");
        QCOMPARE(TabFromTheFirstField(), QString("Edit4")); // from the start: off until read

        SetDesktopAccessibility(true);
        QTRY_VERIFY_WITH_TIMEOUT(ApplicationsOnTheAccessibilityBus() > 0, 10000);
        QTRY_COMPARE(TabFromTheFirstField(), QString("Rb2Y"));
        SetDesktopAccessibility(false);
        QTRY_COMPARE(TabFromTheFirstField(), QString("Edit4"));
    }

    // F10 from the keyboard, tapped or held, hands the keyboard to the menu bar until Escape,
    // while a screen reader on the bus answers every key late: Down opens the menu, and no key
    // reaches the questionnaire.
    void menuBarKeepsTheKeyboardForASlowScreenReader_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("tapped") << false;
        QTest::newRow("held until the menu bar has the keyboard") << true;
    }
    void menuBarKeepsTheKeyboardForASlowScreenReader()
    {
        QFETCH(bool, held);
        XWindows x;
        if (qgetenv("VEXILDA_ASSISTIVE_TECHNOLOGY") != "1" || !x.Connected())
            QSKIP("needs an X server and an accessibility bus (with_assistive_technology.sh)");
        SlowKeyListener listener(200);
        QVERIFY(listener.Listening());
        HandedBackReleases escapes(Qt::Key_Escape);
        QMenuBar* menuBar = static_cast<QMainWindow*>(Form1->Widget())->menuBar();
        const QString value = Form1->Edit1->Text().c_str();
        QCOMPARE(FocusName(), QString("Edit1"));

        x.Press(0xffc7); // F10
        if (held)
            QTRY_COMPARE(QApplication::focusWidget(), menuBar);
        x.Release(0xffc7);
        x.Tap(0xff54); // Down, at once
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        x.Tap(0xff1b); // Escape: the menu closes, the bar keeps the keyboard
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(QApplication::focusWidget(), menuBar);
        x.Tap(0xff1b);
        QTRY_COMPARE(FocusName(), QString("Edit1"));
        QCOMPARE(QString(Form1->Edit1->Text().c_str()), value);
        QTRY_COMPARE(escapes.Count(), 2); // the bridge holds no key once the form is closed
    }

    // A press through assistive technology is a completed click: an option far out of view takes
    // the focus, comes into view, is checked and raises its click once; the button is pressed.
    void pressThroughAssistiveTechnologyIsAClick()
    {
        CountClicks();
        QVERIFY(!InView("Rb35N"));
        Accessible("Rb35N")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(FocusName(), QString("Rb35N"));
        QVERIFY(InView("Rb35N"));
        QVERIFY(Form1->Find<TRadioButton>("Rb35N")->Checked());
        QCOMPARE(clicks["Rb35N"], 1);
        BoxWatcher watcher;
        Accessible("Button1")->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        QTRY_COMPARE(FocusName(), QString("Button1")); // once the window is active again
    }

    // A field entered from the keyboard is announced first, then its selected text; left, it
    // says nothing of the selection it drops.
    void focusIsToldBeforeTheSelection()
    {
        QVERIFY(recorderInstalled);
        if (!QAccessible::isActive())
            QSKIP("Qt tells assistive technology nothing until a bridge is active "
                  "(with_assistive_technology.sh)");
        QWindow* window = Form1->Widget()->windowHandle();
        QTest::keyClick(window, Qt::Key_Tab);
        told.clear();
        recording = true;
        QTest::keyClick(window, Qt::Key_Tab); // to Edit5, its "0" selected
        QTest::keyClick(window, Qt::Key_Tab); // to the button
        recording = false;
        const int focus = IndexOf(QAccessible::Focus, "Edit5");
        const int selection = IndexOf(QAccessible::TextSelectionChanged, "Edit5");
        QVERIFY(focus >= 0);
        QVERIFY(selection > focus);
        const int button = IndexOf(QAccessible::Focus, "Button1");
        QVERIFY(button > selection);
        QCOMPARE(IndexOf(QAccessible::TextSelectionChanged, "Edit5", selection + 1), -1);
    }

    // The tree shows what the screen shows: the application's windows are those that show (not
    // the hidden one the web pane draws into), and only the control with the focus is focused,
    // wherever the focus is, the pane having had it or not. (The web document's own state is the
    // engine's: it says focused whenever its page has a focused node, see the README.)
    void treeShowsOneFocusAndTheWindowsThatShow_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("paneFirst");
        QTest::newRow("first field") << "Edit1" << false;
        QTest::newRow("option") << "Rb2Y" << false;
        QTest::newRow("button, after the pane") << "Button1" << true;
        QTest::newRow("field, after the pane") << "Edit5" << true;
    }
    void treeShowsOneFocusAndTheWindowsThatShow()
    {
        QFETCH(QString, focus);
        QFETCH(bool, paneFirst);
        QWidget* pane = Form1->WebBrowser1->Widget();
        QTRY_VERIFY_WITH_TIMEOUT(pane->focusProxy(), 30000); // the engine has come
        if (paneFirst) {
            pane->focusProxy()->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(pane->focusProxy()->hasFocus());
        }
        W(qPrintable(focus))->setFocus(Qt::TabFocusReason);
        QCOMPARE(FocusName(), focus);

        QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
        const QWindowList windows = QGuiApplication::topLevelWindows();
        QVERIFY(std::any_of(windows.begin(), windows.end(),
                            [](QWindow* w) { return !w->isVisible(); }));
        QCOMPARE(application->childCount(), 1);
        QCOMPARE(application->child(0)->object(), Form1->Widget());

        QStringList focused;
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* i) {
            if (i->state().focused)
                focused << (i->object() ? i->object()->objectName() : QString("?")) + ':' +
                               i->text(QAccessible::Name);
            if (i->object() && i->object()->inherits("QWebEngineView"))
                return; // the page's own interfaces, the engine's
            for (int c = 0; c < i->childCount(); ++c)
                if (QAccessibleInterface* child = i->child(c))
                    walk(child);
        };
        walk(application);
        QCOMPARE(focused.size(), 1);
        QCOMPARE(application->child(0)->focusChild()->object(), W(qPrintable(focus)));
    }

    // An option says its place in its pair, for "1 of 2" (from Qt 6.8, whose bridge reads it).
    void optionsSayTheirPlaceInThePair()
    {
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
        QSKIP("Qt before 6.8 has no attributes for assistive technology");
#else
        for (auto [name, position] : {std::pair{"Rb2Y", "1"}, {"Rb2N", "2"}, {"Rb29AB", "1"}}) {
            QAccessibleAttributesInterface* attributes = Accessible(name)->attributesInterface();
            QVERIFY(attributes);
            const auto custom = attributes->attributeValue(QAccessible::Attribute::Custom)
                                    .value<QHash<QString, QString>>();
            QCOMPARE(custom.value("posinset"), QString(position));
            QCOMPARE(custom.value("setsize"), QString("2"));
        }
#endif
    }

    // A field's value reads whole: one run of text over the whole line.
    void fieldTextReadsAsOneRun()
    {
        Form1->Edit1->SetText("165");
        QAccessibleTextInterface* text = Accessible("Edit1")->textInterface();
        QVERIFY(text);
        QCOMPARE(text->text(0, text->characterCount()), QString("165"));
        for (int offset : {0, 1, 2}) {
            int start = -1, end = -1;
            text->attributes(offset, &start, &end);
            QCOMPARE(start, 0);
            QCOMPARE(end, 3);
        }
        QCOMPARE(Accessible("Edit1")->text(QAccessible::Value), QString("165"));
        // The second field of question 6 carries its question.
        QCOMPARE(Accessible("Edit62")->text(QAccessible::Description),
                 QStringLiteral("(6) 她谈过恋爱，被别人甩了多少次？"));
    }

    // A control scrolled out of the view is not showing; one in it is.
    void controlsOutOfViewAreNotShowing()
    {
        QVERIFY(!Accessible("Label1")->state().offscreen);
        QVERIFY(Accessible("Label36")->state().offscreen);
        Form1->ScrollBox1->ScrollTo(509);
        QVERIFY(Accessible("Label1")->state().offscreen);
        QVERIFY(Accessible("Edit1")->state().offscreen);
        QVERIFY(Accessible("Rb2Y")->state().offscreen);
        QVERIFY(!Accessible("Label36")->state().offscreen);
        QVERIFY(!Accessible("Rb35Y")->state().offscreen);
    }

    // The pane's controls come in reading order: each question's prompt, then its answer,
    // question by question, the button in its row.
    void paneReadsInReadingOrder()
    {
        QAccessibleInterface* pane =
            QAccessible::queryAccessibleInterface(Form1->ScrollBox1->ClientWidget());
        QStringList order;
        for (int i = 0; i < pane->childCount(); ++i) {
            QObject* object = pane->child(i)->object();
            for (const char* name : {"Button1"})
                if (object == W(name))
                    order << name;
            if (order.size() == i)
                for (const Question& q : QuestionCatalogue::Questions()) {
                    const std::string prompt(q.Prompt.Name);
                    const std::string second(q.SecondPrompt.Name);
                    const std::string answer(q.Kind == AnswerKind::NumberField ? q.Fields[0].Name
                                                                               : q.Pair.Panel);
                    if (object == W(prompt.c_str()))
                        order << QString::fromStdString(prompt);
                    else if (object == W(answer.c_str()))
                        order << QString::fromStdString(answer);
                    else if (!second.empty() && object == W(second.c_str()))
                        order << QString::fromStdString(second);
                    else if (q.FieldCount == 2 &&
                             object == W(std::string(q.Fields[1].Name).c_str()))
                        order << QString::fromStdString(std::string(q.Fields[1].Name));
                }
        }
        const QStringList expected = {
            "Label1",  "Edit1",   "Label2",  "Panel1",  "Label3",  "Panel4",  "Label5",  "Edit4",
            "Label6",  "Edit5",   "Label7",  "Edit61",  "Label8",  "Edit62",  "Label9",  "Edit7",
            "Label28", "Panel21", "Label10", "Edit8",   "Label11", "Panel3",  "Label19", "Panel5",
            "Label12", "Panel6",  "Label4",  "Panel7",  "Label13", "Panel8",  "Label14", "Panel9",
            "Label15", "Panel10", "Label16", "Panel11", "Label17", "Panel12", "Label18", "Panel2",
            "Label20", "Panel13", "Label21", "Panel14", "Label22", "Panel15", "Label23", "Panel16",
            "Label24", "Panel17", "Label25", "Panel18", "Label26", "Panel19", "Button1", "Label27",
            "Panel20", "Label29", "Panel22", "Label30", "Panel23", "Label31", "Panel24", "Label32",
            "Panel25", "Label33", "Panel26", "Label34", "Panel27", "Label35", "Panel28", "Label36",
            "Panel29"};
        QCOMPARE(order, expected);
    }
};

#include "ScreenReaderTest.moc"

QObject* MakeScreenReaderTest() { return new ScreenReaderTest; }
