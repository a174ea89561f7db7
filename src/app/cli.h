// The command line of the partforge program.
#pragma once
#include <string>

#include "platform/engine.h"

namespace pf {

struct AppOptions {
    EngineOptions engine;
    long frames = -1;  // headless: frames to run; -1 = until the game quits
    std::string scene;
    bool help = false;
};

// Parses argv; on a bad flag returns false with one line naming the problem in `error`.
bool ParseArgs(int argc, const char* const* argv, AppOptions& out, std::string& error);
const char* UsageText();

}  // namespace pf
