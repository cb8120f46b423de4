// The questionnaire pane driven with real mouse and key events: layout, scrolling, keyboard
// order, option pairs, digit-only fields and the Calculate handler.
#include "tests/support/GuiSupport.h"
#include "valuation/QuestionCatalogue.h"
#include "window/Unit1.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <map>

using namespace vexilda;

namespace {

TScrollBox* Pane() { return Form1->ScrollBox1; }
TRadioButton* Radio(const char* name) { return Form1->Find<TRadioButton>(name); }
// The cast is unchecked, so pass only the name of a line edit; for a control of another kind the
// returned pointer would be invalid to use.
QLineEdit* Line(const char* name) { return static_cast<QLineEdit*>(W(name)); }

// A key typed into the window that has the keyboard: after a box, once its window is active again.
void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // After a message box closes, no widget may have the focus for a moment, so the wait bridges
    // that gap. On a timeout QFAIL records the failure and leaves this helper only; the calling
    // test goes on to its next line.
    if (!QTest::qWaitFor([] { return FocusWidget() != nullptr; }))
        QFAIL("no window has the keyboard");
    QTest::keyClick(FocusWidget(), Qt::Key(key), mods);
}

// Pastes at the caret. The mouse focus reason matters: focus by Tab selects a field's text, and
// the paste would then replace it instead of inserting.
void Paste(const char* field, const QString& text)
{
    QApplication::clipboard()->setText(text);
    W(field)->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(W(field), Qt::Key_V, Qt::ControlModifier);
}

