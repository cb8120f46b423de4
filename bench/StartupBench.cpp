// Start-up of the shipped program as a person sees it, in one window-system setting.
//   vexilda_bench --setting offscreen|x|x-wm|wayland --program PATH [--runs N] [--press]
// Every program runs as a process of its own, its companion page served by the benchmark's site.
// Figures, medians of interleaved runs with their spread; ratios are medians of the paired runs:
//  - first paint: from process start to the first pixels of the main window on the screen, the
//    program against the same program beside an engine module that shows nothing. Seen from
//    outside where there is a window system: under X the screen's pixels at the window, on
//    Wayland the compositor's record of the window's first buffer; on offscreen, from inside;
//  - windows made: the platform windows made for the main window until its page showed;
//  - page: from process start to the first frame holding the start page, against a bare program
//    showing one web view of the same page;
//  - memory: the peak proportional set size of the process tree with the page shown, against the
//    bare web view, both drawing in software;
//  - with --press, the press of "计算" to its box (press_bench, in one process).
// Fails, after printing every figure, when a target is missed.
#include "Clock.h"
#include "XcbWatch.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <regex>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr double kFirstPaintTarget = 1.10, kPageTarget = 1.0, kMemoryTarget = 1.10;
constexpr long long kSecond = 1'000'000'000LL;
constexpr const char* kStartPage = "https://companion.example.com/soft/Quorvel.aspx?T=G";

[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "vexilda_bench: %s\n", why.c_str());
    std::exit(1);
}

// A process of its own group, its standard output read line by line without waiting.
class Child {
public:
    Child(const std::vector<std::string>& command, const std::vector<std::string>& extraEnv)
    {
        std::vector<std::string> env(extraEnv);
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        std::vector<char*> envp, argv;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args(command);
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            Fail("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        startedAt_ = MonotonicNs();
        timespec wall{};
        clock_gettime(CLOCK_REALTIME, &wall);
        startedAtWallMs_ = wall.tv_sec * 1000.0 + wall.tv_nsec / 1e6;
        if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
            Fail("cannot start " + command[0]);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(fds[1]);
        out_ = fds[0];
        fcntl(out_, F_SETFL, O_NONBLOCK);
    }
    // Ends the whole group and waits until every process of it has gone, so that no run pays
    // for the end of the one before.
    ~Child()
    {
        kill(-pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        for (int i = 0; i < 5000 && kill(-pid_, 0) == 0; ++i)
            usleep(1000);
        close(out_);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    long long StartedAt() const { return startedAt_; }
    // The same moment on the wall clock, in milliseconds, as the compositor's record gives it.
    double StartedAtWallMs() const { return startedAtWallMs_; }
    // The lines it has written since the last call, each with the time it was read.
    std::vector<std::pair<long long, std::string>> Lines()
    {
        std::vector<std::pair<long long, std::string>> lines;
        char buffer[8192];
        ssize_t n;
        while ((n = read(out_, buffer, sizeof buffer)) > 0) {
            const long long now = MonotonicNs();
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] != '\n') {
                    partial_ += buffer[i];
                    continue;
                }
                lines.emplace_back(now, partial_);
                partial_.clear();
            }
        }
        return lines;
    }
    // Waits up to `ms` for something to read.
    void Wait(int ms) const
    {
        pollfd p{out_, POLLIN, 0};
        poll(&p, 1, ms);
    }
    bool Running()
    {
        int status = 0;
        return waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    long long startedAt_ = 0;
    double startedAtWallMs_ = 0;
    std::string partial_;
};

// The companion site, reached through the engine's proxy setting.
class Site {
public:
    Site() : child_({"/usr/bin/python3", VEXILDA_BENCH_SITE_SCRIPT}, {})
    {
        const long long deadline = MonotonicNs() + 20 * kSecond;
        while (port_ == 0 && MonotonicNs() < deadline) {
            child_.Wait(100);
            for (auto& [at, line] : child_.Lines())
                if (line.rfind("ready ", 0) == 0)
                    port_ = std::atoi(line.c_str() + 6);
        }
        if (port_ == 0)
            Fail("the companion site did not start");
    }
    int Port() const { return port_; }
    // Pages served since the last call.
    int Served()
    {
        int n = 0;
        for (auto& [at, line] : child_.Lines())
            n += line.rfind("served ", 0) == 0;
        return n;
    }

private:
    Child child_;
    int port_ = 0;
};

// What one start of a program showed.
struct Start {
    double firstPaintMs = 0; // 0: not seen
    double pageMs = 0;       // 0: not seen
    int windows = 0;
};

// The compositor's record of the protocol (weston-debug proto): the toplevels titled "Vexilda"
// and the first commit of a buffer on one of their surfaces, at the time the compositor took it
// (its own time stamp, a wall-clock time in milliseconds, not the time the record reached here).
class WaylandRecord {
public:
    WaylandRecord() : child_({"/usr/bin/weston-debug", "proto"}, {}) {}
    void Reset()
    {
        child_.Lines();
        surfaceOf_.clear();
        titled_.clear();
        attached_.clear();
        toplevels_ = 0;
        committedAt_ = 0;
    }
    void Read()
    {
        static const std::regex request(R"(client (0x[0-9a-f]+) rq (\w+@\d+)\.(\w+)\((.*)\)$)");
        static const std::regex newId(R"(new id (\w+@\d+)(, (\w+@\d+))?)");
        static const std::regex stamp(R"(^\[(\d+)-(\d+)-(\d+) (\d+):(\d+):(\d+)\.(\d+)\])");
        for (auto& [at, line] : child_.Lines()) {
            std::smatch m;
            if (!std::regex_search(line, m, request))
                continue;
            const std::string client = m[1], object = client + ' ' + m[2].str(), method = m[3],
                              args = m[4];
            std::smatch id;
            if (method == "get_xdg_surface" && std::regex_search(args, id, newId))
                surfaceOf_[client + ' ' + id[1].str()] = client + ' ' + id[3].str();
            else if (method == "get_toplevel" && std::regex_search(args, id, newId))
                surfaceOf_[client + ' ' + id[1].str()] = surfaceOf_[object];
            else if (method == "set_title" && args == "\"Vexilda\"") {
                titled_.insert(surfaceOf_[object]);
                ++toplevels_;
            } else if (method == "attach" && titled_.count(object))
                attached_.insert(object);
            else if (method == "commit" && attached_.count(object) && committedAt_ == 0) {
                std::smatch t;
                if (!std::regex_search(line, t, stamp))
                    continue;
                std::tm local{};
                local.tm_year = std::stoi(t[1]) - 1900;
                local.tm_mon = std::stoi(t[2]) - 1;
                local.tm_mday = std::stoi(t[3]);
                local.tm_hour = std::stoi(t[4]);
                local.tm_min = std::stoi(t[5]);
                local.tm_sec = std::stoi(t[6]);
                local.tm_isdst = -1;
                committedAt_ = static_cast<double>(std::mktime(&local)) * 1000 + std::stoi(t[7]);
            }
        }
    }
    double CommittedAtWallMs() const { return committedAt_; }
    int Toplevels() const { return toplevels_; }

private:
    Child child_;
    std::map<std::string, std::string> surfaceOf_;
    std::set<std::string> titled_, attached_;
    int toplevels_ = 0;
    double committedAt_ = 0;
};

enum class Setting { Offscreen, X, XWithManager, Wayland };

struct Figures {
    double median, low, high;
};
Figures Summary(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// The median of the ratios of runs made side by side: what drifts during the benchmark drifts
// for both.
double PairedRatio(const std::vector<double>& measured, const std::vector<double>& against)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < measured.size(); ++i)
        ratios.push_back(measured[i] / against[i]);
    return Summary(ratios).median;
}

