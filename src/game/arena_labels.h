// What a level on the arena means to the hero, shown in colour. A bonus the hero can take and an
// enemy the hero beats on contact (their level at or below the hero's) read green; a bonus too
// high to take and an enemy to keep away from (above the hero's level) read red. A badge follows
// both levels every frame, so it changes the moment the hero or the other side levels up.
#pragma once
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/pool.h"
#include "engine/scene.h"
#include "game/label_layout.h"

namespace pf {

class Character;
class Image;
class LevelUpBonus;
class Renderer;
class SimpleEnemy;
class Text;

namespace arena {

// A level at or below the hero's is safe: a bonus the hero may take, an enemy it beats.
constexpr bool IsSafeForHero(int level, int heroLevel) { return level <= heroLevel; }
// Whether a hero with this resistance (its type number; 6: none) is healed by a bomb of this kind.
bool HeroResists(int resistanceType, int bombType);
// The label colour of a level against the hero's.
Color LevelLabelColor(int level, int heroLevel);
// The ground-ring colour (a touch darker, so the ring does not glare under the enemy).
Color LevelRingColor(int level, int heroLevel);

}  // namespace arena

// Sits on a label (a world-space canvas above a bonus or an enemy) and colours its text, the
// pictures it fills (an off-screen marker's disc) and the ground ring by the owner's level
// against the hero's. The owner is the SimpleEnemy or the
// LevelUpBonus above the badge. With `_showNumber` the badge also writes the level number (the
// bonuses' big digit); an enemy's "Level - N" text is written by its own label.
class LevelBadge : public Component {
    PF_TYPE(LevelBadge)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void LateUpdate() override;

    // The level shown (the owner's), or 0 when there is no owner.
    int OwnerLevel() const;
    // Whether the badge reads safe for the hero right now (after the last LateUpdate).
    bool ShowsSafe() const { return _safe; }

private:
    void Apply(int level, int heroLevel);

    Ref<Text> _text;
    Ref<Renderer> _ring;
    std::vector<Ref<Image>, PoolAllocator<Ref<Image>>> _fill;
    bool _showNumber = false;
    Ref<Character> _hero;
    // The owner found above the badge (an enemy, or else a bonus).
    struct Owner {
        Ref<SimpleEnemy> enemy;
        Ref<LevelUpBonus> bonus;
    };
    StructureLookup<Owner> _owner;
    int _shownLevel = -1;
    int _shownHeroLevel = -1;
    bool _safe = true;
};

// The hero's own level above its head ("Level - 3"), so the eye need not leave the fight.
class HeroLevelLabel : public Component {
    PF_TYPE(HeroLevelLabel)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void LateUpdate() override;

private:
    // The finish panel covers the fight: the label goes with the fight's other world-space bars.
    void OnFinish(bool win);

    Ref<Character> _character;
    Ref<Text> _text;
    int _shown = -1;
};

// The sign over a bomb: the picture of its kind (fire, ice, poison) on a red disc. A bomb the
// hero's legs resist heals instead of hurting, so it shows its picture on a green disc with a
// heart, and the bomb itself loses its angry glow.
class BombBadge : public Component {
    PF_TYPE(BombBadge)
public:
    void Describe(Fields& f) override;
    void Start() override;
    // Whether the bomb reads harmless to this hero (its legs resist the bomb's kind).
    bool ShowsHarmless() const { return _harmless; }

private:
    Ref<Image> _back;
    Ref<Image> _heart;
    Ref<Renderer> _bomb;
    bool _harmless = false;
};

}  // namespace pf
