// Start-up of the shipped program as a person sees it, in one window-system setting.
//   vexilda_bench --setting offscreen|x|x-wm|wayland --program PATH [--runs N] [--press]
//                 [--first-paint-only]
// Every program runs as a process of its own, its companion page served by the benchmark's site.
// Figures, medians of interleaved runs with their spread; ratios are medians of the paired runs:
//  - first paint: from process start to the first pixels of the main window on the screen, the
//    program against a bare Qt window showing one line of its Chinese, and against the same
//    program beside an engine module that shows nothing (what the engine costs before the first
//    paint); the window system's floor printed beside (a window of xcb alone; a
//    wl_shm client). Seen from outside where there is a window system: under X the screen's
//    pixels at the window, on Wayland the compositor's record of the window's first buffer; on
//    offscreen, from inside;
//  - first paint's processor time: the main thread's, from its start to its first frame painted
//    and flushed, seen from inside; the same programs, for reading (it moves less with the
//    machine's load than the time on the clock does);
//  - windows made: the platform windows made for the main window until its page showed;
//  - page: from process start to the first frame holding the start page, against a bare program
//    showing one web view of the same page, drawn in software as the program draws;
//  - memory: the peak private memory and proportional set size of the process tree with the page
//    shown, against the same bare web view;
//  - with --press, the press of "计算" to its box (press_bench, in one process).
// Exits 1, after printing every figure, when a target is missed; 2 when it cannot measure.
#include "Child.h"
#include "Clock.h"
#include "ProcessTree.h"
#include "Site.h"
#include "Statistics.h"
#include "WaylandRecord.h"
#include "XcbWatch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kFirstPaintTarget = 1.15, kEngineTarget = 1.10, kPageTarget = 1.0,
                 kMemoryTarget = 1.0;
constexpr const char* kStartPage = "https://companion.example.com/soft/Quorvel.aspx?T=G";

// What one start of a program showed.
struct Start {
    double firstPaintMs = 0;    // 0: not seen
    double firstPaintCpuMs = 0; // the main thread's processor time by then; 0: not seen
    double pageMs = 0;          // 0: not seen
    int windows = 0;
};

enum class Setting { Offscreen, X, XWithManager, Wayland };