// Every control of the pane as the designed layout places it, in its parent: left, top, width
// (-1: sized to its text) and height. Options are placed in their panels.
struct Placed {
    const char* name;
    int left, top, width, height;
};
// clang-format off
constexpr Placed kDesigned[] = {
    {"Label1", 20, 16, -1, 13}, {"Edit1", 176, 13, 57, 19}, {"Label2", 20, 43, 101, 13},
    {"Panel1", 113, 36, 113, 27}, {"Rb2Y", 0, 6, 43, 17}, {"Rb2N", 46, 6, 52, 17},
    {"Label3", 20, 72, 101, 13}, {"Panel4", 112, 65, 113, 27}, {"Rb3Y", 1, 6, 43, 17},
    {"Rb3N", 47, 6, 52, 17}, {"Label5", 20, 99, 213, 13}, {"Edit4", 208, 96, 57, 19},
    {"Label6", 20, 127, 253, 13}, {"Edit5", 277, 124, 57, 19}, {"Label7", 20, 156, 221, 13},
    {"Edit61", 243, 153, 38, 19}, {"Label9", 20, 183, 99, 13}, {"Edit7", 125, 181, 38, 19},
    {"Label28", 20, 214, 73, 13}, {"Panel21", 92, 207, 144, 27}, {"Rb8Long", 8, 6, 43, 17},
    {"RadioButton2", 67, 6, 52, 17}, {"Label10", 20, 245, -1, 13}, {"Edit8", 135, 243, 38, 19},
    {"Label11", 20, 282, 109, 13}, {"Panel3", 123, 274, 113, 27}, {"Rb9Y", 8, 6, 43, 17},
    {"Rb9N", 54, 6, 52, 17}, {"Label19", 20, 315, -1, 13}, {"Panel5", 61, 308, 173, 27},
    {"Rb10Y", 8, 6, 43, 17}, {"Rb10N", 58, 6, 103, 17}, {"Label12", 20, 346, 38, 13},
    {"Panel6", 61, 339, 173, 27}, {"Rb11Y", 8, 6, 55, 17}, {"Rb11N", 67, 6, 94, 17},
    {"Label4", 20, 377, 109, 13}, {"Panel7", 125, 370, 113, 27}, {"Rb12Y", 8, 6, 43, 17},
    {"Rb12N", 54, 6, 52, 17}, {"Label13", 20, 410, 198, 13}, {"Panel8", 220, 403, 113, 27},
    {"Rb13Y", 8, 6, 43, 17}, {"Rb13N", 54, 6, 52, 17}, {"Label14", 20, 440, 216, 13},
    {"Panel9", 239, 434, 113, 27}, {"Rb14Y", 8, 6, 43, 17}, {"Rb14N", 54, 6, 52, 17},
    {"Label15", 20, 470, 269, 13}, {"Panel10", 286, 464, 113, 27}, {"Rb15Y", 8, 6, 43, 17},
    {"Rb15N", 54, 6, 52, 17}, {"Label16", 20, 500, 189, 13}, {"Panel11", 221, 493, 113, 27},
    {"Rb16Y", 8, 6, 43, 17}, {"Rb16N", 54, 6, 52, 17}, {"Label17", 20, 531, 245, 13},
    {"Panel12", 268, 524, 113, 27}, {"Rb17Y", 8, 6, 43, 17}, {"Rb17N", 54, 6, 52, 17},
    {"Label18", 20, 561, 185, 13}, {"Panel2", 202, 554, 113, 27}, {"Rb18Y", 8, 6, 43, 17},
    {"Rb18N", 54, 6, 52, 17}, {"Label20", 20, 587, 221, 13}, {"Panel13", 249, 580, 113, 27},
    {"Rb19Y", 8, 6, 43, 17}, {"Rb19N", 54, 6, 52, 17}, {"Label21", 20, 616, 173, 13},
    {"Panel14", 191, 608, 113, 27}, {"Rb20Y", 8, 6, 43, 17}, {"Rb20N", 54, 6, 52, 17},
    {"Label22", 20, 644, 140, 13}, {"Panel15", 166, 637, 113, 27}, {"Rb21Y", 8, 6, 43, 17},
    {"Rb21N", 54, 6, 52, 17}, {"Label23", 19, 675, 259, 13}, {"Panel16", 284, 669, 113, 27},
    {"Rb22Y", 8, 6, 43, 17}, {"Rb22N", 54, 6, 52, 17}, {"Label24", 20, 710, 157, 13},
    {"Panel17", 178, 703, 113, 27}, {"Rb23Y", 8, 6, 43, 17}, {"Rb23N", 54, 6, 52, 17},
    {"Label25", 20, 749, 179, 13}, {"Panel18", 196, 741, 113, 27}, {"Rb24Y", 8, 6, 43, 17},
    {"Rb24N", 54, 6, 52, 17}, {"Label26", 20, 779, 114, 13}, {"Panel19", 138, 773, 113, 27},
    {"Rb25Y", 8, 6, 43, 17}, {"Rb25N", 54, 6, 52, 17}, {"Label27", 20, 809, 128, 13},
    {"Panel20", 151, 803, 113, 27}, {"Rb26Y", 8, 6, 43, 17}, {"Rb26N", 54, 6, 52, 17},
    {"Label29", 20, 837, 133, 13}, {"Panel22", 152, 831, 113, 27}, {"Rb28Y", 8, 6, 43, 17},
    {"RadioButton3", 54, 6, 52, 17}, {"Label30", 20, 868, 133, 13}, {"Panel23", 158, 862, 195, 27},
    {"Rb29AB", 8, 6, 81, 17}, {"Rb29CD", 97, 6, 80, 17}, {"Label31", 20, 901, -1, 13},
    {"Panel24", 118, 896, 153, 27}, {"Rb30Y", 8, 6, 54, 17}, {"Rb30N", 71, 6, 59, 17},
    {"Label32", 20, 935, -1, 13}, {"Panel25", 160, 929, 113, 27}, {"Rb31Y", 8, 6, 43, 17},
    {"Rb31N", 54, 6, 52, 17}, {"Label33", 20, 965, 157, 13}, {"Panel26", 168, 958, 113, 27},
    {"Rb32Y", 8, 6, 43, 17}, {"Rb32N", 54, 6, 52, 17}, {"Label34", 20, 995, 133, 13},
    {"Panel27", 146, 989, 113, 27}, {"Rb33Y", 8, 6, 43, 17}, {"Rb33N", 54, 6, 52, 17},
    {"Label35", 20, 1025, 261, 13}, {"Panel28", 290, 1019, 113, 27}, {"Rb34Y", 8, 6, 43, 17},
    {"Rb34N", 54, 6, 52, 17}, {"Label36", 20, 1053, 157, 13}, {"Panel29", 168, 1047, 113, 27},
    {"Rb35Y", 8, 6, 43, 17}, {"Rb35N", 54, 6, 52, 17}, {"Label8", 283, 156, 108, 13},
    {"Edit62", 392, 153, 38, 19}, {"Button1", 360, 776, 75, 25}, {"LabelEnd", 64, 1076, -1, 13},
};
// clang-format on

// Content coordinates of a control's rectangle.
QRect ContentRect(QWidget* w)
{
    // Mapping to the client widget rather than to the form leaves the scroll offset out, so the
    // result is the same wherever the pane is scrolled. The widget must be a descendant of the
    // client widget, as mapTo requires.
    return QRect(w->mapTo(Form1->ScrollBox1->ClientWidget(), QPoint(0, 0)), w->size());
}

} // namespace

