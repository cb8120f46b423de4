// Time from a page request to its arrival at a site that answers in 3 s, as the site records it:
// requests made one after another's arrival, and a burst of eleven made at once.
//   request_bench [RUNS]   (exits 2 when it cannot measure; it has no target)
#include "ProgramWindow.h"

#include "companion/CompanionNavigate.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

qint64 NowMs()
{
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

// The site's arrivals of the questionnaire's pages, as it prints them.
class Arrivals {
public:
    explicit Arrivals(QProcess& site) : site_(site) {}
    const std::vector<double>& Read()
    {
        while (site_.canReadLine()) {
            const QByteArray line = site_.readLine().trimmed();
            if (line.startsWith("arrived ") && line.contains("/soft/"))
                times_.push_back(line.split(' ').value(1).toDouble());
        }
        return times_;
    }

private:
    QProcess& site_;
    std::vector<double> times_;
};

// Waits for `done` with the event loop running as the program's does: QTest::qWaitFor sleeps
// 10 ms between its rounds of events, which holds back each of the engine's hops between threads.
template <typename Done> bool WaitFor(Done done, int ms)
{
    const QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}

void Print(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("  %-44s median %6.1f ms, max %6.1f ms (%zu requests)\n", what, ms[ms.size() / 2],
                ms.back(), ms.size());
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    vexilda::Startup startup(argc, argv);
    QProcess site;
    site.start("python3", {VEXILDA_BENCH_SITE_SCRIPT, "--slow", "3"});
    if (!site.waitForReadyRead(20000) || !site.canReadLine())
        return std::fprintf(stderr, "the site did not start\n"), 2;
    qputenv("VEXILDA_BENCH_SITE", "http://127.0.0.1:" + site.readLine().trimmed().mid(6));
    OpenProgramWindow(startup);
    QWidget* pane = Form1->WebBrowser1->Widget();
    Arrivals arrivals(site);
    if (!WaitFor([&] { return pane->focusProxy() && !arrivals.Read().empty(); }, 20000))
        return std::fprintf(stderr, "the start page did not arrive\n"), 2;
    auto request = [](int i) {
        vexilda::NavigateCompanion(*Form1->WebBrowser1, i % 2
                                                            ? vexilda::CompanionPageKind::AnswerX
                                                            : vexilda::CompanionPageKind::AnswerY);
    };
    std::printf("Page request to its arrival at a site answering in 3 s\n");
    std::vector<double> oneByOne, burst;
    for (int i = 0; i < runs; ++i) {
        const std::size_t before = arrivals.Read().size();
        const qint64 at = NowMs();
        request(i);
        if (!WaitFor([&] { return arrivals.Read().size() > before; }, 10000))
            return std::fprintf(stderr, "a request did not arrive\n"), 2;
        oneByOne.push_back(arrivals.Read()[before] - double(at));
    }
    const std::size_t before = arrivals.Read().size();
    std::vector<qint64> made;
    for (int i = 0; i < 11; ++i) {
        made.push_back(NowMs());
        request(i);
    }
    if (!WaitFor([&] { return arrivals.Read().size() >= before + made.size(); }, 20000))
        return std::fprintf(stderr, "%zu of the burst's %zu requests arrived\n",
                            arrivals.Read().size() - before, made.size()),
               2;
    for (std::size_t i = 0; i < made.size(); ++i)
        burst.push_back(arrivals.Read()[before + i] - double(made[i]));
    Print("one after another's arrival", oneByOne);
    Print("a burst of eleven", burst);
    std::fflush(stdout);
    site.kill();
    site.waitForFinished();
    return 0;
}
