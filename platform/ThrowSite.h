// Where each exception was raised: the module and the address inside it.
#pragma once

#include <exception>
#include <string>

struct ThrowSite {
    std::string Module;       // file name of the module, without directory
    unsigned long Offset = 0; // address relative to the start of that module
};

// The place where `error` was thrown, as recorded by the throw hook of the layer.
ThrowSite ThrowSiteOf(const std::exception& error);
