// Preloaded (LD_PRELOAD) into each program the benchmark starts, unchanged programs all: it sees
// from inside what no window system shows on the offscreen platform, and the first frame that
// holds the page. It prints to standard output, with monotonic times in nanoseconds:
//   window NS CPU  the first paint of the main window (a QMainWindow), painted and flushed, and
//                  the processor time its thread had used by then, in nanoseconds too
//   page NS N      the first frame of the window holding the web view after its page loaded, and
//                  how many platform windows were made for that window until then
#include "Clock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <ctime>

namespace {

class Probe : public QObject {
    Q_OBJECT

public:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            // The web view, connected by name: the probe does not link the engine.
            if (target->inherits("QWebEngineView") && !view_) {
                view_ = static_cast<QWidget*>(target);
                connect(target, SIGNAL(loadFinished(bool)), this, SLOT(Loaded(bool)),
                        Qt::UniqueConnection);
            }
            break;
        case QEvent::PlatformSurface:
            if (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceCreated)
                made_[target] += 1;
            break;
        case QEvent::Paint: Painted(qobject_cast<QWidget*>(target)); break;
        default: break;
        }
        return false;
    }

private slots:
    void Loaded(bool ok) { loaded_ = loaded_ || ok; }

private:
    // A window paints its widgets and then flushes them, within one event; the time is noted
    // once that event has been handled.
    void Painted(QWidget* widget)
    {
        if (!widget)
            return;
        if (!windowDue_ && qobject_cast<QMainWindow*>(widget->window())) {
            windowDue_ = true;
            QTimer::singleShot(0, this, [] {
                timespec used{};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
                Say("window %lld %lld\n", MonotonicNs(), used.tv_sec * kSecond + used.tv_nsec);
            });
        }
        if (!pageDue_ && loaded_ && view_ && view_->isAncestorOf(widget)) {
            pageDue_ = true;
            QWindow* window = view_->window()->windowHandle();
            QTimer::singleShot(0, this, [this, window] {
                Say("page %lld %lld\n", MonotonicNs(), made_.value(window));
            });
        }
    }
    static void Say(const char* format, long long ns, long long n)
    {
        std::printf(format, ns, n);
        std::fflush(stdout);
    }

    QPointer<QWidget> view_;
    QHash<QObject*, int> made_;
    bool loaded_ = false;
    bool windowDue_ = false;
    bool pageDue_ = false;
};

void Install() { qApp->installEventFilter(new Probe); }

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Install)

#include "Probe.moc"
