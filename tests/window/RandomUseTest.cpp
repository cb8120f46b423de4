// A long seeded run of what a person does in the questionnaire pane, with the invariants
// checked after every step. VEXILDA_RANDOM_SEED and VEXILDA_RANDOM_STEPS override the defaults.
#include "companion/CompanionBindings.h"
#include "companion/CompanionPage.h"
#include "platform/web/Testing.h"
#include "tests/support/GuiSupport.h"
#include "tests/support/GuiTestMain.h"
#include "tests/support/RecordingBrowser.h"
#include "valuation/Exception.h"
#include "valuation/QuestionCatalogue.h"
#include "valuation/Valuation.h"
#include "valuation/Verdict.h"
#include "window/Dialogs.h"
#include "window/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <map>
#include <random>
#include <set>

using namespace vexilda;

namespace {

// The answers as the widgets show them, read without the program's own sheet.
class ShownAnswers : public AnswerSheet {
public:
    // The name must be that of a line edit, as the result of the cast is used at once. The text is
    // handed over as typed, so judging whether it is a number is left to ComputeValue.
    std::string FieldText(std::string_view field) const override
    {
        return qobject_cast<QLineEdit*>(W(std::string(field).c_str()))->text().toStdString();
    }
    bool IsChecked(std::string_view option) const override
    {
        return qobject_cast<QRadioButton*>(W(std::string(option).c_str()))->isChecked();
    }
};

// The box that a press must show for the answers on screen.
std::string ExpectedBox(std::vector<CompanionPageKind>& requests)
{
    // ComputeValue gives its result through ValueTotal, so the total is read only after the call
    // has returned without throwing.
    try {
        ComputeValue(ShownAnswers());
    } catch (const EConvertError& error) {
        // A field that cannot be converted ends the press here: the box is the error text, and
        // requests stays as it was, so no page is expected.
        return ErrorBoxText(error.Message());
    }
    const Verdict verdict = ComposeVerdict(ValueTotal);
    // The page is added to the caller's list and nothing is cleared here; the test empties that
    // list at the start of each step.
    if (verdict.IsLow)
        requests.push_back(CompanionPageKind::LowValue);
    return verdict.MessageText;
}

// Text of any script and length: controls, Latin, digits of several scripts, right-to-left,
// Chinese, combining marks, zero-width marks and characters outside the basic plane.
QString RandomText(std::mt19937& random)
{
    // Both ends of a range are included. A range is drawn first and a character within it second,
    // so the ten digits of 0x30 to 0x39 come up as often as the thousands of characters from
    // 0x4E00 to 0x9FFF.
    static const std::pair<char32_t, char32_t> ranges[] = {
        {0x00, 0x1F},     {0x20, 0x7E},     {0x30, 0x39},       {0xA0, 0xFF},      {0x0300, 0x036F},
        {0x0400, 0x04FF}, {0x05D0, 0x05EA}, {0x0660, 0x0669},   {0x0966, 0x096F},  {0x200B, 0x200F},
        {0x4E00, 0x9FFF}, {0xFF10, 0xFF19}, {0x1F600, 0x1F64F}, {0x20000, 0x2A6DF}};
    // Half of the texts have 0 to 8 characters, near what a person would put in a field, and half
    // have 0 to 400. The count is of code points: those from 0x10000 up take two UTF-16 units
    // each, so the QString can be longer than length.
    const int length = std::uniform_int_distribution<int>(0, 1)(random)
                           ? std::uniform_int_distribution<int>(0, 8)(random)
                           : std::uniform_int_distribution<int>(0, 400)(random);
    std::u32string text;
    for (int i = 0; i < length; ++i) {
        const auto& [low, high] =
            ranges[std::uniform_int_distribution<std::size_t>(0, std::size(ranges) - 1)(random)];
        // The draw is made in std::uint32_t because the standard distribution is not defined for
        // char32_t.
        text +=
            static_cast<char32_t>(std::uniform_int_distribution<std::uint32_t>(low, high)(random));
    }
    // The size is passed explicitly, since the text may hold U+0000 anywhere and must not end
    // there.
    return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

// The offscreen platform warns on every resize of a window that it cannot pass size hints on.
QtMessageHandler qtHandler = nullptr;
// Only messages that name propagateSizeHints are dropped. The rest go on to the handler that was
// in place before, which the test keeps in qtHandler and installs again at its end.
void DropSizeHintWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!text.contains(QLatin1String("propagateSizeHints")))
        qtHandler(type, context, text);
}

