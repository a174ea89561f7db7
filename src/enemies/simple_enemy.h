// A simple arena opponent: a level (capped), a health of 5, growth with its level, bonus pick-up,
// bomb knock-backs that never kill, and the floating level label and health bar above it.
// Contacts with the hero are decided by the hero, which calls TakeDamage or DeathDamage.
#pragma once
#include <string>

#include "arena/enemy.h"
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/event.h"
#include "engine/scene.h"

namespace pf {

class AnimationsUI;
class EnemyModel;
class EnemyMovement;
class EnemyHealthBarUI;
class Image;
class ParticleSystem;
class Text;

class SimpleEnemy : public Enemy {
    PF_TYPE(SimpleEnemy)
public:
    void Describe(Fields& f) override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;

    // Right after the enemy is made: movement set up but stopped, level and cap stored as given
    // (no cap, no event, no knock-back), label written, size set.
    void Init(int level, int maxLevel);

    int Level() const { return _level; }
    // Capped at the level cap; every write knocks the enemy back (-45), rescales it and raises
    // OnLevelUp, also when the level was already at the cap.
    void SetLevel(int value);
    int MaxLevel() const { return _maxLevel; }
    int Health() const { return _health; }
    pf::EnemyModel* EnemyModel() const;
    EnemyMovement* Movement() const;
    AnimationsUI* LevelPanel() const;
    AnimationsUI* HpPanel() const;
    // True once the death sequence has begun.
    bool IsDying() const { return _isDying; }

    // Lowers the health (no lower bound), knocks an arm off, raises OnDamage; dies at 0 or below.
    // A dying enemy takes no further damage.
    void TakeDamage(int damage);
    // The hero died touching it: the death sequence only (health, arms and OnDamage untouched).
    void DeathDamage();
    void EnableMovement();

    Event<int> OnLevelUp;
    Event<int> OnDamage;

private:
    void ChangeLevel();
    void ScaleEnemy();
    void Death();

    Ref<pf::EnemyModel> _enemyModel;
    Ref<ParticleSystem> _levelUpParticle;
    Ref<AnimationsUI> _levelPanel;
    Ref<AnimationsUI> _hpPanel;
    int _level = 1;
    float _standartLevelScaleFactor = 0.175f;
    Ref<EnemyMovement> _enemyMovement;
    AssetRef<AudioClip> _growClip;  // played when the level goes up
    int _maxLevel = 15;
    int _health = 5;
    bool _isDying = false;
};

// The level label above a simple enemy: "Level - {0}", and the level alone on its off-screen
// marker. A level that changes pops: the text jumps large and settles back in a short tween.
class EnemyUI : public Component {
    PF_TYPE(EnemyUI)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void OnDisable() override;
    void SetLevelText(int level);
    Text* LevelText() const;
    // Whether the last level written was a change that popped the label.
    bool Popped() const { return _popped; }

    static constexpr float kPopScale = 1.7f;
    static constexpr float kPopSeconds = 0.4f;

private:
    Ref<SimpleEnemy> _enemy;
    Ref<Text> _levelText;
    Ref<Text> _markerText;
    int _shownLevel = 0;
    bool _popped = false;
    Ref<EnemyHealthBarUI> _enemyHealthBarUI;
    bool _subscribed = false;
};

// The health bar above a simple enemy: fill = health / 5 and "{0}/{1}"; hides below health 1.
class EnemyHealthBarUI : public Component {
    PF_TYPE(EnemyHealthBarUI)
public:
    void Describe(Fields& f) override;
    void Init(SimpleEnemy* enemy);
    void Hide();
    int MaxHealth() const { return _maxHealth; }
    Image* Bar() const;
    Text* HealthText() const;

private:
    void SetHealth(int health);

    Ref<Image> _bar;
    Ref<Text> _healthText;
    Ref<SimpleEnemy> _enemy;
    int _maxHealth = 5;
};

}  // namespace pf
