// The choices of the command line that belong to the game rather than the engine: the ready-made
// hero of a direct start of the Game scene and the built-in player with its level limit and style.
#pragma once
#include <string>

namespace pf {

struct GameOptions {
    std::string hero = "IronMan";
    bool autoplay = false;
    int autoplayLevels = 0;  // 0 = no limit
    bool autoplayBeginner = false;  // the built-in player plays like a beginner
    bool autoplayNovice = false;    // ... or like someone who has never played a game like it
    bool autoplayScreenOnly = false;  // the built-in player knows only what the screen shows

    // The options of the running engine: the defaults after each boot until the program (or a
    // test) sets them, before the boot hooks run.
    static GameOptions& Current();
};

}  // namespace pf
