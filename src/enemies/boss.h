// The boss core: spawn sound and growth, health, the hero's hits, the health-bar notifications
// and the win when the health reaches zero. The three bosses derive from it and start their own
// behaviour in OnInit.
#pragma once
#include <string>

#include "arena/enemy.h"
#include "engine/assets.h"
#include "engine/event.h"
#include "engine/scene.h"

namespace pf {

class AudioClip;
class ParticleSystem;

class Boss : public Enemy {
    PF_TYPE(Boss)
public:
    void Describe(Fields& f) override;

    // Right after the boss is made at the arena's first spawn point.
    void Init();
    // A hit by the hero. Health falls by damage (no lower bound) and OnTakeDamage reports the new
    // value; at 0 or below the boss dies once: its routines stop, the level is won, it shrinks
    // and is removed 2 s later. Hits on a dead boss change nothing.
    void Damage(int damage);

    int Health() const { return _health; }
    const std::string& BossName() const { return _bossName; }
    bool IsDead() const { return _isDead; }

    Event<int> OnTakeDamage;

protected:
    virtual void OnInit() = 0;
    // Plays a clip through the scene's audio manager (logs an error for a missing clip).
    void PlayClip(const AssetRef<AudioClip>& clip);

    AssetRef<AudioClip> _attackClip;
    AssetRef<AudioClip> _spawnClip;
    Ref<GameObject> _character;

private:
    std::string _bossName;
    Ref<ParticleSystem> _spawnParticle;
    Ref<ParticleSystem> _deathParticle;
    int _health = 30;
    bool _isDead = false;
};

// The on-screen boss health bar with the boss's name. Hides only when the health goes below 0.
class BossHpBarUI : public Component {
    PF_TYPE(BossHpBarUI)
public:
    void Describe(Fields& f) override;
    // Right after the boss was spawned: shows the bar, takes the boss's name and current health
    // as the maximum, and follows its OnTakeDamage.
    void Show();
    void SetHealth(int health);
    Boss* CurrentBoss() const { return _boss.get(); }
    int MaxHealth() const { return _maxHealth; }

private:
    Ref<class Image> _bar;
    Ref<class Text> _bossNameText;
    Ref<Boss> _boss;
    int _maxHealth = 0;
};

}  // namespace pf