// Texts with every character outside printable ASCII as its code.
QString Escaped(const std::vector<std::string>& texts)
{
    QString out;
    for (const std::string& text : texts) {
        out += u'"';
        for (char32_t c : QString::fromStdString(text).toUcs4())
            out +=
                c >= 0x20 && c < 0x7F ? QString(QChar(c)) : QStringLiteral("\\u{%1}").arg(c, 0, 16);
        out += QStringLiteral("\" ");
    }
    return out;
}

// Whatever is not AnswerYHandler counts as AnswerX, an empty handler too, so the caller has to
// leave out options without a handler first.
CompanionPageKind KindOfHandler(std::string_view handler)
{
    return handler == AnswerYHandler ? CompanionPageKind::AnswerY : CompanionPageKind::AnswerX;
}

} // namespace

// The expectations come from the widgets and the question catalogue: the state before and after a
// step gives the pages the options must request, and ExpectedBox gives what a press must show. The
// recorded boxes and browser calls are then compared with them.
class RandomUseTest : public QObject {
    Q_OBJECT

private slots:
    // A failing check returns from the slot, so the run ends at the first step that breaks a rule,
    // and the message names that step, its action and the seed.
    void personUsesThePaneAtRandom()
    {
        // A variable that is set but is not an integer reads as 0, so it gives seed 0 here and,
        // for the steps below, a run of no steps.
        const unsigned seed = qEnvironmentVariableIsSet("VEXILDA_RANDOM_SEED")
                                  ? qEnvironmentVariableIntValue("VEXILDA_RANDOM_SEED")
                                  : 20261218u;
        const int steps = qEnvironmentVariableIsSet("VEXILDA_RANDOM_STEPS")
                              ? qEnvironmentVariableIntValue("VEXILDA_RANDOM_STEPS")
                              : 20000;
        qInfo("seed %u, %d steps", seed, steps);
        qtHandler = qInstallMessageHandler(DropSizeHintWarnings);
        // All choices of the run draw from this one generator, so an added, removed or reordered
        // draw changes everything after it for the same seed. The standard leaves the
        // distributions' algorithms open, so a seed repeats a run only with the same standard
        // library.
        std::mt19937 random(seed);
        // Gives 0 to n - 1, so n must be at least 1. chance(2) is true half the time, and
        // chance(4) == 0 one time in four.
        auto chance = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };

        OpenForm1();
        RecordingBrowser browser;
        // The form must be open before its web pane can be given the recording browser. From here
        // the page requests are read from browser.calls.
        SetWebBrowserInterfaceForTesting(*Form1->WebBrowser1, &browser);
        BoxWatcher watcher;

        // Each press notes the box and the requests it must give, from the widgets.
        std::vector<std::string> expectedBoxes;
        std::vector<CompanionPageKind> expectedRequests;
        // The program's own handler is kept first, so that the wrapper below can pass the press on
        // to it.
        const TNotifyEvent press = Form1->Button1->OnClick;
        Form1->Button1->OnClick = [&](TObject* sender) {
            // The expectation is worked out before the program's handler runs, from the answers as
            // they stand at the moment of the press. Because the note is made in OnClick, a press
            // by mouse, Space or Return is counted alike, whichever kind of step caused it.
            expectedBoxes.push_back(ExpectedBox(expectedRequests));
            press(sender);
        };

