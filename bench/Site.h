// The benchmark's companion site (companion_site.py), reached through the engine's proxy setting.
#pragma once

#include "Child.h"

class Site {
public:
    Site();
    int Port() const { return port_; }
    // Pages served since the last call.
    int Served();

private:
    Child child_;
    int port_ = 0;
};
