/*
 * Runs a command in a process group of its own, with its output on a non-blocking pipe, and kills
 * the whole group at the end. The constructor enters the group in the shared slots; the
 * destructor, Fail and the signal handler each claim an entry by atomically swapping it for zero,
 * so just one of them ends it. Callers alternate Wait, which sleeps until there is output, with
 * Lines, which drains it.
 */
#include "Child.h"

#include "Clock.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
// The groups of the children alive, where a signal handler can read them.
std::array<std::atomic<pid_t>, 64> groups{};

void Track(pid_t group)
{
    for (auto& slot : groups) {
        pid_t free = 0;
        if (slot.compare_exchange_strong(free, group))
            return;
    }
}

void End(pid_t group)
{
    kill(-group, SIGKILL);
    waitpid(group, nullptr, 0);
    // The leader is reaped first, as a zombie would still count as a member. Signal 0 only asks
    // whether the group exists, up to 5000 times 1 ms apart, so about five seconds at the longest.
    for (int i = 0; i < 5000 && kill(-group, 0) == 0; ++i)
        usleep(1000);
}

// Interrupted (Ctrl+C, the session's end), the benchmark ends its children first: they are of
// groups of their own, which the terminal's signal does not reach.
void Interrupted(int signal)
{
    for (auto& slot : groups)
        if (const pid_t group = slot.exchange(0); group > 0)
            kill(-group, SIGKILL);
    // With the default action back, raising the signal again ends the benchmark as the signal
    // itself would have.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

const bool interruptible = [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, Interrupted);
    return true;
}();
} // namespace

void Fail(const std::string& why)
{
    std::fprintf(stderr, "vexilda_bench: %s\n", why.c_str());
    for (auto& slot : groups)
        if (const pid_t group = slot.exchange(0); group > 0)
            End(group);
    std::exit(2);
}

Child::Child(const std::vector<std::string>& command, const std::vector<std::string>& extraEnv)
{
    // The extra variables come before the inherited ones because getenv returns the first match.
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
    // Group 0 means the child's own pid, so pid_ also names the group.
    posix_spawnattr_setpgroup(&attributes, 0);
    startedAt_ = MonotonicNs();
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    startedAtWallMs_ = wall.tv_sec * 1000.0 + wall.tv_nsec / 1e6;
    if (posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0)
        Fail("cannot start " + command[0]);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While this copy of the write end stays open, the pipe can't reach its end.
    close(fds[1]);
    Track(pid_);
    out_ = fds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
}

Child::~Child()
{
    for (auto& slot : groups) {
        pid_t mine = pid_;
        if (slot.compare_exchange_strong(mine, 0))
            End(pid_);
    }
    close(out_);
}

std::vector<std::pair<long long, std::string>> Child::Lines()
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
            // A line cut between reads waits in partial_: "win" and then "dow 1\n" give one line,
            // "window 1", with the time of the second read.
            lines.emplace_back(now, partial_);
            partial_.clear();
        }
    }
    return lines;
}

void Child::Wait(int ms) const
{
    pollfd p{out_, POLLIN, 0};
    poll(&p, 1, ms);
}

bool Child::Running()
{
    int status = 0;
    return waitpid(pid_, &status, WNOHANG) == 0;
}
