// Every sound the game ships, each built from scratch.
#pragma once

#include "dsp.hpp"

namespace sg {

constexpr int kEffectRate = 22050;
constexpr int kMusicRate = 22050;

Buffer levelUp();
Buffer enemyHit();
Buffer heal();
Buffer bombExplosion();
Buffer debrisBreak();
Buffer bossSpawn();
Buffer bossAttack();
Buffer shot();
Buffer win();
Buffer defeat();
Buffer buttonTap();
Buffer partChosen();
Buffer shield();
Buffer boost();
Buffer coin();
Buffer enemyGrow();

// Background loops 1..3; each ends exactly where it begins.
Buffer music(int track);

}  // namespace sg
