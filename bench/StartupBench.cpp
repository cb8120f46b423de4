// Start-up and memory of the program, each process run on its own under the offscreen platform
// (or the one QT_QPA_PLATFORM names), then the press benchmark.
//   vexilda_bench [RUNS] [--first-paint-only] [--target RATIO]
// Figures: from process start to the first paint of the main window that stays, the program
// against the same window without the web engine, with how many platform windows were made for
// it; the peak memory of the program's process tree with its start page loaded, against a bare
// program showing one web view of the same page. Fails if a main window is made more than once,
// or if the first-paint ratio is over RATIO.
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const char* const kStartPage = "/soft/Quorvel.aspx?T=G";

long long MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// A companion site on a free port of the loopback address that answers every request with a
// small page and counts the requests.
class PageServer {
public:
    PageServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = 0;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 16) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            std::fprintf(stderr, "cannot listen on 127.0.0.1: %s\n", std::strerror(errno));
            std::exit(1);
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~PageServer()
    {
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    int Requests() const { return requests_; }
    int Port() const { return port_; }

private:
    void Serve()
    {
        static const std::string page =
            "<!doctype html><html><head><link rel=\"icon\" href=\"data:,\"></head>"
            "<body><h1>companion</h1><p>A page of the companion site.</p></body></html>";
        const std::string answer =
            "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
            std::to_string(page.size()) + "\r\nConnection: close\r\n\r\n" + page;
        for (;;) {
            const int peer = accept(listener_, nullptr, nullptr);
            if (peer < 0)
                return;
            std::string request;
            char buffer[4096];
            ssize_t n;
            while (request.find("\r\n\r\n") == std::string::npos &&
                   (n = recv(peer, buffer, sizeof buffer, 0)) > 0)
                request.append(buffer, static_cast<size_t>(n));
            (void)!send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(peer);
            ++requests_;
        }
    }

    int listener_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> requests_{0};
};

struct Child {
    pid_t pid = -1;
    int out = -1; // its standard output, or -1
};

