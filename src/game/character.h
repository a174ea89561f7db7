// The hero's rule book on the arena: health, level, damage and shield, and the outcome of every
// contact with simple enemies, the boss, level-up bonuses, bombs and boss bullets. Outcomes are
// published through OnLevelUp, OnDamage, OnNeedMoreLevel and OnFinishGame.
#pragma once
#include <cstdint>
#include <vector>

#include "arena/arena_rules.h"
#include "arena/hero.h"
#include "game/fight_end.h"
#include "engine/assets.h"
#include "engine/event.h"
#include "engine/physics.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class Arena;
class AudioClip;
class AudioManager;
class Boss;
class BossHpBarUI;
class Bomb;
class CharacterArm;
class CharacterModel;
class CharacterMovement;
class CharacterUI;
class Enemy;
class EnemiesSpawner;
class ParticleSystem;
class SimpleEnemy;

class Character : public Hero {
    PF_TYPE(Character)
public:
    void Describe(Fields& f) override;
    void DescribeMethods(Methods& m) override;
    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;

    int MaxHealth() const { return _maxHealth; }
    int Health() const { return _health; }
    int Damage() const { return _damage; }
    int Level() const { return _level; }
    // Capped at 15; announces the level, rescales the hero, plays particle and sound.
    void SetLevel(int value);
    bool IsShield() const { return _isShield; }
    bool IsDamageReady() const { return _isDamage; }
    // Contacts with enemies and bosses have an outcome this long after the fight starts.
    static constexpr float kActionDelaySeconds = 5.0f;
    bool IsAction() const { return _isAction; }
    bool IsDead() const { return _isDead; }
    // The level of the last bonus refused as too high (0 before any), for the notice that says why.
    int RefusedBonusLevel() const { return _refusedBonusLevel; }
    Arena* CurrentArena() const;

    void SetArena(Arena* arena);
    // Contacts with enemies get an outcome 5 s after this.
    void StartGame();
    void AddSpeed();
    void AddShield();
    // The boss fell: the level is won.
    void BossKilled() override;
    void CollisionWithEnemy(Enemy* enemy, const Collision& collision);
    // The player gave up (the pause panel): the hero breaks apart and the fight ends as a defeat.
    void GiveUp();
    // Why the fight ended; Cause::None while it runs.
    const FightEnd& LastFightEnd() const { return _fightEnd; }

    Event<int> OnLevelUp;
    Event<int> OnDamage;
    Event<> OnNeedMoreLevel;
    Event<bool> OnFinishGame;

    // A touch of an enemy or the boss that lasts this long unbroken counts again, as a new
    // contact, so that a hero held in one touch still wins or loses.
    static constexpr float kRepeatContactSeconds = 0.5f;

private:
    Routine AvailableAction();
    Routine SetIsDamage();
    void ScaleCharacter();
    void UseShield();
    void SpawnCollisionParticle(const Vec3& at);
    void CollisionWithSimpleEnemy(SimpleEnemy* enemy);
    void CollisionWithBoss(Boss* boss);
    void CollisionWithBomb(Bomb* bomb);
    void CheckResultWithSimpleEnemy(SimpleEnemy* enemy);
    void BossPhase();
    void WinSteps(FightEnd::Cause cause);
    void EndFight(FightEnd end);
    void KnockBack(float force);
    void LoseHealth();
    CharacterModel* Model() const;
    void DeathCommonSteps();
    void DeathByEnemy(SimpleEnemy* enemy);
    void DeathByBullet();
    void DeathByBomb(int bombType);
    void PlayParticle(const Ref<ParticleSystem>& p);
    // Heard from where it happens: the hero's place, or a contact's.
    void PlayClip(const AssetRef<AudioClip>& clip);
    void PlayClipAt(const AssetRef<AudioClip>& clip, const Vec3& at);

    std::vector<Ref<CharacterArm>> _arms;
    Ref<EnemiesSpawner> _enemiesSpawner;
    int _speed = 0;
    Ref<BossHpBarUI> _bossHpBarUI;
    Ref<CharacterUI> _characterUI;
    Ref<ParticleSystem> _levelUpParticle;
    AssetRef<Template> _enemyCollisionParticle;
    Ref<ParticleSystem> _healParticle;
    Ref<GameObject> _shieldParticle;
    AssetRef<AudioClip> _levelUpClip;
    AssetRef<AudioClip> _enemyAttackClip;
    Ref<AudioManager> _audioManager;
    Ref<ParticleSystem> _winParticle;
    Ref<CharacterMovement> _characterMovement;
    Ref<Arena> _currentArena;
    int _maxHealth = arena::kHeroHealth;
    int _health = arena::kHeroHealth;
    int _damage = arena::kHeroDamage;
    int _level = 1;
    bool _isDamage = false;
    bool _isShield = false;
    bool _isAction = false;
    bool _isDead = false;
    // Enemies and bosses touching the hero now, and how long each touch has lasted since it last
    // counted.
    struct HeldContact {
        Ref<GameObject> other;
        float held = 0;
    };
    std::vector<HeldContact> _heldContacts;
    std::vector<Ref<GameObject>> _dueContacts;  // held touches that count again this step
    Collision _repeatedContact;  // the contact counted again while a touch is held
    static constexpr size_t kHeldContactsKept = 16;  // room kept for contacts at once
    uint64_t _refusedBonusId = 0;
    uint64_t _refusedBonusStep = 0;
    int _refusedBonusLevel = 0;
    FightEnd _fightEnd;
};

}  // namespace pf