// Drives the live form through the events a user would cause and reads the results back from its
// controls. QTest runs init and cleanup around each test function and each data row, so each
// starts on a newly opened form: focus in Edit1, offset 14, no option checked. Tests rely on that
// start without setting it up. The test object itself outlives the forms, so what it stores has to
// be reset by the test that uses it.
class QuestionnaireTest : public QObject {
    Q_OBJECT

    std::map<std::string, int> clicks;

    // Gives each option a handler that counts its OnClick under the option's name. Call it before
    // the first click of a test that reads the counts; it covers only the form open at that
    // moment.
    void CountClicks()
    {
        // The map belongs to the test object, which serves all tests, so counts of an earlier test
        // or data row would otherwise remain.
        clicks.clear();
        for (const Caption* option : QuestionCatalogue::Options())
            Radio(std::string(option->Name).c_str())->OnClick = [this](TObject* s) {
                // Indexing the map creates a missing entry with 0, so a test may also read the
                // count of an option that was never clicked.
                ++clicks[static_cast<TRadioButton*>(s)->Name()];
            };
    }

private slots:
    void init() { OpenForm1(); }
    void cleanup() { CloseForm1(); }

    void firstActivationFocusesEdit1AtOffset14()
    {
        QCOMPARE(FocusName(), QString("Edit1"));
        // Later tests build on this starting offset: one scroll bar step of 8 from here gives 22.
        QCOMPARE(Pane()->VertOffset(), 14);
        QCOMPARE(Pane()->ViewHeight(), 580);
        // The content ends with LabelEnd, at 1076 + 13 = 1089. With a view of 580 that leaves 509
        // pixels to scroll.
        QCOMPARE(Pane()->ContentHeight(), 1089);
        QVERIFY(Pane()->VertScrollBarVisible());
        // Question 1's label stands 2 pixels below the view's top.
        QCOMPARE(ContentRect(W("Label1")).top() - Pane()->VertOffset(), 2);
    }