        std::vector<const OptionPair*> pairs;
        // The addresses of the pairs are kept for the whole run and serve as keys in answered, so
        // they must point into the catalogue itself; hence the loop by reference.
        for (const Question& q : QuestionCatalogue::Questions())
            if (q.Kind == AnswerKind::OptionPair)
                pairs.push_back(&q.Pair);
        // A snapshot of every option by name. Two of them, taken around a step, show which options
        // turned on or off.
        auto checkedState = [&] {
            std::map<std::string_view, bool> state;
            for (const Caption* option : QuestionCatalogue::Options())
                state[option->Name] =
                    W(std::string(option->Name).c_str())->property("checked").toBool();
            return state;
        };
        // Grows over the whole run and is never emptied: once a pair has been seen with an option
        // checked, each later step must find one of the two checked.
        std::set<const OptionPair*> answered;
        QWidget* pane = Form1->ScrollBox1->Widget();
        // Events go to the window, as from the window system: modality and hit testing apply.
        QWidget* frame = Form1->Widget();
        // A widget has no window handle until its native window exists, so this is read after the
        // form is open.
        QWindow* window = frame->windowHandle();
        auto* bar = pane->findChild<QScrollBar*>();
        QVERIFY(bar);

        QString action;
        int presses = 0, errors = 0, requests = 0;
        // Reads action by reference, so the message tells what the current step did, with any note
        // added on the way. The last two places are filled in one call, so a percent sign and
        // digit within the action cannot be taken for a place.
        auto fail = [&](int step, const QString& what) {
            return QStringLiteral("seed %1, step %2 (%3): %4")
                .arg(seed)
                .arg(step)
                .arg(action, what);
        };