// Prints a measure of the reference and of the program, medians with their spread, the
// program's with the paired ratio and `remark`; gives the ratio.
double ReportPaired(const std::string& measure, const std::string& reference,
                    const std::vector<double>& against, const std::vector<double>& measured,
                    const std::string& remark)
{
    const Figures r = Summary(against), p = Summary(measured);
    const double ratio = PairedRatio(measured, against);
    std::printf("  %-40s%7.1f ms (%.1f to %.1f)\n", (measure + ", " + reference).c_str(), r.median,
                r.low, r.high);
    std::printf("  %-40s%7.1f ms (%.1f to %.1f)   %.2f x   %s\n", (measure + ", program").c_str(),
                p.median, p.low, p.high, ratio, remark.c_str());
    return ratio;
}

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
        std::filesystem::create_directories(VEXILDA_BENCH_BARE_TREE "/bin");
        std::filesystem::copy_file(program_, bare_,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // One start: until the page shows (or the first paint, for a program without page).
    Start Run(const std::string& program, bool page, bool mainWindow)
    {
        if (wayland_)
            wayland_->Reset();
        std::vector<std::string> command{program};
        if (!mainWindow)
            command.emplace_back(kStartPage);
        Child child(command, env_);
        Start start;
        std::set<unsigned> windows;
        const long long deadline = child.StartedAt() + 30 * kSecond;
        auto ms = [&child](long long at) { return (at - child.StartedAt()) / 1e6; };
        while (MonotonicNs() < deadline) {
            child.Wait(1);
            for (auto& [at, line] : child.Lines()) {
                long long ns = 0;
                int made = 0;
                if (setting_ == Setting::Offscreen &&
                    std::sscanf(line.c_str(), "window %lld", &ns) == 1 && !start.firstPaintMs)
                    start.firstPaintMs = ms(ns);
                if (std::sscanf(line.c_str(), "page %lld %d", &ns, &made) == 2 && !start.pageMs) {
                    start.pageMs = ms(ns);
                    if (setting_ == Setting::Offscreen)
                        start.windows = made;
                }
            }
            if (x_ && mainWindow) {
                const long long now = MonotonicNs();
                for (unsigned w : x_->Titled("Vexilda")) {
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
            const bool painted = !mainWindow || start.firstPaintMs > 0;
            if (painted && (!page || start.pageMs > 0))
                break;
            if (!child.Running())
                break;
        }
        if ((mainWindow && !start.firstPaintMs) || (page && !start.pageMs))
            Fail(program + ": no " + (start.firstPaintMs || !mainWindow ? "page" : "first paint") +
                 " seen");
        return start;
    }

    // The peak proportional set size of the tree, until three seconds after the page was served.
    double PeakMegabytes(const std::vector<std::string>& command)
    {
        site_.Served();
        Child child(command, env_);
        long peakKb = 0;
        long long servedAt = 0;
        const long long deadline = child.StartedAt() + 30 * kSecond;
        while (MonotonicNs() < deadline) {
            const long long now = MonotonicNs();
            if (!servedAt && site_.Served() > 0)
                servedAt = now;
            if (servedAt && now - servedAt > 3 * kSecond)
                break;
            long total = 0;
            for (pid_t pid : Tree(child.Pid()))
                total += PssKb(pid);
            peakKb = std::max(peakKb, total);
            child.Lines();
            if (wayland_)
                wayland_->Reset(); // the compositor waits while its record is not read
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!servedAt)
            Fail(command[0] + ": the start page was never requested");
        return peakKb / 1024.0;
    }

    bool Measure(int runs)
    {
        std::vector<double> bare, program, pageProgram, pageReference;
        int windows = 0;
        for (int i = 0; i < runs + 2; ++i) { // two warm-up rounds
            const Start b = Run(bare_, false, true);
            const Start p = Run(program_, true, true);
            const Start r = Run(VEXILDA_BENCH_REFERENCE, true, false);
            if (i < 2)
                continue;
            bare.push_back(b.firstPaintMs);
            program.push_back(p.firstPaintMs);
            pageProgram.push_back(p.pageMs);
            pageReference.push_back(r.pageMs);
            windows = std::max(windows, p.windows);
        }
        bool ok = true;
        char remark[96];
        std::snprintf(remark, sizeof remark, "windows made %d   (target <= %.2f x, 1 window)",
                      windows, kFirstPaintTarget);
        const double paintRatio =
            ReportPaired("first paint", "program without the engine", bare, program, remark);
        ok = Check(paintRatio <= kFirstPaintTarget, "first paint ratio") && ok;
        ok = Check(windows == 1, "windows made") && ok;
        const double pageRatio =
            ReportPaired("page shown", "one bare web view", pageReference, pageProgram,
                         setting_ == Setting::Offscreen ? "" : "(target <= 1.00 x)");
        // Offscreen has no screen to show the page on; the figure is only for reading.
        if (setting_ != Setting::Offscreen)
            ok = Check(pageRatio <= kPageTarget, "page ratio") && ok;

        std::vector<double> reference, loaded;
        for (int i = 0; i < 3; ++i) {
            reference.push_back(PeakMegabytes({VEXILDA_BENCH_REFERENCE, "--software", kStartPage}));
            loaded.push_back(PeakMegabytes({program_}));
        }
        const double mr = Summary(reference).median, mp = Summary(loaded).median;
        std::printf("  peak memory, one bare web view drawn in software %.1f MB\n", mr);
        std::printf("  peak memory, program                    %7.1f MB   %.2f x   (target <= "
                    "%.2f x)\n",
                    mp, mp / mr, kMemoryTarget);
        ok = Check(mp / mr <= kMemoryTarget, "memory ratio") && ok;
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

    static std::set<pid_t> Tree(pid_t root)
    {
        std::vector<std::pair<pid_t, pid_t>> parents;
        if (DIR* proc = opendir("/proc")) {
            while (dirent* entry = readdir(proc)) {
                const pid_t pid = std::atoi(entry->d_name);
                if (pid <= 0)
                    continue;
                std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
                const std::string text((std::istreambuf_iterator<char>(stat)), {});
                const auto close = text.rfind(')');
                char state;
                pid_t ppid = 0;
                if (close != std::string::npos &&
                    std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2)
                    parents.emplace_back(pid, ppid);
            }
            closedir(proc);
        }
        std::set<pid_t> tree{root};
        for (bool grew = true; grew;) {
            grew = false;
            for (auto [pid, ppid] : parents)
                if (tree.count(ppid) && tree.insert(pid).second)
                    grew = true;
        }
        return tree;
    }

    static long PssKb(pid_t pid)
    {
        std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
        std::string key;
        long kb = 0;
        while (rollup >> key) {
            if (key == "Pss:") {
                rollup >> kb;
                return kb;
            }
            rollup.ignore(1 << 20, '\n');
        }
        return 0;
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
    bool press = false;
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
    bool ok = bench.Measure(runs);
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