    void geometryMatchesDesignedLayout()
    {
        // 37 labels with the end mark, 7 fields, 29 panels, 58 options at two to a panel, and the
        // button: 132 entries. A control added to the layout needs a table row and a change to
        // this sum.
        QCOMPARE(std::size(kDesigned), std::size_t(37 + 7 + 29 + 58 + 1));
        for (const Placed& p : kDesigned) {
            QWidget* w = W(p.name);
            // Checked before the geometry is read, so a name missing from the form fails with that
            // name instead of dereferencing null.
            QVERIFY2(w, p.name);
            const QRect actual = w->geometry();
            // A width of -1 takes over the actual width, so text-sized labels are compared by
            // position and height only; their width depends on the font.
            const QRect expected(p.left, p.top, p.width < 0 ? actual.width() : p.width, p.height);
            QVERIFY2(actual == expected, qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                        .arg(p.name)
                                                        .arg(actual.x())
                                                        .arg(actual.y())
                                                        .arg(actual.width())
                                                        .arg(actual.height())));
        }
        // Every option lies at y 6 within its panel; placements as read back in content terms.
        QCOMPARE(ContentRect(W("Rb2Y")), QRect(113, 42, 43, 17));
        // An option's place is its panel's plus its own: Panel23 at 158,862 and Rb29CD at 97,6
        // give 255,868.
        QCOMPARE(ContentRect(W("Rb29CD")), QRect(158 + 97, 868, 80, 17));
        // QRect::bottom() is top + height - 1, here 1088, hence the added 1.
        QCOMPARE(ContentRect(W("LabelEnd")).bottom() + 1, 1089);
        QCOMPARE(W("LabelEnd")->size(), QSize(3, 13));
    }

    void fieldsHoldInitialTextsAndNoOptionIsChecked()
    {
        // The sheet reads from the open form, so this compares the controls themselves with the
        // catalogue.
        LiveAnswerSheet sheet(*Form1);
        for (const NumberField* f : QuestionCatalogue::Fields()) {
            QCOMPARE(QString::fromStdString(sheet.FieldText(f->Name)),
                     QString::fromUtf8(f->InitialText.data(), f->InitialText.size()));
            // The limits matter to the typing and paste tests, which expect surplus characters to
            // be cut off.
            QCOMPARE(Line(std::string(f->Name).c_str())->maxLength(), f->MaxLength);
        }
        for (const Caption* o : QuestionCatalogue::Options())
            QVERIFY(!sheet.IsChecked(o->Name));
    }

    // With no option checked, Tab stops only at the fields and the button. The order is the tab
    // order, not the order on the pane: Button1 stands at y 776 but comes between Edit5 and
    // Edit61, both near the top.
    void tabSkipsUnansweredPairs()
    {
        const QStringList expected = {"Edit4",  "Edit5", "Button1", "Edit61",
                                      "Edit62", "Edit7", "Edit8"};
        for (const QString& name : expected) {
            Key(Qt::Key_Tab);
            QCOMPARE(FocusName(), name);
        }
        // Edit8 is the last stop while no pair is answered, so one more Tab leaves the pane, and
        // Shift+Tab has to come back to the same field.
        Key(Qt::Key_Tab);
        QVERIFY(!W("ScrollBox1")->isAncestorOf(FocusWidget()));
        Key(Qt::Key_Backtab);
        QCOMPARE(FocusName(), QString("Edit8"));
    }

    // A checked option makes its pair a tab stop, and Tab lands on the checked option, not on the
    // first of the pair. RadioButton2 stands above Rb13N on the pane, yet follows it here because
    // tab position decides.
    void tabReachesCheckedOptionsInTabOrder()
    {
        QTest::mouseClick(W("Rb13N"), Qt::LeftButton);
        QTest::mouseClick(W("RadioButton2"), Qt::LeftButton); // question 8, tab position 28
        QTest::mouseClick(W("Rb30Y"), Qt::LeftButton);
        // Edit8 is the last field in tab order, so the next stops can only be the three options
        // just checked.
        W("Edit8")->setFocus(Qt::MouseFocusReason);
        for (const char* name : {"Rb13N", "RadioButton2", "Rb30Y"}) {
            Key(Qt::Key_Tab);
            QCOMPARE(FocusName(), QString(name));
        }
    }

    // Focus by keyboard scrolls the pane just far enough, downwards for the button and upwards for
    // the field after it.
    void tabScrollsToButtonAndBack()
    {
        W("Edit5")->setFocus(Qt::MouseFocusReason);
        Key(Qt::Key_Tab);
        QCOMPARE(FocusName(), QString("Button1"));
        // The button's bottom edge is at 776 + 25 = 801, and 801 - 580 = 221 is the smallest
        // offset that shows it whole.
        QCOMPARE(Pane()->VertOffset(), 221);
        Key(Qt::Key_Tab);
        QCOMPARE(FocusName(), QString("Edit61"));
        // Edit61 has its top at 153, and the offset ends one more than that. Edit1, with its top
        // at 13, stands in the same relation to the opening offset of 14.
        QCOMPARE(Pane()->VertOffset(), 154);
    }

    void fieldEnteredByKeyboardIsSelectedByClickKeepsCaret()
    {
        Key(Qt::Key_Tab); // Edit4
        Key(Qt::Key_Tab); // Edit5, holding "0"
        QCOMPARE(Line("Edit5")->selectedText(), QString("0"));
        // The 7 replaces the 0 only because entering by Tab selected it; without the selection
        // both digits would remain.
        QTest::keyClicks(FocusWidget(), "7");
        QCOMPARE(Line("Edit5")->text(), QString("7"));
        // The point lies inside the field, which is 38 by 19. Focus by mouse must leave the text
        // unselected, unlike the Tab above.
        QTest::mouseClick(W("Edit62"), Qt::LeftButton, {}, QPoint(30, 9));
        QCOMPARE(FocusName(), QString("Edit62"));
        QVERIFY(!Line("Edit62")->hasSelectedText());
    }

    void arrowsOnButtonGoToNeighboursInTabOrder()
    {
        W("Button1")->setFocus(Qt::MouseFocusReason);
        for (int key : {Qt::Key_Left, Qt::Key_Up}) {
            // The arrow key moves the focus off the button, so each round has to put it back
            // before the next key.
            W("Button1")->setFocus(Qt::MouseFocusReason);
            Key(key);
            QCOMPARE(FocusName(), QString("Edit5"));
            // Arriving by arrow key counts as keyboard entry, so the field's text is selected just
            // as after Tab.
            QVERIFY(Line("Edit5")->hasSelectedText());
        }
        for (int key : {Qt::Key_Right, Qt::Key_Down}) {
            W("Button1")->setFocus(Qt::MouseFocusReason);
            Key(key);
            QCOMPARE(FocusName(), QString("Edit61"));
        }
    }

    // The steps run on one form and build on each other: the counts are totals since CountClicks,
    // and question 3 must still be unanswered when its part begins.
    void optionPairs()
    {
        CountClicks();
        QTest::mouseClick(W("Rb2Y"), Qt::LeftButton);
        QVERIFY(Radio("Rb2Y")->Checked());
        QCOMPARE(clicks["Rb2Y"], 1);
        // Rb2N is 52 wide, so x 45 is still on the control: the caption takes clicks as well as
        // the round mark.
        QTest::mouseClick(W("Rb2N"), Qt::LeftButton, {}, QPoint(45, 8)); // on the caption's far end
        QVERIFY(Radio("Rb2N")->Checked());
        QVERIFY(!Radio("Rb2Y")->Checked());
        QCOMPARE(clicks["Rb2N"], 1);
        QCOMPARE(clicks["Rb2Y"], 1);                  // nothing for the partner that was cleared
        QTest::mouseClick(W("Rb2N"), Qt::LeftButton); // already checked
        QCOMPARE(clicks["Rb2N"], 1);
        // Answering question 2 leaves the pair in the neighbouring panel alone, as exclusion works
        // within one panel.
        QVERIFY(!Radio("Rb3Y")->Checked() && !Radio("Rb3N")->Checked());

        // Press released outside: focus moves, nothing is checked.
        QTest::mousePress(W("Rb3Y"), Qt::LeftButton);
        // The point is left of and below the 43 by 17 option, so the release does not complete a
        // click.
        QTest::mouseRelease(W("Rb3Y"), Qt::LeftButton, {}, QPoint(-20, 40));
        QCOMPARE(FocusName(), QString("Rb3Y"));
        QVERIFY(!Radio("Rb3Y")->Checked());
        QCOMPARE(clicks["Rb3Y"], 0);

        // Space checks the focused option once; again it does nothing.
        Key(Qt::Key_Space);
        QVERIFY(Radio("Rb3Y")->Checked());
        // Space on a checked option neither clears it nor fires OnClick, so the count below stays
        // at 1.
        Key(Qt::Key_Space);
        QCOMPARE(clicks["Rb3Y"], 1);
    }

    // All four arrows share one expectation: a pair has two options, so a step in either direction
    // reaches the partner.
    void arrowsMoveToPartnerAndCheckIt_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("left") << int(Qt::Key_Left);
        QTest::newRow("up") << int(Qt::Key_Up);
        QTest::newRow("right") << int(Qt::Key_Right);
        QTest::newRow("down") << int(Qt::Key_Down);
    }
    void arrowsMoveToPartnerAndCheckIt()
    {
        QFETCH(int, key);
        CountClicks();
        QTest::mouseClick(W("Rb8Long"), Qt::LeftButton);
        Key(key);
        QCOMPARE(FocusName(), QString("RadioButton2"));
        QVERIFY(Radio("RadioButton2")->Checked());
        QVERIFY(!Radio("Rb8Long")->Checked());
        QCOMPARE(clicks["RadioButton2"], 1);
        Key(key);
        QCOMPARE(FocusName(), QString("Rb8Long"));
        // One click came from the mouse at the start and one from the second arrow key, which
        // wrapped back from the partner. Moving by arrow fires OnClick just as a click does.
        QCOMPARE(clicks["Rb8Long"], 2);
    }

    void typedNonDigitsAreDropped()
    {
        for (const NumberField* f : QuestionCatalogue::Fields()) {
            QLineEdit* edit = Line(std::string(f->Name).c_str());
            // Focus by Tab selects the field's text, which makes the check stricter: a refused
            // character must not delete the selection either.
            edit->setFocus(Qt::TabFocusReason);
            const QString before = edit->text();
            QTest::keyClicks(edit, "a- .");
            QCOMPARE(edit->text(), before);
        }
        W("Edit1")->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(W("Edit1"), "1234");
        // The fourth digit finds the field full and is dropped; the three already there stay.
        QCOMPARE(Line("Edit1")->text(), QString("123"));
        // Backspace is not a digit but must still edit, so the filter may not swallow control
        // keys.
        QTest::keyClick(W("Edit1"), Qt::Key_Backspace);
        QCOMPARE(Line("Edit1")->text(), QString("12"));
    }

    // A character with Alt or Meta is a system key and types nothing; a digit-only field takes
    // no other character whatever the modifiers.
    void systemKeysTypeNothing_data()
    {
        QTest::addColumn<char>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Alt+a") << 'a' << int(Qt::AltModifier);
        QTest::newRow("Alt+.") << '.' << int(Qt::AltModifier);
        // This row tells the system key rule from the digit filter: 5 would be accepted without
        // Alt.
        QTest::newRow("Alt+5") << '5' << int(Qt::AltModifier);
        QTest::newRow("Meta+a") << 'a' << int(Qt::MetaModifier);
        QTest::newRow("Ctrl+Alt+a") << 'a' << int(Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("Shift+a") << 'A' << int(Qt::ShiftModifier);
    }
    void systemKeysTypeNothing()
    {
        QFETCH(char, key);
        QFETCH(int, modifiers);
        QTest::keyClick(W("Edit1"), key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Line("Edit1")->text(), QString());
        // A plain digit afterwards shows that the field had the input all along and was left in
        // working order.
        QTest::keyClick(W("Edit1"), '7');
        QCOMPARE(Line("Edit1")->text(), QString("7"));
    }

    // In a single-line field Up moves the caret as Left does, Down as Right.
    void upAndDownMoveTheCaret()
    {
        // The caret goes from 0 to 1 with Down, so the 3 lands between the digits: 132. From the
        // end, Up moves it from 3 to 2, and Backspace then removes that 3 again.
        QTest::keyClicks(W("Edit1"), "12");
        Key(Qt::Key_Home);
        Key(Qt::Key_Down);
        QTest::keyClicks(W("Edit1"), "3");
        QCOMPARE(Line("Edit1")->text(), QString("132"));
        Key(Qt::Key_End);
        Key(Qt::Key_Up);
        Key(Qt::Key_Backspace);
        QCOMPARE(Line("Edit1")->text(), QString("12"));
    }

    // An input method's commit is typed as keys are: its digits only; with none, nothing
    // changes, the text it would replace included.
    void inputMethodCommitTypesOnlyDigits()
    {
        QTest::keyClicks(W("Edit1"), "12");
        QInputMethodEvent refused;
        // The commit asks to replace one character starting one before the caret, which is the 2.
        // With no digit to put in, the 2 has to stay.
        refused.setCommitString("x", -1, 1);
        QCoreApplication::sendEvent(W("Edit1"), &refused);
        QCOMPARE(Line("Edit1")->text(), QString("12"));
        QInputMethodEvent digits;
        // The first character is a full-width 3, which Unicode counts as a digit but the field
        // does not. Only the 5 is left to replace the 2, giving 15.
        digits.setCommitString(QStringLiteral("３5x"), -1, 1);
        QCoreApplication::sendEvent(W("Edit1"), &digits);
        QCOMPARE(Line("Edit1")->text(), QString("15"));
    }

    void middleClickInTheScrollBarDoesNothing()
    {
        auto* bar = W("ScrollBox1")->findChild<QScrollBar*>();
        const int offset = Pane()->VertOffset();
        // Both buttons click the same point, so the left click that follows proves that the spot
        // does scroll and that the middle button was ignored there.
        QTest::mouseClick(bar, Qt::MiddleButton, {}, QPoint(bar->width() / 2, bar->height() - 40));
        QCOMPARE(Pane()->VertOffset(), offset);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 40));
        QVERIFY(Pane()->VertOffset() > offset); // a left click pages down
    }

    // Only a left press gives an option the focus, and with it the scroll to it.
    void onlyLeftPressFocusesAnOption()
    {
        // At the opening offset the view shows rows 14 to 593, while Rb19Y covers 586 to 602 (580
        // for its panel plus 6). It is cut off at the bottom, so giving it the focus must scroll.
        const int offset = Pane()->VertOffset();
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
            QTest::mousePress(W("Rb19Y"), button, {}, QPoint(5, 8));
            QTest::mouseRelease(W("Rb19Y"), button, {}, QPoint(5, 8));
            QCOMPARE(FocusName(), QString("Edit1"));
            QCOMPARE(Pane()->VertOffset(), offset);
            QVERIFY(!Radio("Rb19Y")->Checked());
        }
        QTest::mousePress(W("Rb19Y"), Qt::LeftButton, {}, QPoint(5, 8));
        // Focus and scroll come with the press, the check mark only with the release.
        QCOMPARE(FocusName(), QString("Rb19Y"));
        QVERIFY(Pane()->VertOffset() > offset); // its bottom was below the view
        QTest::mouseRelease(W("Rb19Y"), Qt::LeftButton, {}, QPoint(5, 8));
        QVERIFY(Radio("Rb19Y")->Checked());
    }

    // The end mark is decoration: the pane's controls read to assistive technology without it.
    void endMarkIsHiddenFromAssistiveTechnology()
    {
        QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(Pane()->ClientWidget());
        QCOMPARE(pane->childCount(), 36 + 7 + 29 + 1); // the other labels, fields, panels, button
        for (int i = 0; i < pane->childCount(); ++i) {
            QVERIFY(pane->child(i)->object() != W("LabelEnd"));
            // Leaving out the end mark must not leave a gap in the numbering: child and
            // indexOfChild have to agree for each remaining control.
            QCOMPARE(pane->indexOfChild(pane->child(i)), i);
        }
        QCOMPARE(pane->child(0)->text(QAccessible::Name).isEmpty(), false);
    }

    // The digit filter applies to typed characters, so a pasted letter gets in; the length limit
    // holds for both.
    void pastedTextIsKeptButCutToMaxLength()
    {
        Paste("Edit4", "12a");
        QCOMPARE(Line("Edit4")->text(), QString("12a"));
        W("Edit5")->setFocus(Qt::TabFocusReason); // selects "0"
        // The clipboard is filled by hand because Paste would set the focus as a mouse does and
        // leave the 0 unselected. Here the paste replaces the 0 and is cut to four characters.
        QApplication::clipboard()->setText("12345");
        QTest::keyClick(W("Edit5"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Line("Edit5")->text(), QString("1234"));
    }

    void pastedTextEndsAtItsFirstNul()
    {
        Line("Edit5")->setText("59");
        // The length of 3 is passed because fromUtf16 would otherwise stop at the NUL itself, and
        // the field would never be given one.
        QApplication::clipboard()->setText(QString::fromUtf16(u"7\0"
                                                              "8",
                                                              3));
        W("Edit5")->setFocus(Qt::MouseFocusReason);
        // With the caret between 5 and 9, the paste inserts the 7 and drops the 8 behind the NUL.
        // The 9 after the caret must survive, and the caret ends behind the 7.
        Line("Edit5")->setCursorPosition(1);
        QTest::keyClick(W("Edit5"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(Line("Edit5")->text(), QString("579"));
        QCOMPARE(Line("Edit5")->cursorPosition(), 2);
    }

    void tallWindowHasNoScrollBar()
    {
        Form1->Widget()->resize(796, 1200);
        // The resize takes effect through events, so the new view height is waited for. From 1089
        // on, the whole content fits.
        QTRY_VERIFY(Pane()->ViewHeight() >= 1089);
        QVERIFY(!Pane()->VertScrollBarVisible());
        QCOMPARE(Pane()->VertOffset(), 0);
        Form1->Widget()->resize(796, 600);
        QTRY_VERIFY(Pane()->VertScrollBarVisible());
        // Growing the window moved the offset from 14 to 0, and shrinking it again does not bring
        // the old offset back.
        QCOMPARE(Pane()->VertOffset(), 0);
    }

    void scrollBarStepsPagesAndRange()
    {
        auto* bar = W("ScrollBox1")->findChild<QScrollBar*>();
        QVERIFY(bar);
        QCOMPARE(bar->singleStep(), 8);
        QCOMPARE(bar->pageStep(), 580);
        // Content height less view height: 1089 - 580 = 509.
        QCOMPARE(bar->maximum(), 509);
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QCOMPARE(Pane()->VertOffset(), 22);
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        // A full page from 22 would reach 602, so the offset stops at the maximum.
        QCOMPARE(Pane()->VertOffset(), 509);
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QCOMPARE(Pane()->VertOffset(), 0);
        // The thumb moves the content only when it is released.
        bar->setSliderDown(true);
        // While the slider is held down, this moves only the thumb's position; the value the pane
        // follows changes on release.
        bar->setSliderPosition(300);
        QCOMPARE(Pane()->VertOffset(), 0);
        bar->setSliderDown(false);
        QCOMPARE(Pane()->VertOffset(), 300);
    }

    void calculate_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("icon");
        // An empty field name leaves the form as opened. Edit1 is empty then and still allows a
        // result, whereas an empty Edit5 in the last row ends in the error box.
        QTest::newRow("start answers")
            << ""
            << ""
            << "经计算，你的女朋友价值：1000元。" << int(QMessageBox::Information);
        // A value below zero adds a second line to the message; the icon stays the one for
        // information.
        QTest::newRow("negative")
            << "Edit61"
            << "11"
            << "经计算，你的女朋友价值：-100元。\n如果她真是这样的人，那快分手吧！"
            << int(QMessageBox::Information);
        QTest::newRow("pasted 12a")
            << "Edit4"
            << "12a"
            << "'12a' is not a valid integer value." << int(QMessageBox::Critical);
        QTest::newRow("empty myopia")
            << "Edit5"
            << ""
            << "'' is not a valid integer value." << int(QMessageBox::Critical);
    }
    void calculate()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(int, icon);
        // setText bypasses the filter for typed keys, so the rows can put in text such as 12a or
        // nothing at all.
        if (!field.isEmpty())
            Line(field.toUtf8().constData())->setText(text);
        // The watcher has to exist before the click, because the box is shown before the click
        // returns.
        BoxWatcher watcher;
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
        QCOMPARE(watcher.Boxes()[0].text, shown);
        QCOMPARE(watcher.Boxes()[0].icon, icon);
        QCOMPARE(watcher.Boxes()[0].caption, QString("Vexilda"));
        QTRY_COMPARE(FocusWidget(), W("Button1")); // the click gave it the focus
    }

    // Equal texts from two runs show that calculating changes none of the answers it reads.
    void calculateKeepsAnswersFocusAndOffset()
    {
        W("Button1")->setFocus(Qt::TabFocusReason);
        const int offset = Pane()->VertOffset();
        BoxWatcher watcher;
        Key(Qt::Key_Return);
        // Key waits until a window has the keyboard again, so this press is not lost while the
        // first box gives the focus back.
        Key(Qt::Key_Space);
        QCOMPARE(watcher.Boxes().size(), std::size_t(2));
        QCOMPARE(watcher.Boxes()[0].text, watcher.Boxes()[1].text);
        QTRY_COMPARE(FocusName(), QString("Button1"));
        QCOMPARE(Pane()->VertOffset(), offset);
        QCOMPARE(Line("Edit5")->text(), QString("0"));
    }

    void enterInFieldDoesNotCalculate()
    {
        // The form opens with the focus in Edit1, so both keys below go to a field.
        BoxWatcher watcher;
        Key(Qt::Key_Return);
        Key(Qt::Key_Enter);
        // A press shows its box before the key returns; a click then shows exactly one more.
        QCOMPARE(watcher.Boxes().size(), std::size_t(0));
        QTest::mouseClick(W("Button1"), Qt::LeftButton);
        QCOMPARE(watcher.Boxes().size(), std::size_t(1));
    }

    // A screen reader names each field and each pair by its prompt, each option by its caption.
    void answersAreNamedByTheirPrompts()
    {
        // W takes a terminated string and a string_view need not be one, hence the copy into a
        // std::string.
        auto accessible = [](std::string_view name) {
            return QAccessible::queryAccessibleInterface(W(std::string(name).c_str()));
        };
        auto text = [](std::string_view t) {
            return QString::fromUtf8(t.data(), qsizetype(t.size()));
        };
        for (const Question& q : QuestionCatalogue::Questions()) {
            if (q.Kind == AnswerKind::NumberField) {
                // Indexed by field number, so a question may have at most two fields; a third
                // would read past the array. The second field is named by the second prompt.
                const Caption* prompts[2] = {&q.Prompt, &q.SecondPrompt};
                for (int i = 0; i < q.FieldCount; ++i) {
                    QAccessibleInterface* field = accessible(q.Fields[i].Name);
                    QCOMPARE(field->role(), QAccessible::EditableText);
                    QCOMPARE(field->text(QAccessible::Name), text(prompts[i]->Text));
                }
                // A number question has no option pair, so the checks below do not apply to it.
                continue;
            }
            QAccessibleInterface* pair = accessible(q.Pair.Panel);
            QCOMPARE(pair->role(), QAccessible::Grouping);
            QCOMPARE(pair->text(QAccessible::Name), text(q.Prompt.Text));
            QCOMPARE(pair->childCount(), 2);
            for (int i = 0; i < 2; ++i) {
                // The children must come in the catalogue's order, since role and caption are
                // compared by index.
                QAccessibleInterface* option = pair->child(i);
                QCOMPARE(option->role(), QAccessible::RadioButton);
                QCOMPARE(option->text(QAccessible::Name), text(q.Pair.Options[i].Text));
                // This holds only while no option is checked, so the press on Rb3N has to stay
                // after the loop.
                QVERIFY(option->state().checkable && !option->state().checked);
            }
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(W("Button1"))->text(QAccessible::Name),
                 QString("计算"));
        // Pressing an option through the screen reader picks it as a click does.
        accessible("Rb3N")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QVERIFY(accessible("Rb3N")->state().checked);
        // The accessible state and the control itself are checked separately, so that the press is
        // known to have reached the form.
        QVERIFY(Form1->Find<TRadioButton>("Rb3N")->Checked());
    }
};

// Gives code outside this source access to the test class, which no header declares. The object
// has no parent, so the caller owns it. The moc include below supplies the meta-object of a
// Q_OBJECT class defined in a .cpp; without it the program would not link.
QObject* MakeQuestionnaireTest() { return new QuestionnaireTest; }

#include "QuestionnaireTest.moc"
