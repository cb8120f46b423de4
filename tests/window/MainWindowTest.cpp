// The shell of the main window: menu, boxes, error handling, panes and show state.
#include "platform/Testing.h"
#include "tests/support/GuiSupport.h"
#include "window/Dialogs.h"
#include "window/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

using namespace vexilda;

// Drives the main window, Form1, through Qt Test and compares its panes, menu, boxes and start
// state with what is expected. Qt Test calls init and cleanup around each test and each data row,
// so a test may change texts, handlers or size. Boxes are observed through a BoxWatcher, which has
// to exist before the call that opens one; its optional callback acts on the box while it is still
// up. Results that arrive through the event loop are awaited with the QTRY macros. The last tests
// check layout errors and scaling without using Form1.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() { OpenForm1(); }
    void cleanup()
    {
        CloseForm1();
        // The show command is set apart from the form, so a maximised or minimised start would
        // otherwise carry over into the next test.
        SetStartupShowCommand(SW_SHOWNORMAL);
        // A window that a test leaves open is reported against that test instead of disturbing the
        // next one.
        const QWidgetList windows = QApplication::topLevelWidgets();
        QVERIFY(std::none_of(windows.begin(), windows.end(),
                             [](QWidget* w) { return w->isVisible(); }));
    }

    void captionIsTitleAndClientAreaAsDesigned()
    {
        QCOMPARE(Form1->Caption(), std::string("Vexilda"));
        QCOMPARE(Form1->ClientWidth(), 796);
        QCOMPARE(Form1->ClientHeight(), 582);
        QCOMPARE(W("ScrollBox1")->geometry(), QRect(0, 0, 465, 582));
        // The web pane starts where the scroll box ends and fills the rest: 465 + 331 = 796, the
        // client width.
        QCOMPARE(W("WebBrowser1")->geometry(), QRect(465, 0, 331, 582));
        QCOMPARE(Form1->ClientWidget()->palette().color(QPalette::Window), QColor(Qt::white));
    }

    void menuHasFileExitAndHelpAboutWithoutShortcuts()
    {
        auto* bar = static_cast<QMainWindow*>(Form1->Widget())->menuBar();
        const auto top = bar->actions();
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0]->text(), QString("文件"));
        QCOMPARE(top[1]->text(), QString("帮助"));
        QCOMPARE(top[0]->menu()->actions().size(), 1);
        QCOMPARE(top[0]->menu()->actions()[0]->text(), QString("退出"));
        QCOMPARE(top[1]->menu()->actions()[0]->text(), QString("关于"));
        // Covers both menu titles and the item under each, so a shortcut added to one of these
        // four fails here.
        for (QAction* a :
             {top[0], top[1], top[0]->menu()->actions()[0], top[1]->menu()->actions()[0]})
            QVERIFY(a->shortcut().isEmpty());
    }

    void aboutShowsTitleAndVersion()
    {
        BoxWatcher watcher;
        auto* bar = static_cast<QMainWindow*>(Form1->Widget())->menuBar();
        bar->actions()[1]->menu()->actions()[0]->trigger();
        QTRY_COMPARE(watcher.Boxes().size(), std::size_t(1)); // the command runs from the loop
        const BoxRecord& box = watcher.Boxes()[0];
        QCOMPARE(box.text, QString("Vexilda 版本：1.0"));
        QCOMPARE(box.caption, QString("Vexilda"));
        QCOMPARE(box.icon, int(QMessageBox::Information));
        QCOMPARE(box.buttons, QStringList{QStringLiteral("确定")});
        // The box is modal: its owner takes no input while the box is up.
        QVERIFY(box.ownerDisabled);
    }

    // An assistive technology's press on a menu item returns at once; the command follows from
    // the event loop, as after a click.
    void menuPressByAssistiveTechnologyReturnsAtOnce()
    {
        BoxWatcher watcher;
        auto* bar = static_cast<QMainWindow*>(Form1->Widget())->menuBar();
        QAccessibleInterface* help =
            QAccessible::queryAccessibleInterface(bar->actions()[1]->menu());
        // The count is checked before child(0) is used; a menu with a second item would fail here
        // too.
        QVERIFY(help && help->childCount() == 1);
        QAccessibleInterface* about = help->child(0);
        QCOMPARE(about->text(QAccessible::Name), QString("关于"));
        about->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // This must stay a plain QCOMPARE: it looks before the event loop has run, while the
        // QTRY_COMPARE after it runs the loop and lets the command through.
        QCOMPARE(watcher.Boxes().size(), std::size_t(0));
        QTRY_COMPARE(watcher.Boxes().size(), std::size_t(1));
        QCOMPARE(watcher.Boxes()[0].text, QString("Vexilda 版本：1.0"));
    }

    void exitClosesAtOnce()
    {
        // With an answer typed in, the window still has to go without asking anything.
        Form1->Edit1->SetText("170");
        auto* bar = static_cast<QMainWindow*>(Form1->Widget())->menuBar();
        bar->actions()[0]->menu()->actions()[0]->trigger();
        QTRY_VERIFY(!Form1->Widget()->isVisible());
    }

    // The rows fit one comparison: a period is added when the last character comes after the
    // period itself in code order. The hyphen (0x2D) is just below it and the slash (0x2F) just
    // above, so "a-" stays and "a/" becomes "a/."; letters, digits and Chinese lie above, while
    // the tab, the comma and the closing parenthesis lie below. An empty message has no last
    // character and stays empty.
    void periodRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("closing parenthesis") << "(x)"
                                             << "(x)";
        QTest::newRow("comma") << "a,"
                               << "a,";
        QTest::newRow("hyphen") << "a-"
                                << "a-";
        QTest::newRow("slash") << "a/"
                               << "a/.";
        QTest::newRow("letter") << "abc"
                                << "abc.";
        QTest::newRow("digit") << "1"
                               << "1.";
        QTest::newRow("Chinese") << "错误"
                                 << "错误.";
        QTest::newRow("control character") << "a\t"
                                           << "a\t";
    }
    void periodRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        BoxWatcher watcher;
        ShowError(std::runtime_error(message.toStdString()));
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        QCOMPARE(watcher.Boxes()[0].text, shown);
        QCOMPARE(watcher.Boxes()[0].caption, QString("Vexilda"));
        QCOMPARE(watcher.Boxes()[0].icon, int(QMessageBox::Critical));
        QCOMPARE(watcher.Boxes()[0].buttons, QStringList{QStringLiteral("确定")});
    }

    void errorInHandlerEndsItAndWindowGoesOn()
    {
        int steps = 0;
        // Replacing the handler affects this test only, as the next one gets a form of its own.
        // The lambda holds steps by reference, so it must not be called after the test returns.
        Form1->Button1->OnClick = [&](TObject*) {
            ++steps;
            throw std::runtime_error("broken");
            ++steps;
        };
        BoxWatcher watcher;
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        // A count of 2 would mean the handler had gone on past its throw.
        QCOMPARE(steps, 1);
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        QCOMPARE(watcher.Boxes()[0].text, QString("broken."));
        // The window still answers: another click runs the handler again, and About works.
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        QCOMPARE(steps, 2);
        Form1->N4->Click();
        // Two error boxes and then the About box, at index 2. Click runs the command before it
        // returns, whereas trigger on the menu action leaves it to the event loop, so nothing is
        // awaited here.
        QCOMPARE(watcher.Boxes().size(), std::size_t(3));
        QCOMPARE(watcher.Boxes()[2].text, QString("Vexilda 版本：1.0"));
    }

    void errorEscapingIntoQtIsShownQueued()
    {
        BoxWatcher watcher;
        // A throw from inside Qt's own delivery reaches the application's last guard.
        QTimer::singleShot(0, Form1->Widget(), [] { throw std::runtime_error("late"); });
        // The timer cannot fire before this line runs the event loop; both the throw and the box
        // that reports it happen while it waits.
        QTRY_COMPARE(watcher.Boxes().size(), std::size_t(1));
        QCOMPARE(watcher.Boxes()[0].text, QString("late."));
    }

    void boxCopiesCaptionAndTextOnCtrlC()
    {
        // The keys have to reach the box while it is open, so they are sent from the watcher's
        // callback and not after ShowInformation returns.
        BoxWatcher watcher(
            [](QWidget* box) { QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier); });
        ShowInformation("a\rb");
        QCOMPARE(watcher.Boxes()[0].text,
                 QString("a\nb")); // the lone carriage return breaks the line
        const QString dashes = "---------------------------\r\n";
        // Rules of dashes enclose caption, text and buttons in turn. The text is the original one,
        // with its lone carriage return, not the form with a line feed that the box shows; the
        // button caption is followed by three blanks.
        QCOMPARE(QApplication::clipboard()->text(), dashes + "Vexilda\r\n" + dashes + "a\rb\r\n" +
                                                        dashes + QStringLiteral("确定   \r\n") +
                                                        dashes);
    }

    void messageShownAsPlainText()
    {
        BoxWatcher watcher;
        // Qt's message boxes guess by default whether a text is markup; the tags have to appear as
        // written.
        ShowInformation("<b>bold</b>");
        QCOMPARE(watcher.Boxes()[0].text, QString("<b>bold</b>"));
    }

    // While a box is up, a click on the window it blocks (which activates that window, as X
    // does on a press with or without a window manager) leaves the keyboard with the box.
    void blockedWindowHandsActivationBackToTheBox_data()
    {
        // The three ways to a box: the button with valid answers, the About item, and the button
        // with an empty Edit5, which does not convert.
        QTest::addColumn<QString>("box");
        QTest::newRow("verdict") << "verdict";
        QTest::newRow("about") << "about";
        QTest::newRow("error") << "error";
    }
    void blockedWindowHandsActivationBackToTheBox()
    {
        QFETCH(QString, box);
        // Filled in while the box is up and checked after it has closed. A QTRY_COMPARE that fails
        // inside the callback only leaves the callback, so the flags stay false and the test fails
        // below as well.
        bool active = false, focused = false, closedByReturn = false;
        BoxWatcher watcher([&](QWidget* shown) {
            QWindow* main = Form1->Widget()->windowHandle();
            const QPoint option = W("Rb2Y")->mapTo(Form1->Widget(), QPoint(5, 8));
            // Activation is requested explicitly, because a simulated click does not activate a
            // window as a real press would.
            main->requestActivate();
            QTest::mouseClick(main, Qt::LeftButton, {}, option);
            QTest::keyClick(main, Qt::Key_5); // to the blocked window's focus: taken by nothing
            QTRY_COMPARE(QGuiApplication::focusWindow(), shown->windowHandle());
            active = QApplication::activeWindow() == shown;
            focused = shown->isAncestorOf(QApplication::focusWidget());
            // Sent to whichever window has the focus, not to the box directly, so the box closes
            // only if the keyboard really came back to it.
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
            closedByReturn = !shown->isVisible();
        });
        if (box == "about") {
            Form1->N4->Click();
        } else {
            if (box == "error")
                Form1->Edit5->SetText("");
            QTest::mouseClick(W("Button1"), Qt::LeftButton);
        }
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        QVERIFY(active);
        QVERIFY(focused);
        QVERIFY(closedByReturn);
        QVERIFY(!Form1->Find<TRadioButton>("Rb2Y")->Checked()); // the click changed nothing
        QCOMPARE(Form1->Edit1->Text(), std::string());          // nor the key
    }

    // The scroll box keeps its 465 even in a narrower window, and the web pane gets what is left
    // but never less than 0: 400 - 465 would be -65. Heights are compared with the client height,
    // since the menu bar takes part of the 500.
    void narrowWindowLeavesWebPaneNoWidth()
    {
        Form1->Widget()->resize(400, 500);
        QTRY_COMPARE(Form1->ClientWidth(), 400);
        QCOMPARE(W("ScrollBox1")->width(), 465);
        QCOMPARE(W("ScrollBox1")->height(), Form1->ClientHeight());
        QCOMPARE(W("WebBrowser1")->width(), 0);
    }

    void startedMaximised()
    {
        // init has already opened a form in the normal state; it has to go first, because the show
        // command applies to a form opened after it is set.
        CloseForm1();
        SetStartupShowCommand(SW_SHOWMAXIMIZED);
        OpenForm1();
        QCOMPARE(Form1->WindowState(), wsMaximized);
        // The window system may apply the maximised size later, so the height is awaited; the
        // widths below rely on that wait.
        QTRY_VERIFY(Form1->ClientHeight() > 582);
        QCOMPARE(W("ScrollBox1")->width(), 465);
        QCOMPARE(W("WebBrowser1")->width(), Form1->ClientWidth() - 465);
        QCOMPARE(W("WebBrowser1")->height(), Form1->ClientHeight());
    }

    void startedMinimised()
    {
        CloseForm1();
        SetStartupShowCommand(SW_SHOWMINNOACTIVE);
        ShowForm1();
        QCOMPARE(Form1->WindowState(), wsMinimized);
        // Not activated, it still has its first focus and the scroll to it.
        QCOMPARE(Form1->Widget()->focusWidget(), W("Edit1"));
        QCOMPARE(Form1->ScrollBox1->VertOffset(), 14);
    }

    void iconHasBothSizes()
    {
        // Only these two sizes are required; further ones would pass.
        const QList<QSize> sizes = Form1->Widget()->windowIcon().availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
    }

    // A layout row naming a handler or a parent the form does not know cannot be built: the
    // error of a failed start, not a control bound to nothing.
    void layoutNamingWhatTheFormLacksIsAnError_data()
    {
        // Each row leaves the other column empty, which stands for no parent or no handler named,
        // so only one fault is present and the message shows which was found.
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown handler") << ""
                                         << "Button2Click"
                                         << "The form has no handler Button2Click";
        QTest::newRow("unknown parent") << "Panel99"
                                        << ""
                                        << "Control has no parent window: Button2";
    }
    void layoutNamingWhatTheFormLacksIsAnError()
    {
        QFETCH(QString, parent);
        QFETCH(QString, handler);
        QFETCH(QString, message);
        // Named locals, so the texts live until the form has been built, however the record holds
        // them.
        const std::string parentName = parent.toStdString(), handlerName = handler.toStdString();
        const TControlRecord controls[] = {{.Name = "Button2",
                                            .Class = &TButton::Create,
                                            .Parent = parentName,
                                            .Width = 75,
                                            .Height = 25,
                                            .OnClick = handlerName}};
        const TFormRecord layout{.Name = "Form2", .Caption = "Form2", .Controls = controls};
        // Knows a single handler, Button1Click, so Button2Click from the first row cannot be
        // found. The second row names no handler and fails on its parent instead.
        struct Form2 : TForm {
            Form2(const TFormRecord& layout) : TForm(layout, {{"Button1Click", [](TObject*) {}}}) {}
        };
        try {
            // The error leaves the constructor, so no form exists afterwards and there is nothing
            // to close.
            Form2 form(layout);
            QFAIL("the form was built");
        } catch (const EComponentError& error) {
            QCOMPARE(QString(error.what()), message);
        }
    }

    // Font heights keep their sign and scale by the ratio of the two resolutions: -11 * 144 / 96
    // is -16.5 and gives -16, not -17. LayoutScale returns a function that scales lengths by its
    // second argument over its first: 465 * 26 / 13 = 930, and 582 * 16 / 13 = 716.3 gives 716.
    void scaleRule()
    {
        QCOMPARE(ScaledFontHeight(-11, 96, 96), -11);
        QCOMPARE(ScaledFontHeight(-11, 96, 192), -22);
        QCOMPARE(ScaledFontHeight(-11, 96, 144), -16);
        QCOMPARE(LayoutScale(13, 13)(465), 465);
        QCOMPARE(LayoutScale(13, 26)(465), 930);
        QCOMPARE(LayoutScale(13, 16)(582), 716);
    }
};

#include "MainWindowTest.moc"

// The class is defined in this source file, so other files can get a test object only through this
// function. It has no parent, so deleting it is left to the caller.
QObject* MakeMainWindowTest() { return new MainWindowTest; }
