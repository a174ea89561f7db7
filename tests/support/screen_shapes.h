// The screen shapes the game is played and pictured on: two phones, a notched phone with its safe
// area and a tablet, the same four the screenshot set uses.
#pragma once
#include <algorithm>

#include "engine/engine.h"

namespace pf::test {

struct ScreenShape {
    const char* name;
    int w, h;
    bool notch;  // the notched phone keeps 102 pixels free at the bottom and 141 at the top
};

inline constexpr ScreenShape kScreenShapes[] = {
    {"phone 9:16", 1080, 1920, false},
    {"phone 9:20", 1080, 2400, false},
    {"notched phone", 1170, 2532, true},
    {"tablet 3:4", 1536, 2048, false},
};

// The options with the window (and safe area) of that shape.
inline EngineOptions OnScreen(EngineOptions o, const ScreenShape& s) {
    o.windowWidth = s.w;
    o.windowHeight = s.h;
    if (s.notch) {
        const float safe[4] = {0, 102, 1170, 2289};
        o.safeAreaGiven = true;
        std::copy(safe, safe + 4, o.safeArea);
    }
    return o;
}

}  // namespace pf::test
