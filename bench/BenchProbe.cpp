// Linked into a build of the program for the benchmark: points the companion pages at the
// benchmark's site (VEXILDA_BENCH_SITE), and with VEXILDA_PROBE=first-paint set, prints the
// monotonic time (ns) at which the first window has been painted and flushed, then ends the
// process at once.
#include "ProgramWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

class FirstPaintProbe : public QObject {
public:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints_;
        const bool shown = (event->type() == QEvent::Expose && target->isWindowType()) ||
                           (event->type() == QEvent::UpdateRequest && target->isWidgetType() &&
                            static_cast<QWidget*>(target)->isWindow());
        if (!shown)
            return false;
        target->event(event); // paints the window, if it is exposed, and flushes it
        if (paints_ == 0)
            return true;
        qApp->removeEventFilter(this);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-paint %lld\n", now.tv_sec * 1'000'000'000LL + now.tv_nsec);
        std::fflush(stdout);
        std::_Exit(0);
    }

private:
    int paints_ = 0;
};

void InstallProbe()
{
    UseBenchSite();
    const char* probe = std::getenv("VEXILDA_PROBE");
    if (probe && std::string_view(probe) == "first-paint")
        qApp->installEventFilter(new FirstPaintProbe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallProbe)
