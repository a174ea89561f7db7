/*
 * Maps the cause of a fight's end to a reason and a hint by one switch, filling in levels or the
 * bomb's kind where the cause has them. It keeps no state.
 */
#include "ui/game/fight_end_words.h"

#include <fmt/format.h>

#include "game/fight_end.h"

namespace pf {

namespace {
// Bomb kinds by number (fire 0, poison 1, ice 2), as the player sees them.
const char* BombWord(int bombType) {
    switch (bombType) {
        case 0: return "fire";
        case 1: return "poison";
        case 2: return "ice";
        default: return "";
    }
}
std::string Capitalised(std::string s) {
    // Only ASCII a to z is raised; the empty test guards the read of s[0].
    if (!s.empty() && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
}
}  // namespace

FightEndWords DescribeFightEnd(const FightEnd& end) {
    using C = FightEnd::Cause;
    switch (end.cause) {
        case C::LastEnemyBeaten: return {"You beat the last enemy", ""};
        case C::BossBeaten: return {"You beat the boss", ""};
        case C::StrongerEnemy:
            return {fmt::format("A level {0} enemy was stronger than you (level {1})", end.enemyLevel, end.heroLevel),
                    "Take your level's bonuses first"};
        case C::Bomb: {
            std::string kind = BombWord(end.bombType);
            // An unknown bomb number gives an empty word, which would leave holes in the sentences
            // below, so it gets a general line. Number 1 gives "Poison bomb: your legs don't
            // resist poison".
            if (kind.empty()) return {"A bomb", "Steer around bombs"};
            return {fmt::format("{0} bomb: your legs don't resist {1}", Capitalised(kind), kind),
                    fmt::format("Legs that resist {0} turn {0} bombs into heals", kind)};
        }
        case C::BossBlow: return {"The boss's blow", "Keep moving: the boss strikes where you stand"};
        case C::GaveUp: return {"You gave up", "Take your level's bonuses first"};
        // No default case, so a compiler can warn when a new cause is left out; None ends with
        // both texts empty.
        case C::None: break;
    }
    return {};
}

}  // namespace pf
