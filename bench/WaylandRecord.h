// The compositor's record of the protocol (weston-debug proto, from a Weston started with --debug):
// the toplevels of a title and the first commit of a buffer on one of their surfaces, at the
// time the compositor took it (its own time stamp, a wall-clock time in milliseconds, not the time
// the record reached the benchmark).
#pragma once

#include "Child.h"

#include <map>
#include <set>
#include <string>

class WaylandRecord {
public:
    WaylandRecord() : child_({"/usr/bin/weston-debug", "proto"}, {}) {}
    // Forgets what was read: the next start is read from here on. Also what keeps the compositor
    // going, which waits while its record is not read.
    void Reset(std::string title = "Vexilda");
    // Reads what the compositor has recorded since the last call.
    void Read();
    double CommittedAtWallMs() const { return committedAt_; }
    int Toplevels() const { return toplevels_; }

private:
    Child child_;
    std::string title_ = "\"Vexilda\"";
    std::map<std::string, std::string> surfaceOf_;
    std::set<std::string> titled_, attached_;
    int toplevels_ = 0;
    double committedAt_ = 0;
};
