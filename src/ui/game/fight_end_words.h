// What the finish panel says about why the fight ended: one short line from the rule that ended
// it ("A level 6 enemy was stronger than you (level 4)", "Fire bomb: your legs don't resist
// fire") and, after a defeat, one hint of what would have helped.
#pragma once
#include <string>

namespace pf {

struct FightEnd;

struct FightEndWords {
    std::string reason;
    std::string hint;  // empty after a win
};

FightEndWords DescribeFightEnd(const FightEnd& end);

}  // namespace pf
