// A process the benchmark starts: of its own group, its standard output read line by line without
// waiting, the whole group ended with it.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// Ends the benchmark with a line on standard error and exit code 2, every process it started
// ended first.
[[noreturn]] void Fail(const std::string& why);

class Child {
public:
    Child(const std::vector<std::string>& command, const std::vector<std::string>& extraEnv);
    // Ends the whole group and waits until every process of it has gone, so that no run pays
    // for the end of the one before.
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    long long StartedAt() const { return startedAt_; }
    // The same moment on the wall clock, in milliseconds, as the compositor's record gives it.
    double StartedAtWallMs() const { return startedAtWallMs_; }
    // The lines it has written since the last call, each with the time it was read.
    std::vector<std::pair<long long, std::string>> Lines();
    // Waits up to `ms` for something to read.
    void Wait(int ms) const;
    bool Running();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    long long startedAt_ = 0;
    double startedAtWallMs_ = 0;
    std::string partial_;
};