        for (int step = 0; step < steps; ++step) {
            // The snapshot, the cleared lists and the box count are all taken before the action,
            // so that what is compared afterwards belongs to this step alone.
            const auto before = checkedState();
            expectedBoxes.clear();
            expectedRequests.clear();
            const std::size_t boxesBefore = watcher.Boxes().size();
            browser.calls.clear();
            // Serves only the description of the step. The keys themselves go to the window, which
            // passes them to the widget that has the focus.
            QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : pane;

            // Each place a person reaches is scrolled to first; a place that still lies outside a
            // small window cannot be clicked, and the click is not made.
            auto at = [&](QWidget* w, QPoint point) { return w->mapTo(frame, point); };
            auto click = [&](QPoint point) {
                // The note is appended to action, so a step has to set its action before it calls
                // this.
                if (frame->rect().contains(point))
                    QTest::mouseClick(window, Qt::LeftButton, {}, point);
                else
                    action += QStringLiteral(" (outside the window)");
            };
            // Scrolling moves the control, so its position in the window must be worked out after
            // this call and not before.
            auto reach = [&](std::string_view name) {
                Form1->ScrollBox1->ScrollInView(Form1->Find<TControl>(name));
                return W(std::string(name).c_str());
            };
            // Twelve equal chances: 0 and 1 share the click in the pane, 4 and 5 the key, and 10
            // and 11 fall to the default, so about one step in six goes for the button, some 3,300
            // of the default 20,000.
            switch (chance(12)) {
            case 0:
            case 1: { // a click anywhere in the pane
                const QPoint point(chance(pane->width()), chance(pane->height()));
                // Where no child lies at the point, the pane itself is named. The target is only
                // for the description; the click finds its own receiver by position.
                QWidget* target = pane->childAt(point) ? pane->childAt(point) : pane;
                action = QStringLiteral("click at %1,%2 on %3")
                             .arg(point.x())
                             .arg(point.y())
                             .arg(target->metaObject()->className());
                click(at(pane, point));
                break;
            }
            case 2: { // a click on an option
                const auto options = QuestionCatalogue::Options();
                const Caption* option = options[chance(static_cast<int>(options.size()))];
                QWidget* target = reach(option->Name);
                action = QStringLiteral("click on %1")
                             .arg(QString::fromUtf8(option->Name.data(), option->Name.size()));
                click(at(target, QPoint(chance(target->width()), chance(target->height()))));
                break;
            }
            case 3: { // a click, or a drag of the thumb, in the scroll bar
                // The bar can be hidden after a resize, and then the step does nothing, but the
                // checks below still run.
                if (!bar->isVisible()) {
                    action = "no scroll bar";
                    break;
                }
                const QPoint point(chance(bar->width()), chance(bar->height()));
                // One time in three the mouse is dragged along the bar at the same x, from one
                // random height to another.
                if (chance(3) == 0) {
                    const QPoint to(point.x(), chance(bar->height()));
                    action = QStringLiteral("drag in the bar %1 to %2").arg(point.y()).arg(to.y());
                    // Both ends are tested before the press is sent, so a drag is made whole or
                    // not at all.
                    if (!frame->rect().contains(at(bar, point)) ||
                        !frame->rect().contains(at(bar, to))) {
                        action += QStringLiteral(" (outside the window)");
                        break;
                    }
                    QTest::mousePress(window, Qt::LeftButton, {}, at(bar, point));
                    QTest::mouseMove(window, at(bar, to));
                    QTest::mouseRelease(window, Qt::LeftButton, {}, at(bar, to));
                } else {
                    action = QStringLiteral("click in the bar at %1").arg(point.y());
                    click(at(bar, point));
                }
                break;
            }
            case 4:
            case 5: { // a key
                // Space, Return and Enter may act on whatever has the focus, the button included,
                // so these steps can cause a press as well.
                static const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
                    {Qt::Key_Tab, {}},      {Qt::Key_Backtab, Qt::ShiftModifier},
                    {Qt::Key_Left, {}},     {Qt::Key_Right, {}},
                    {Qt::Key_Up, {}},       {Qt::Key_Down, {}},
                    {Qt::Key_Space, {}},    {Qt::Key_Return, {}},
                    {Qt::Key_Enter, {}},    {Qt::Key_Backspace, {}},
                    {Qt::Key_Delete, {}},   {Qt::Key_Home, {}},
                    {Qt::Key_End, {}},      {Qt::Key_A, Qt::ControlModifier},
                    {Qt::Key_PageDown, {}}, {Qt::Key_Return, Qt::ShiftModifier}};
                const auto& [key, modifiers] = keys[chance(static_cast<int>(std::size(keys)))];
                action = QStringLiteral("key %1 (%2) on %3")
                             .arg(key)
                             .arg(int(modifiers))
                             .arg(focus->metaObject()->className());
                QTest::keyClick(window, key, modifiers);
                break;
            }
            case 6: { // a field typed over: click, select all, digits
                const auto fields = QuestionCatalogue::Fields();
                QWidget* field = reach(fields[chance(static_cast<int>(fields.size()))]->Name);
                QString digits;
                // Draws 0 to 4 digits; with 0 the field is only emptied.
                for (int n = chance(5); n > 0; --n)
                    digits += QChar(u'0' + chance(10));
                action = QStringLiteral("field typed over with '%1'").arg(digits);
                click(at(field, QPoint(chance(field->width()), chance(field->height()))));
                // Select all and Backspace clear the old text, so that the digits replace it and
                // do not join it. If the click was not made, these keys go to whatever had the
                // focus, and the same checks must hold.
                QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(window, Qt::Key_Backspace);
                for (QChar c : digits)
                    QTest::keyClick(window, c.toLatin1());
                break;
            }
            case 7: { // typing
                // Sixteen of the 25 characters are ASCII digits, so many of the texts look like
                // numbers. From one to six characters are typed, with no click first.
                static const QString typed = QStringLiteral("0123456789012345-+$xa 体重１");
                QString text;
                for (int n = chance(6) + 1; n > 0; --n)
                    text += typed[chance(static_cast<int>(typed.size()))];
                action =
                    QStringLiteral("typing '%1' on %2").arg(text, focus->metaObject()->className());
                for (QChar c : text) {
                    // QTest::keyClick takes a plain char, so it can carry only characters up to
                    // 0xFF; the others take the path below.
                    if (c.unicode() < 0x100) {
                        QTest::keyClick(window, c.toLatin1());
                        continue;
                    }
                    // Beyond Latin-1, a key event that carries only its text, to the window.
                    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                        // The event can live on the stack, because sendEvent delivers it before
                        // returning.
                        QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, QString(c));
                        QCoreApplication::sendEvent(window, &event);
                    }
                }
                break;
            }
            case 8: { // a paste: a number in one of its forms, or any text
                // Signs, a leading space, leading zeros, hexadecimal forms, and 2147483648, which
                // is one more than a signed 32-bit integer can hold. Half of the pastes take one
                // of these.
                static const QString numbers[] = {"12",   " 7", "$1F", "-3",
                                                  "0x10", "+5", "007", "2147483648"};
                const QString text = chance(2)
                                         ? numbers[chance(static_cast<int>(std::size(numbers)))]
                                         : RandomText(random);
                action = QStringLiteral("paste of %1 characters on %2")
                             .arg(text.size())
                             .arg(focus->metaObject()->className());
                QApplication::clipboard()->setText(text);
                // The paste goes through the keyboard shortcut, so it lands in whatever has the
                // focus. A random text can be far longer than a field's limit, which the length
                // check below relies on.
                QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
                break;
            }
            case 9: { // a resize
                // From 200 by 150 up to 1199 by 899. The size stays for the following steps, and
                // the small ones are what puts places outside the window.
                const QSize size(200 + chance(1000), 150 + chance(750));
                action = QStringLiteral("resize to %1x%2").arg(size.width()).arg(size.height());
                Form1->Widget()->resize(size);
                break;
            }
            default: { // "计算"
                action = "press of the button";
                QWidget* button = reach("Button1");
                const QPoint middle = at(button, button->rect().center());
                // One time in four the button is pressed from the keyboard, and also whenever its
                // middle cannot be clicked, so this step does not depend on the size of the
                // window.
                if (chance(4) == 0 || !frame->rect().contains(middle)) {
                    // The key goes to the focused control, so the button must have the focus
                    // first.
                    Form1->Button1->SetFocus();
                    QTest::keyClick(window, chance(2) ? Qt::Key_Space : Qt::Key_Return);
                } else {
                    QTest::mouseClick(window, Qt::LeftButton, {}, middle);
                }
                break;
            }
            }
            // Events posted by the action are handled before anything is read, so the state
            // compared is the settled one.
            QCoreApplication::processEvents();

            // Pairs: at most one checked; an answered pair stays answered. Options that
            // turned checked request their pages.
            const auto after = checkedState();
            // A step changes at most one pair, the one whose option then has the focus; every
            // other panel stays as it was.
            int changed = 0;
            for (const OptionPair* pair : pairs) {
                // Both options are compared, since moving an answer from the first option to the
                // second changes both, and that must count as one changed pair.
                if (after.at(pair->Options[0].Name) == before.at(pair->Options[0].Name) &&
                    after.at(pair->Options[1].Name) == before.at(pair->Options[1].Name))
                    continue;
                ++changed;
                // The focus is looked at after the step: the option that was clicked or reached by
                // key must hold it.
                const bool acted = FocusWidget() == W(std::string(pair->Options[0].Name).c_str()) ||
                                   FocusWidget() == W(std::string(pair->Options[1].Name).c_str());
                QVERIFY2(acted,
                         qPrintable(fail(step, "a panel changed that the step did not act on")));
            }
            QVERIFY2(changed <= 1, qPrintable(fail(step, "more than one panel changed")));
            std::vector<CompanionPageKind> expected;
            for (const OptionPair* pair : pairs) {
                const bool first = after.at(pair->Options[0].Name),
                           second = after.at(pair->Options[1].Name);
                QVERIFY2(!(first && second),
                         qPrintable(fail(step, "both options of a pair checked")));
                // An answer may move from one option to the other, but the pair may not go back to
                // having none.
                if (answered.count(pair))
                    QVERIFY2(first || second,
                             qPrintable(fail(step, "an answered pair lost its answer")));
                if (first || second)
                    answered.insert(pair);
                // Only an option that went from unchecked to checked counts, so a click on one
                // already checked must request nothing. Options without a handler request no page.
                for (const Caption& option : pair->Options)
                    if (after.at(option.Name) && !before.at(option.Name))
                        if (const std::string_view handler = CompanionHandlerOf(option.Name);
                            !handler.empty())
                            expected.push_back(KindOfHandler(handler));
            }
            // The low-value pages noted by the presses join those of the options. Their order does
            // not matter, as the comparison is made between multisets.
            expected.insert(expected.end(), expectedRequests.begin(), expectedRequests.end());
            // Fields: never longer than their limit.
            for (const NumberField* field : QuestionCatalogue::Fields()) {
                // The size is in UTF-16 units, so a character outside the basic plane takes two
                // places of the limit.
                const auto* edit = qobject_cast<QLineEdit*>(W(std::string(field->Name).c_str()));
                QVERIFY2(edit->text().size() <= field->MaxLength,
                         qPrintable(fail(step, "a field over its length")));
            }
            std::vector<std::string> shown;
            // The watcher's list runs on through the whole test, so only the boxes added since the
            // start of the step are taken. With 5 before and 6 now, just the box at index 5 is
            // compared.
            for (std::size_t i = boxesBefore; i < watcher.Boxes().size(); ++i)
                shown.push_back(watcher.Boxes()[i].rawText.toStdString());
            // Each press: exactly one box, the one the answers on screen give.
            QVERIFY2(shown == expectedBoxes,
                     qPrintable(
                         fail(step, QStringLiteral("%1 boxes for %2 presses; shown %3, expected %4")
                                        .arg(shown.size())
                                        .arg(expectedBoxes.size())
                                        .arg(Escaped(shown), Escaped(expectedBoxes)))));
            presses += static_cast<int>(expectedBoxes.size());
            // Adds 1 for a box that holds the conversion message and 0 for any other. This feeds
            // the summary line alone.
            for (const std::string& box : shown)
                errors += box.find("' is not a valid integer value") != std::string::npos;
            requests += static_cast<int>(browser.calls.size());
            // Requests: exactly the pages of the options that turned checked and the low values.
            std::multiset<std::u16string> made, wanted;
            for (const auto& call : browser.calls)
                made.insert(call.url);
            for (CompanionPageKind kind : expected)
                wanted.insert(QString::fromStdString(CompanionPageAddress(kind)).toStdU16String());
            QVERIFY2(made == wanted,
                     qPrintable(fail(step, QStringLiteral("%1 requests, %2 expected")
                                               .arg(made.size())
                                               .arg(wanted.size()))));
            // No other window stays open.
            for (QWidget* top : QApplication::topLevelWidgets())
                QVERIFY2(top == Form1->Widget() || !top->isVisible(),
                         qPrintable(fail(step, QStringLiteral("a window stayed open: %1")
                                                   .arg(top->metaObject()->className()))));
        }
        // The totals show how much the random steps reached; a run with few presses or few
        // answered pairs has tested little.
        qInfo("%d presses (%d conversion errors), %d page requests, %zu of %zu pairs answered",
              presses, errors, requests, answered.size(), pairs.size());
        // The form closes while the recording browser, the watcher and the lists its button
        // handler refers to still exist. The message handler goes back last, so warnings during
        // the closing are still filtered.
        CloseForm1();
        qInstallMessageHandler(qtHandler);
    }
};

VEXILDA_GUI_TEST_MAIN(new RandomUseTest)

#include "RandomUseTest.moc"
