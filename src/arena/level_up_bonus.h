// Level-up bonuses and their keeper. A bonus carries the level a hero needs to take it; taking it
// breaks its prop. The keeper watches the bonuses its arena starts with and, once all of them are
// taken, brings a copy of each back where it was taken, once.
#pragma once
#include <vector>

#include "engine/assets.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class LevelUpBonus : public Component {
    PF_TYPE(LevelUpBonus)
public:
    void Describe(Fields& f) override { f("_level", _level); }
    int Level() const { return _level; }
    bool IsTaken() const { return _taken; }
    // Taken or destroyed: the trigger goes off, the prop breaks, the keeper hears of it.
    void Destroy();

    Event<LevelUpBonus*> OnDestroyed;

private:
    int _level = 0;
    bool _taken = false;
};

class ArenaObjects : public Component {
    PF_TYPE(ArenaObjects)
public:
    void Describe(Fields& f) override { f("_spawnParticle", _spawnParticle); }
    void Start() override;
    // Every bonus taken leaves a copy of itself for the next round.
    void AddPlayCopies(pool::Demand& d) const override;
    void CheckNumberBonuses(LevelUpBonus* levelUpBonus);

    const std::vector<Ref<LevelUpBonus>>& Bonuses() const { return _bonuses; }

    Event<> OnSpawnNewBonuses;

private:
    AssetRef<Template> _spawnParticle;
    std::vector<Ref<LevelUpBonus>> _bonuses;
    std::vector<Ref<GameObject>> _nextBonuses;
    int _numberBonuses = 0;
};

// Spins a bonus's sign about the vertical axis, once every 2 s.
class SuperheroSign : public Component {
    PF_TYPE(SuperheroSign)
public:
    void OnEnable() override;
    void Start() override;

private:
    Routine Rotation();
};

}  // namespace pf
