// The built-in player's watch on screens that never move on: a button out of reach, a part that
// cannot be tapped, a panel that never shows. Whatever the reason, a run that hangs there would
// never end; it stops with a line saying where it stood.
#include <fmt/format.h>

#include "creator/character_creator.h"
#include "data/player_progress.h"
#include "panels/base_ui.h"
#include "engine/engine.h"
#include "engine/ui.h"
#include "ui/autoplay/autoplay.h"
#include "ui/creator/character_upgrade_ui.h"

namespace pf {

namespace {

bool ShownPanel(BaseUI* panel) {
    Canvas* c = panel ? panel->parentCanvas() : nullptr;
    return c && c->enabled() && panel->gameObject().activeInHierarchy();
}

uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * 0x100000001b3ull; }

}  // namespace

void AutoPlayer::WatchProgress(const std::string& scene) {
    const float now = Time::time();
    // A fight is watched by its own, longer limit; the screen after it starts afresh.
    if (fightStarted_ && !finishRecorded_) {
        screenState_ = 0;
        screenSince_ = now;
        return;
    }
    // What changes whenever play moves on: the scene, the parts chosen, the upgrade screen and the
    // money spent on it, the arena's panels.
    Scene& s = Engine::Get().scene();
    uint64_t state = std::hash<std::string>{}(scene);
    if (auto* creator = s.FindFirst<CharacterCreator>()) state = Mix(state, uint64_t(creator->PartsOfBodyCounter()));
    if (auto* upgrade = s.FindFirst<CharacterUpgradeUI>()) state = Mix(state, ShownPanel(upgrade) ? 1 : 2);
    if (auto* progress = s.FindFirst<PlayerProgress>()) state = Mix(state, uint64_t(progress->PlayerMoney()));
    state = Mix(state, uint64_t(fightStarted_) | uint64_t(finishRecorded_) << 1);
    if (state != screenState_) {
        screenState_ = state;
        screenSince_ = now;
        return;
    }
    if (now - screenSince_ <= kStuckScreenSeconds) return;
    const char* where = scene != "Game" ? "" : finishRecorded_ ? " (the finish panel)" : " (the start panel)";
    Fail(fmt::format("autoplay: the {0} screen{1} has not moved on for {2:.0f} s of game time; stopping", scene,
                     where, kStuckScreenSeconds));
}

}  // namespace pf
