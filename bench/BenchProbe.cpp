// Linked into a build of the program for the benchmark: points the companion pages at the
// benchmark's site (VEXILDA_BENCH_SITE), and with VEXILDA_PROBE=first-paint set, watches the main
// window's platform windows. It prints "first-paint NS windows N": the monotonic time at which the
// window that stays was first painted and flushed, and how many platform windows were made for
// the main window, then ends the process at once. That is at the first paint in a build without
// the web engine, and once the start page has loaded in the program (VEXILDA_PROBE_WEB).
#include "ProgramWindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

class FirstPaintProbe : public QObject {
    Q_OBJECT

public:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        QWindow* main = Form1 ? Form1->Widget()->windowHandle() : nullptr;
        if (event->type() == QEvent::PlatformSurface && target == main &&
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated) {
            ++made_;
            paintedAt_ = 0; // a new window: its own first paint counts
        }
#ifdef VEXILDA_PROBE_WEB
        // The engine's view, once its module is in; connected by name, as the probe does not
        // link the engine.
        if (event->type() == QEvent::ChildPolished)
            if (QObject* child = static_cast<QChildEvent*>(event)->child();
                child && child->inherits("QWebEngineView"))
                QObject::connect(child, SIGNAL(loadFinished(bool)), this, SLOT(Loaded()),
                                 Qt::UniqueConnection);
#endif
        if (event->type() == QEvent::Paint)
            ++paints_;
        const bool shown =
            main && target == main &&
            (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest);
        if (!shown || paintedAt_ != 0)
            return false;
        const int before = paints_;
        target->event(event); // paints the window, if it is exposed, and flushes it
        if (paints_ > before || (paints_ > 0 && event->type() == QEvent::UpdateRequest)) {
            paintedAt_ = MonotonicNs();
            ReportIfDone();
        }
        return true;
    }

private slots:
    void Loaded()
    {
        loaded_ = true;
        ReportIfDone();
    }

private:
    void ReportIfDone()
    {
#ifdef VEXILDA_PROBE_WEB
        if (!loaded_)
            return;
#endif
        if (paintedAt_ == 0)
            return;
        std::printf("first-paint %lld windows %d\n", paintedAt_, made_);
        std::fflush(stdout);
        std::_Exit(0);
    }

    int paints_ = 0;
    int made_ = 0;
    long long paintedAt_ = 0;
    bool loaded_ = false;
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

#include "BenchProbe.moc"