class Bench {
public:
    Bench(Setting setting, std::string program) : setting_(setting), program_(std::move(program))
    {
        env_ = {"LD_PRELOAD=" VEXILDA_BENCH_PROBE,
                "QTWEBENGINE_CHROMIUM_FLAGS=--proxy-server=http://127.0.0.1:" +
                    std::to_string(site_.Port()) + " --ignore-certificate-errors"};
        if (setting_ == Setting::X || setting_ == Setting::XWithManager)
            x_ = std::make_unique<XcbWatch>();
        if (setting_ == Setting::XWithManager && !x_->WindowManagerRunning(10 * kSecond))
            Fail("no window manager runs on this X server");
        if (setting_ == Setting::Wayland)
            wayland_ = std::make_unique<WaylandRecord>();
        // The same program, byte for byte, beside the engine module that shows nothing.
        bare_ = VEXILDA_BENCH_BARE_TREE "/bin/vexilda";
        std::error_code error;
        std::filesystem::create_directories(VEXILDA_BENCH_BARE_TREE "/bin", error);
        std::filesystem::copy_file(program_, bare_,
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            Fail("cannot copy " + program_ + ": " + error.message());
    }

    // One start: until the page shows (or the first paint, for a program without page). A window
    // is one titled `title`; a Qt program (`probed`) says its first paint's processor time.
    Start Run(const std::vector<std::string>& command, bool page, bool mainWindow,
              const std::string& title = "Vexilda", bool probed = true)
    {
        if (wayland_)
            wayland_->Reset(title);
        const std::string& program = command[0];
        Child child(command, env_);
        Start start;
        std::set<unsigned> windows;
        const long long deadline = child.StartedAt() + 30 * kSecond;
        auto ms = [&child](long long at) { return (at - child.StartedAt()) / 1e6; };
        while (MonotonicNs() < deadline) {
            child.Wait(1);
            for (auto& [at, line] : child.Lines()) {
                long long ns = 0, cpu = 0;
                int made = 0;
                if (std::sscanf(line.c_str(), "window %lld %lld", &ns, &cpu) == 2 &&
                    !start.firstPaintCpuMs) {
                    start.firstPaintCpuMs = cpu / 1e6;
                    if (setting_ == Setting::Offscreen)
                        start.firstPaintMs = ms(ns);
                }
                if (std::sscanf(line.c_str(), "page %lld %d", &ns, &made) == 2 && !start.pageMs) {
                    start.pageMs = ms(ns);
                    if (setting_ == Setting::Offscreen)
                        start.windows = made;
                }
            }
            if (x_ && mainWindow) {
                const long long now = MonotonicNs();
                for (unsigned w : x_->Titled(title)) {
                    windows.insert(w);
                    if (!start.firstPaintMs && x_->ShowsWhite(w, 20, 440))
                        start.firstPaintMs = ms(now);
                }
                start.windows = static_cast<int>(windows.size());
            }
            if (wayland_ && mainWindow) {
                wayland_->Read();
                if (!start.firstPaintMs && wayland_->CommittedAtWallMs())
                    start.firstPaintMs = wayland_->CommittedAtWallMs() - child.StartedAtWallMs();
                start.windows = wayland_->Toplevels();
            }
            const bool painted =
                !mainWindow || (start.firstPaintMs > 0 && (!probed || start.firstPaintCpuMs > 0));
            if (painted && (!page || start.pageMs > 0))
                break;
            if (!child.Running())
                break;
        }
        if ((mainWindow && !start.firstPaintMs) || (page && !start.pageMs))
            Fail(program + ": no " + (start.firstPaintMs || !mainWindow ? "page" : "first paint") +
                 " seen");
        if (mainWindow && probed && !start.firstPaintCpuMs)
            Fail(program + ": no processor time of its first paint said");
        return start;
    }

    // The peak private memory and proportional set size of the tree, in megabytes, until three
    // seconds after the page was served.
    std::pair<double, double> PeakMegabytes(const std::vector<std::string>& command)
    {
        site_.Served();
        Child child(command, env_);
        Memory peak;
        long long servedAt = 0;
        const long long deadline = child.StartedAt() + 30 * kSecond;
        while (MonotonicNs() < deadline) {
            const long long now = MonotonicNs();
            if (!servedAt && site_.Served() > 0)
                servedAt = now;
            if (servedAt && now - servedAt > 3 * kSecond)
                break;
            Memory total;
            for (pid_t pid : ProcessTree(child.Pid())) {
                const Memory m = MemoryOf(pid);
                total.pssKb += m.pssKb;
                total.privateKb += m.privateKb;
            }
            peak.pssKb = std::max(peak.pssKb, total.pssKb);
            peak.privateKb = std::max(peak.privateKb, total.privateKb);
            child.Lines();
            if (wayland_)
                wayland_->Reset(); // the compositor waits while its record is not read
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!servedAt)
            Fail(command[0] + ": the start page was never requested");
        return {peak.privateKb / 1024.0, peak.pssKb / 1024.0};
    }

    bool Measure(int runs, bool firstPaintOnly)
    {
        // The window system's floor: a window of xcb alone, or Weston's own wl_shm client.
        std::vector<std::string> floor{VEXILDA_BENCH_XCB_FLOOR};
        std::string floorTitle = "Vexilda", floorName = "xcb window";
        if (setting_ == Setting::Wayland) {
            floor = {"/usr/bin/weston-simple-shm"};
            floorTitle = "simple-shm";
            floorName = "wl_shm client (weston-simple-shm)";
        } else if (setting_ == Setting::Offscreen) {
            floor.clear();
        }
        const std::vector<std::string> view{VEXILDA_BENCH_REFERENCE, "--software", kStartPage};
        std::vector<double> window, stub, program, bottom, pageProgram, pageReference;
        std::vector<double> windowCpu, stubCpu, programCpu;
        int windows = 0;
        for (int i = 0; i < runs + 2; ++i) { // two warm-up rounds
            const Start w = Run({VEXILDA_BENCH_BARE_WINDOW}, false, true);
            const Start s = Run({bare_}, false, true);
            const Start p = Run({program_}, !firstPaintOnly, true);
            const Start r = firstPaintOnly ? Start{} : Run(view, true, false);
            const Start f = floor.empty() ? Start{} : Run(floor, false, true, floorTitle, false);
            if (i < 2)
                continue;
            window.push_back(w.firstPaintMs);
            stub.push_back(s.firstPaintMs);
            program.push_back(p.firstPaintMs);
            bottom.push_back(f.firstPaintMs);
            windowCpu.push_back(w.firstPaintCpuMs);
            stubCpu.push_back(s.firstPaintCpuMs);
            programCpu.push_back(p.firstPaintCpuMs);
            pageProgram.push_back(p.pageMs);
            pageReference.push_back(r.pageMs);
            windows = std::max(windows, p.windows);
        }
        bool ok = true;
        char remark[96];
        // The target holds where a person sees the window: under a window manager, on Weston.
        const bool paintTarget = setting_ == Setting::XWithManager || setting_ == Setting::Wayland;
        std::snprintf(remark, sizeof remark, paintTarget ? "(target <= %.2f x)" : "(no target)",
                      kFirstPaintTarget);
        const double paintRatio = ReportPaired("first paint", "bare Qt window, one Chinese line",
                                               window, program, remark);
        // The engine's cost before the first paint: the program against itself beside a module
        // that shows nothing.
        const double engineRatio = PairedRatio(program, stub);
        std::snprintf(remark, sizeof remark, "program / it %.2f x (target <= %.2f x)", engineRatio,
                      kEngineTarget);
        Report("first paint", "program, stub engine module", stub, PairedRatio(stub, window),
               remark);
        if (!floor.empty())
            Report("first paint", floorName, bottom, PairedRatio(bottom, window),
                   "the window system's floor");
        ReportPaired("first paint CPU", "bare Qt window, one Chinese line", windowCpu, programCpu,
                     "(main thread, no target)");
        std::snprintf(remark, sizeof remark, "program / it %.2f x",
                      PairedRatio(programCpu, stubCpu));
        Report("first paint CPU", "program, stub engine module", stubCpu,
               PairedRatio(stubCpu, windowCpu), remark);
        std::printf("  windows made %d   (target 1)\n", windows);
        if (paintTarget)
            ok = CheckRatio(paintRatio, kFirstPaintTarget, "first paint ratio") && ok;
        ok = CheckRatio(engineRatio, kEngineTarget, "the engine's first-paint ratio") && ok;
        if (firstPaintOnly)
            return ok;
        ok = Check(windows == 1, "windows made") && ok;
        const char* pageRemark =
            setting_ == Setting::Offscreen ? "(no target)" : "(target <= 1.00 x)";
        const double pageRatio = ReportPaired("page shown", "one bare web view, in software",
                                              pageReference, pageProgram, pageRemark);
        // Offscreen has no screen to show the page on; the figure is only for reading.
        if (setting_ != Setting::Offscreen)
            ok = CheckRatio(pageRatio, kPageTarget, "page ratio") && ok;

        std::vector<double> privateReference, privateProgram, pssReference, pssProgram;
        for (int i = 0; i < 5; ++i) {
            const auto [rp, rs] = PeakMegabytes(view);
            const auto [pp, ps] = PeakMegabytes({program_});
            privateReference.push_back(rp);
            pssReference.push_back(rs);
            privateProgram.push_back(pp);
            pssProgram.push_back(ps);
        }
        std::snprintf(remark, sizeof remark, "(target <= %.2f x)", kMemoryTarget);
        const double memoryRatio = ReportPaired("peak private memory", "the bare web view",
                                                privateReference, privateProgram, remark, "MB");
        ReportPaired("peak PSS", "the bare web view", pssReference, pssProgram, "(no target)",
                     "MB");
        ok = CheckRatio(memoryRatio, kMemoryTarget, "private memory ratio") && ok;
        std::fflush(stdout);
        return ok;
    }

    std::string SiteAddress() const { return "http://127.0.0.1:" + std::to_string(site_.Port()); }

private:
    static bool Check(bool met, const char* what)
    {
        if (!met)
            std::printf("  FAILED: %s over its target\n", what);
        return met;
    }
    // With the ratio in full: one printed as the target itself may be just over it.
    static bool CheckRatio(double ratio, double target, const char* what)
    {
        const bool met = ratio <= target;
        if (!met)
            std::printf("  FAILED: %s %.3f x over its target %.2f x\n", what, ratio, target);
        return met;
    }

    Setting setting_;
    std::string program_, bare_;
    Site site_;
    std::vector<std::string> env_;
    std::unique_ptr<XcbWatch> x_;
    std::unique_ptr<WaylandRecord> wayland_;
};

} // namespace

