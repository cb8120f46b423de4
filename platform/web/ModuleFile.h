// The engine's module file, examined before it is loaded: a shared object of this program's
// machine whose every part lies inside the file, with the factory and this build's key. The file
// is held open from the check to the load, so the file examined is the file loaded.
#pragma once

#include "platform/web/WebEngineModule.h"

#include <string>

class ModuleFile {
public:
    // Opens and examines the file at `path`; Usable() tells the outcome, Problem() why not.
    explicit ModuleFile(const std::string& path);
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    bool Usable() const { return problem_.empty(); }
    const std::string& Problem() const { return problem_; }

    // Loads the examined file (the open file itself, not its path again) and gives its factory;
    // null with Problem() set when the dynamic linker refuses it (a library it needs is missing).
    webmodule::Factory Load();

private:
    std::string Examine();
    int fd_ = -1;
    std::string problem_;
};
