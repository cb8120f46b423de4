// Time from a press of the Calculate button to its message box painted on the screen, for a
// verdict of zero or above and for a negative one (which also requests the low-value page).
//   press_bench [RUNS]
#include "ProgramWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Notes when a message box has been painted and flushed, then closes it.
class BoxProbe : public QObject {
public:
    Clock::time_point shownAt;
    int shown = 0;
    QString text; // of the last box

    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || !target->isWindowType())
            return false;
        QMessageBox* box = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == target)
                box = qobject_cast<QMessageBox*>(top);
        if (!box || box->property("benchSeen").toBool())
            return false;
        box->setProperty("benchSeen", true);
        target->event(event); // paints the box and flushes it
        shownAt = Clock::now();
        ++shown;
        text = box->text();
        QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
        return true;
    }
};

struct Figures {
    double median, p95, max;
};

Figures Summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back()};
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    vexilda::Startup startup(argc, argv);
    OpenProgramWindow(startup);
    // The web view comes up after the first paint; the presses start once it is there.
    QWidget* pane = Form1->WebBrowser1->Widget();
    if (!QTest::qWaitFor([pane] { return pane->focusProxy() != nullptr; }, 20000))
        std::fprintf(stderr, "the web view did not come up\n");

    BoxProbe probe;
    qApp->installEventFilter(&probe);
    QWidget* button = Form1->Button1->Widget();
    struct Case {
        const char* name;
        const char* glasses; // Edit61: 1 gives 900 yuan, 11 gives -100
    } cases[] = {{"value >= 0", "1"}, {"value < 0 (page requested)", "11"}};
    std::printf("Press of the Calculate button to its box painted (%d presses each)\n", runs);
    bool allShown = true;
    for (const Case& c : cases) {
        Form1->Edit61->SetText(c.glasses);
        std::vector<double> ms;
        for (int i = 0; i < runs + 5; ++i) {
            const int before = probe.shown;
            const auto pressed = Clock::now();
            QTest::mouseClick(button, Qt::LeftButton);
            allShown = allShown && probe.shown == before + 1;
            if (i >= 5) // the first few warm the caches
                ms.push_back(
                    std::chrono::duration<double, std::milli>(probe.shownAt - pressed).count());
        }
        const Figures f = Summarise(ms);
        std::printf("  %-28s median %6.2f ms   p95 %6.2f ms   max %6.2f ms   (target <= 16 ms)\n"
                    "    box: %s\n",
                    c.name, f.median, f.p95, f.max,
                    qPrintable(probe.text.replace(QChar(u'\n'), QStringLiteral(" / "))));
    }
    delete Form1;
    Form1 = nullptr;
    return allShown ? 0 : 1;
}
