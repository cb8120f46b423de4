// What /proc says of a running process tree. A process may end while it is read: it then counts
// as gone, never as an error.
#pragma once

#include <set>
#include <sys/types.h>

// The process and every process below it.
std::set<pid_t> ProcessTree(pid_t root);
struct Memory {
    long pssKb = 0;     // proportional set size
    long privateKb = 0; // pages of its own, clean and dirty
};
// What a process holds, in kilobytes; nothing once it has ended.
Memory MemoryOf(pid_t pid);