int main(int argc, char** argv)
{
    std::string settingName = "offscreen", program;
    int runs = 11;
    bool press = false, firstPaintOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--setting" && i + 1 < argc)
            settingName = argv[++i];
        else if (arg == "--program" && i + 1 < argc)
            program = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(11, std::atoi(argv[++i]));
        else if (arg == "--press")
            press = true;
        else if (arg == "--first-paint-only")
            firstPaintOnly = true;
        else
            Fail("unknown argument " + arg);
    }
    const std::map<std::string, Setting> settings{{"offscreen", Setting::Offscreen},
                                                  {"x", Setting::X},
                                                  {"x-wm", Setting::XWithManager},
                                                  {"wayland", Setting::Wayland}};
    if (!settings.count(settingName) || program.empty())
        Fail("usage: vexilda_bench --setting offscreen|x|x-wm|wayland --program PATH [--runs N]");
    const Setting setting = settings.at(settingName);
    setenv("QT_QPA_PLATFORM",
           setting == Setting::Offscreen ? "offscreen"
           : setting == Setting::Wayland ? "wayland"
                                         : "xcb",
           1);
    std::printf("%s: %s, %d interleaved runs each, medians (spread)\n", settingName.c_str(),
                program.c_str(), runs);
    std::fflush(stdout);
    Bench bench(setting, program);
    bool ok = bench.Measure(runs, firstPaintOnly);
    if (press) {
        Child child({VEXILDA_BENCH_PRESS}, {"VEXILDA_BENCH_SITE=" + bench.SiteAddress()});
        for (bool running = true; running;) {
            running = child.Running();
            child.Wait(100);
            for (const auto& [at, line] : child.Lines())
                std::printf("%s\n", line.c_str());
        }
        std::fflush(stdout);
    }
    return ok ? 0 : 1;
}
