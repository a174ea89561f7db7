// The command line of the partforge program.
#pragma once
#include <string>

#include "data/game_options.h"
#include "engine/engine.h"

namespace pf {

struct AppOptions {
    EngineOptions engine;
    GameOptions game;
    long frames = -1;  // headless: frames to run; -1 = until the game quits
    std::string scene;
    bool help = false;
    bool heroGiven = false;
    bool atFrameGiven = false;
    bool renderScaleGiven = false;
};

// Parses argv; on a bad flag returns false with one line naming the problem in `error`.
bool ParseArgs(int argc, const char* const* argv, AppOptions& out, std::string& error);
const char* UsageText();

// Checks of a file named on the command line, made before anything is written; each returns one
// line naming the flag, the file and the problem, or "".
// A file to read: must be a readable regular file.
std::string CheckInputFile(const std::string& flag, const std::string& file);
// A file to write: an existing regular file that can be opened for writing, or a new name in a
// folder where files can be made. Leaves no trace.
std::string CheckOutputFile(const std::string& flag, const std::string& file);
// The data folder (made later when missing) must be one the game can own: not a system folder
// ("/", "/etc", "/dev" ...), not on the kernel's or devices' file systems, and holding no
// devices, pipes or sockets (the game only ever puts files and folders there).
std::string CheckDataFolder(const std::string& dir);

}  // namespace pf