// Starts a program in a process group of its own, stderr silenced, under the offscreen
// platform unless another is set.
Child Spawn(const std::vector<std::string>& command, bool probe)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    if (!std::getenv("QT_QPA_PLATFORM"))
        env.emplace_back("QT_QPA_PLATFORM=offscreen");
    if (probe)
        env.emplace_back("VEXILDA_PROBE=first-paint");
    std::vector<char*> envp, argv;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = command;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    Child child;
    if (posix_spawn(&child.pid, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

void Stop(const Child& child)
{
    kill(-child.pid, SIGKILL);
    waitpid(child.pid, nullptr, 0);
    close(child.out);
}

struct FirstPaint {
    double ms = 0;   // from the start of the process to the first paint of the window that stays
    int windows = 0; // platform windows made for the main window
};

FirstPaint MeasureFirstPaint(const std::string& program)
{
    const long long started = MonotonicNs();
    Child child = Spawn({program}, true);
    std::string line;
    char c;
    while (read(child.out, &c, 1) == 1 && c != '\n')
        line += c;
    int status = 0;
    waitpid(child.pid, &status, 0);
    close(child.out);
    long long painted = 0;
    FirstPaint result;
    if (std::sscanf(line.c_str(), "first-paint %lld windows %d", &painted, &result.windows) != 2 ||
        !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: no first paint reported\n", program.c_str());
        std::exit(1);
    }
    if (result.windows != 1) {
        std::fprintf(stderr, "FAILED: %s made %d platform windows for its main window, not 1\n",
                     program.c_str(), result.windows);
        std::exit(1);
    }
    result.ms = (painted - started) / 1e6;
    return result;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The process and all its descendants.
std::set<pid_t> ProcessTree(pid_t root)
{
    std::vector<std::pair<pid_t, pid_t>> parents; // (pid, ppid)
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), {});
            const auto close = text.rfind(')');
            if (close == std::string::npos)
                continue;
            char state;
            pid_t ppid = 0;
            if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2)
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

// Proportional set size in kB: shared pages are split between the processes that map them.
long PssKb(pid_t pid)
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

struct Peak {
    long pssKb = 0;
    size_t processes = 0;
};

// Samples the tree's memory from start until the page has been served and some time after.
Peak PeakMemory(const std::vector<std::string>& command, const PageServer& server)
{
    const int before = server.Requests();
    Child child = Spawn(command, false);
    Peak peak;
    long long servedAt = 0;
    const long long deadline = MonotonicNs() + 30'000'000'000LL;
    for (;;) {
        const long long now = MonotonicNs();
        if (!servedAt && server.Requests() > before)
            servedAt = now;
        if ((servedAt && now - servedAt > 3'000'000'000LL) || now > deadline)
            break;
        const std::set<pid_t> tree = ProcessTree(child.pid);
        long total = 0;
        for (pid_t pid : tree)
            total += PssKb(pid);
        if (total > peak.pssKb)
            peak = {total, tree.size()};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Stop(child);
    if (!servedAt) {
        std::fprintf(stderr, "%s: the start page was never requested\n", command[0].c_str());
        std::exit(1);
    }
    return peak;
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 21;
    bool firstPaintOnly = false;
    double target = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--first-paint-only")
            firstPaintOnly = true;
        else if (arg == "--target" && i + 1 < argc)
            target = std::atof(argv[++i]);
        else
            runs = std::atoi(argv[i]);
    }
    runs = std::max(11, runs);
    PageServer server;
    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    setenv("VEXILDA_BENCH_SITE", site.c_str(), 1); // for every program the benchmark starts
    const char* platform =
        std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen";

    std::printf("First paint of the main window that stays, from process start (%s platform, %d "
                "interleaved runs each, medians)\n",
                platform, runs);
    std::vector<double> bare, program;
    for (int i = 0; i < runs + 2; ++i) { // two warm-up runs each
        const FirstPaint b = MeasureFirstPaint(VEXILDA_BENCH_BARE);
        const FirstPaint p = MeasureFirstPaint(VEXILDA_BENCH_PROGRAM);
        if (i >= 2) {
            bare.push_back(b.ms);
            program.push_back(p.ms);
        }
    }
    const double bareMs = Median(bare), programMs = Median(program), ratio = programMs / bareMs;
    auto spread = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return std::make_pair(v.front(), v.back());
    };
    const auto [bareLow, bareHigh] = spread(bare);
    const auto [programLow, programHigh] = spread(program);
    std::printf("  window without the web engine %8.1f ms   (%.1f to %.1f)\n", bareMs, bareLow,
                bareHigh);
    std::printf("  program                       %8.1f ms   (%.1f to %.1f)   ratio %.2f x   "
                "windows made 1",
                programMs, programLow, programHigh, ratio);
    if (target > 0)
        std::printf("   (target <= %.2f x)", target);
    std::printf("\n");
    std::fflush(stdout);
    if (target > 0 && ratio > target) {
        std::fprintf(stderr, "FAILED: first-paint ratio %.2f x is over the target %.2f x\n", ratio,
                     target);
        return 1;
    }
    if (firstPaintOnly)
        return 0;

    const std::string page = site + kStartPage;
    std::printf("Peak memory of the process tree with the start page loaded (proportional set "
                "size, median of 3)\n");
    std::vector<double> reference, loaded;
    size_t referenceProcesses = 0, programProcesses = 0;
    for (int i = 0; i < 3; ++i) {
        const Peak r = PeakMemory({VEXILDA_BENCH_REFERENCE, page}, server);
        const Peak p = PeakMemory({VEXILDA_BENCH_PROGRAM}, server);
        reference.push_back(r.pssKb / 1024.0);
        loaded.push_back(p.pssKb / 1024.0);
        referenceProcesses = r.processes;
        programProcesses = p.processes;
    }
    const double referenceMb = Median(reference), programMb = Median(loaded);
    std::printf("  one bare web view             %8.1f MB   (%zu processes)\n", referenceMb,
                referenceProcesses);
    std::printf("  program                       %8.1f MB   (%zu processes)   ratio %.2f x   "
                "(target <= 1.1 x)\n",
                programMb, programProcesses, programMb / referenceMb);
    std::fflush(stdout);

    Child press = Spawn({VEXILDA_BENCH_PRESS}, false);
    char buffer[4096];
    ssize_t n;
    while ((n = read(press.out, buffer, sizeof buffer)) > 0)
        (void)!write(STDOUT_FILENO, buffer, static_cast<size_t>(n));
    int status = 0;
    waitpid(press.pid, &status, 0);
    close(press.out);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
