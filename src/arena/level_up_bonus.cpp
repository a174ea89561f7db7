/*
 * Takes level-up bonuses and refills the arena when the last one is gone. LevelUpBonus::Destroy
 * raises OnDestroyed, which leads to CheckNumberBonuses; that stores an inactive copy and counts
 * down from the number found in Start. At zero the stored copies are switched on together and
 * OnSpawnNewBonuses is raised. SuperheroSign only turns the sign and takes no part in the count.
 */
#include "arena/level_up_bonus.h"

#include <algorithm>
#include <cmath>

#include "arena/effects.h"
#include "arena/hazards.h"
#include "engine/engine.h"
#include "engine/physics.h"

namespace pf {

PF_REGISTER_COMPONENT(LevelUpBonus);
PF_REGISTER_COMPONENT(ArenaObjects);
PF_REGISTER_COMPONENT(SuperheroSign);

namespace {
constexpr float kRespawnEffectSeconds = 0.5f;
constexpr float kSignTurnSeconds = 2.0f;
}  // namespace

void LevelUpBonus::Destroy() {
    // NOTE: the hero and an enemy can touch one bonus in the same physics step; it is taken once.
    if (_taken) return;
    _taken = true;
    if (auto* box = GetComponent<BoxCollider>()) box->SetEnabled(false);
    if (auto* prop = GetComponent<DestroyableObject>()) prop->Destruct();
    // The keeper copies this object while it handles the event, so the object must still be usable
    // after Destruct has asked for its removal.
    OnDestroyed.Raise(this);
}

void ArenaObjects::Start() {
    _nextBonuses.clear();
    _bonuses.clear();
    for (LevelUpBonus* b : GetComponentsInChildren<LevelUpBonus>(false)) _bonuses.emplace_back(b);
    _numberBonuses = static_cast<int>(_bonuses.size());
    _nextBonuses.reserve(_bonuses.size());  // every bonus taken leaves its next copy here
    // The count and the subscriptions cover the same list, so each bonus found here lowers the
    // count once.
    for (auto& b : _bonuses) b->OnDestroyed.Add(this, &ArenaObjects::CheckNumberBonuses);
}

void ArenaObjects::AddPlayCopies(pool::Demand& d) const {
    ForEachInChildren<LevelUpBonus>([&](LevelUpBonus* b) { AddCopyStorage(b->gameObject(), d); }, true);
}

// With three bonuses the count goes 3, 2, 1, 0: the first two calls only store a copy, and the
// third also brings all three back.
void ArenaObjects::CheckNumberBonuses(LevelUpBonus* levelUpBonus) {
    _numberBonuses -= 1;
    GameObject* copy = Instantiate(levelUpBonus->gameObject(), levelUpBonus->transform().position(),
                                   Quat(1, 0, 0, 0), &transform());
    // The copy stays inactive until the whole round is taken.
    copy->SetActive(false);
    _nextBonuses.emplace_back(copy);
    if (_numberBonuses != 0) return;
    for (auto& ref : _nextBonuses) {
        GameObject* next = ref.get();
        // A stored copy may be gone by now; its reference is then empty and is skipped.
        if (!next) continue;
        next->SetActive(true);
        if (auto* sign = next->GetComponent<SuperheroSign>()) sign->SetEnabled(true);
        // Taking the bonus switched its box off before the copy was made, so the box is switched
        // on here for the copy to be touchable.
        if (auto* box = next->GetComponent<BoxCollider>()) box->SetEnabled(true);
        arena::SpawnEffect(_spawnParticle, next->transform().position(), kRespawnEffectSeconds);
    }
    _nextBonuses.clear();
    OnSpawnNewBonuses.Raise();
}

// ---- SuperheroSign --------------------------------------------------------------------------

void SuperheroSign::OnEnable() { StartRoutine(Rotation()); }

void SuperheroSign::Start() { StartRoutine(Rotation()); }

// Each turn starts from the current angle. From 90 degrees, after 0.5 s the angle is 90 + 360 *
// 0.25 = 180. The clamp stops a long last frame from going past the full turn, and fmod brings
// angles of 360 and more back below 360.
Routine SuperheroSign::Rotation() {
    for (;;) {
        float start = transform().eulerAngles().y;
        float end = start + 360.0f;
        float time = 0;
        while (true) {
            if (time >= kSignTurnSeconds) break;
            time += Time::deltaTime();
            float angle = std::fmod(start + (end - start) * std::clamp(time / kSignTurnSeconds, 0.0f, 1.0f), 360.0f);
            Vec3 e = transform().eulerAngles();
            transform().SetEulerAngles(Vec3(e.x, angle, e.z));
            co_await NextFrame();
        }
    }
}

}  // namespace pf
