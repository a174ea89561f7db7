// Why a fight ended, as the hero's rules decided it: the finish panel says it in words.
#pragma once

namespace pf {

// Why a fight ended, written down by the rule that ended it.
struct FightEnd {
    enum class Cause { None, LastEnemyBeaten, BossBeaten, StrongerEnemy, Bomb, BossBlow, GaveUp };
    Cause cause = Cause::None;
    int heroLevel = 0;   // the hero's level when the fight ended
    int enemyLevel = 0;  // StrongerEnemy: the level of the enemy that struck the last blow
    int bombType = -1;   // Bomb: the bomb's kind (Bomb::BombType: fire 0, poison 1, ice 2)
    bool IsWin() const { return cause == Cause::LastEnemyBeaten || cause == Cause::BossBeaten; }
};

}  // namespace pf
