// What /proc says of a running process tree. A process may end while it is read: it then counts
// as gone, never as an error.
#pragma once

#include <set>
#include <sys/types.h>

// The process and every process below it.
std::set<pid_t> ProcessTree(pid_t root);
// Its proportional set size, in kilobytes; 0 once it has ended.
long PssKb(pid_t pid);
