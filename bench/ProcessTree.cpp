/*
 * Reads /proc to find the processes below a root and the memory each one holds. ProcessTree first
 * collects pid and parent pairs, then grows the set from the root; a file that can't be read gives
 * empty text, which adds no pair and counts as zero memory.
 */
#include "ProcessTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// The whole of a /proc file; empty if the process has ended, before or while it is read.
std::string ReadProcFile(const std::string& path)
{
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return n < 0 ? std::string() : text;
}

} // namespace

std::set<pid_t> ProcessTree(pid_t root)
{
    std::vector<std::pair<pid_t, pid_t>> parents;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* entry = readdir(proc)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0)
                continue;
            const std::string text = ReadProcFile("/proc/" + std::string(entry->d_name) + "/stat");
            // The name in parentheses may itself hold spaces or parentheses, so parsing starts
            // after the last one: "7 (a) b) S 3" gives parent 3.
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
    // A child may be listed before its parent, so passes repeat until one adds nothing. From root
    // 5, the pairs (9,7) and (7,5) add 7 first, then 9.
    for (bool grew = true; grew;) {
        grew = false;
        for (auto [pid, ppid] : parents)
            if (tree.count(ppid) && tree.insert(pid).second)
                grew = true;
    }
    return tree;
}

Memory MemoryOf(pid_t pid)
{
    const std::string text = ReadProcFile("/proc/" + std::to_string(pid) + "/smaps_rollup");
    auto field = [&text](const char* name) {
        const auto at = text.find(name);
        return at == std::string::npos ? 0 : std::atol(text.c_str() + at + std::strlen(name));
    };
    return {field("\nPss:"), field("\nPrivate_Clean:") + field("\nPrivate_Dirty:")};
}
