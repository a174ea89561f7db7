// Boots the engine headless for a benchmark, its data in a temporary folder made on the first
// boot of the program and reused by every later one (a new engine each time).
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/engine.h"

inline void BootHeadlessBench(const char* folderPrefix) {
    static std::string dir;
    if (dir.empty()) {
        dir = (std::filesystem::temp_directory_path() / (std::string(folderPrefix) + "-XXXXXX")).string();
        if (!mkdtemp(dir.data())) dir = "/tmp";
    }
    pf::EngineOptions o;
    o.headless = true;
    o.dataDir = dir;
    o.seedGiven = true;
    pf::Engine::Boot(o);
    pf::RunBootHooks();
}
