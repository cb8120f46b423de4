/*
 * Starts the site's script as a child and takes its port from the "ready " line, failing after 20
 * seconds without one; Served drains the output, so a line counts once.
 */
#include "Site.h"

#include "Clock.h"

#include <cstdlib>

Site::Site() : child_({"/usr/bin/python3", VEXILDA_BENCH_SITE_SCRIPT}, {})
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

int Site::Served()
{
    int n = 0;
    for (auto& [at, line] : child_.Lines())
        n += line.rfind("served ", 0) == 0;
    return n;
}
