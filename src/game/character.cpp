/*
 * Turns the hero's contacts into damage, growth, victory or defeat. Enemies, the boss and bombs
 * arrive through OnCollisionEnter, bonuses and boss bullets through OnTriggerEnter, and
 * FixedUpdate feeds long touches back into OnCollisionEnter. The handlers change the shared
 * health, level and shield and then test whether the fight is over. Endings meet in EndFight,
 * which stores the cause and raises OnFinishGame; a defeat goes through DeathCommonSteps first,
 * and _isDead then shuts out further contacts. Enemy and boss contacts have an outcome only once
 * StartGame's delay has passed.
 */
#include "game/character.h"

#include <algorithm>

#include "arena/arena_rules.h"
#include "game/arenas_spawner.h"
#include "game/character_movement.h"
#include "game/character_ui.h"
#include "arena/effects.h"
#include "arena/hazards.h"
#include "arena/level_up_bonus.h"
#include "creator/character_arm.h"
#include "creator/character_model.h"
#include "creator/part_of_body.h"
#include "data/current_game_params.h"
#include "data/resistance_data.h"
#include "enemies/boss.h"
#include "enemies/boss_bullet.h"
#include "enemies/enemies_spawner.h"
#include "enemies/enemy_model.h"
#include "enemies/enemy_movement.h"
#include "enemies/simple_enemy.h"
#include "engine/device.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/tween.h"
#include "services/audio_manager.h"

namespace pf {

PF_REGISTER_COMPONENT(Character);

namespace {
constexpr float kContactReadySeconds = 0.1f;
constexpr float kContactSparkSeconds = 0.5f;
constexpr float kBossPhaseShrinkSeconds = 0.5f;
constexpr int kWinBuzzMilliseconds = 200;

// Box volumes of parts of body stay when the hero breaks apart.
bool IsPartOfBody(const GameObject& go) { return go.GetComponent<PartOfBody>() != nullptr; }
}  // namespace

void Character::Describe(Fields& f) {
    f("_arms", _arms);
    f.Required("_enemiesSpawner", _enemiesSpawner);
    f("_speed", _speed);
    f("_bossHpBarUI", _bossHpBarUI);
    f("_characterUI", _characterUI);
    f("_levelUpParticle", _levelUpParticle);
    f("_enemyCollisionParticle", _enemyCollisionParticle);
    f("_healParticle", _healParticle);
    f("_shieldParticle", _shieldParticle);
    f("_levelUpClip", _levelUpClip);
    f("_enemyAttackClip", _enemyAttackClip);
    f("_audioManager", _audioManager);
    f("_winParticle", _winParticle);
    f.Sibling(_characterMovement);
}

void Character::DescribeMethods(Methods& m) {
    m("StartGame", this, &Character::StartGame);
    m("AddSpeed", this, &Character::AddSpeed);
    m("AddShield", this, &Character::AddShield);
}

// CurrentGameParams and its BonusData must exist by now, as they are used without a test. The
// movement gets its base speed from Init before a speed bonus is added to it.
void Character::Start() {
    _heldContacts.reserve(kHeldContactsKept);
    _dueContacts.reserve(kHeldContactsKept);
    _repeatedContact.contacts.reserve(1);
    _characterMovement->Init(_speed);
    for (auto& arm : _arms)
        if (arm != nullptr) arm->Init();
    switch (CurrentGameParams::Instance()->BonusData->ResistanceType()) {
        case ResistanceData::Type::Damage: _damage = arena::kHeroDamageWithDamageBonus; break;
        case ResistanceData::Type::Health:
            // Maximum and current health rise together, so the hero starts the fight with full
            // health.
            _maxHealth = arena::kHeroHealthWithHealthBonus;
            _health = arena::kHeroHealthWithHealthBonus;
            break;
        case ResistanceData::Type::Speed: _characterMovement->AddSpeed(); break;
        default: break;
    }
    if (_characterUI != nullptr) _characterUI->Init();
}

// ---- Level ----------------------------------------------------------------------------------

void Character::SetLevel(int value) {
    _level = arena::CapHeroLevel(value);
    OnLevelUp.Raise(_level);
    ScaleCharacter();
    PlayParticle(_levelUpParticle);
    PlayClip(_levelUpClip);
}

void Character::ScaleCharacter() { transform().SetLocalScale(Vec3(arena::HeroScaleForLevel(_level))); }

// ---- Calls from the scene start-up and the start screen ------------------------------------

void Character::SetArena(Arena* arena) { _currentArena = arena; }
Arena* Character::CurrentArena() const { return _currentArena.get(); }

void Character::StartGame() { StartRoutine(AvailableAction()); }

Routine Character::AvailableAction() {
    co_await Seconds(kActionDelaySeconds);
    _isAction = true;
}

void Character::AddSpeed() { _characterMovement->AddSpeed(); }

void Character::AddShield() {
    _isShield = true;
    if (_shieldParticle != nullptr) _shieldParticle->SetActive(true);
}

void Character::UseShield() {
    _isShield = false;
    if (_shieldParticle != nullptr) _shieldParticle->SetActive(false);
    PlayParticle(_levelUpParticle);
}

void Character::BossKilled() { WinSteps(FightEnd::Cause::BossBeaten); }

// A win leaves _isDead false and the body in place; the stored cause is what marks the fight as
// over.
void Character::WinSteps(FightEnd::Cause cause) {
    _characterMovement->SetIsNotFinish(false);
    PlayParticle(_winParticle);
    Device::Vibrate(kWinBuzzMilliseconds);
    EndFight({cause, _level});
}

// The cause is written before the end is announced, so that whoever hears it can read why.
void Character::EndFight(FightEnd end) {
    // Filled in here so that the defeat paths need to give only a cause and its details.
    end.heroLevel = _level;
    _fightEnd = end;
    OnFinishGame.Raise(end.IsWin());
}

// ---- Contacts -------------------------------------------------------------------------------

void Character::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (other && !_isDead && (other->GetComponent<SimpleEnemy>() || other->GetComponent<Boss>())) {
        // An enemy already on the list gets its timer restarted instead of a second entry, which
        // would make one touch count twice.
        auto held = std::find_if(_heldContacts.begin(), _heldContacts.end(),
                                 [&](const HeldContact& h) { return h.other == other; });
        if (held == _heldContacts.end()) _heldContacts.push_back({Ref<GameObject>(other), 0.0f});
        else held->held = 0;
    }
    if (other && !_isDead) {
        bool enemyContact = false;
        // _isDamage starts false and is closed again by later collisions, so a burst of contacts
        // does not strike several times at once. An enemy contact that falls into the closed time
        // has no outcome, but its touch is still timed above and can count later.
        if (_isDamage) {
            if (auto* simple = other->GetComponent<SimpleEnemy>()) {
                CollisionWithEnemy(simple, collision);
                enemyContact = true;
            } else if (auto* boss = other->GetComponent<Boss>()) {
                CollisionWithEnemy(boss, collision);
                enemyContact = true;
            }
        }
        // Bombs do not wait for _isDamage: one touched right after another contact still goes off.
        if (!enemyContact && !_isDead)
            if (auto* bomb = other->GetComponent<Bomb>()) CollisionWithBomb(bomb);
    }
    // Started for a collision with anything, not just an enemy. The first collision of the hero is
    // therefore what makes it ready to fight, 0.1 s later.
    StartRoutine(SetIsDamage());
}

void Character::FixedUpdate() {
    if (_heldContacts.empty()) return;
    if (_isDead) {
        _heldContacts.clear();
        return;
    }
    // NOTE: a stronger enemy can pin the hero in a corner in one unbroken touch; counting the touch
    // again at a steady interval makes such a fight end one way or the other.
    PhysicsWorld& physics = PhysicsWorld::Get();
    // Touches that are due are gathered first and replayed after the sweep, because
    // OnCollisionEnter can add to _heldContacts and that must not happen while erase_if walks it.
    std::vector<Ref<GameObject>>& due = _dueContacts;
    due.clear();
    std::erase_if(_heldContacts, [&](HeldContact& h) {
        GameObject* other = h.other.get();
        // A touch is forgotten when the other object is gone, is being destroyed or no longer
        // touches the hero.
        if (!other || other->IsDestroying() || !physics.AreTouching(gameObject(), *other)) return true;
        h.held += Time::fixedDeltaTime();
        if (h.held >= kRepeatContactSeconds) {
            // A touch at 0.51 s keeps 0.01 s here, but the replay through OnCollisionEnter then
            // sets it to 0, so the next count is a full interval away.
            h.held -= kRepeatContactSeconds;
            due.push_back(h.other);
        }
        return false;
    });
    for (auto& ref : due) {
        GameObject* other = ref.get();
        // An earlier replay in this loop can kill the hero or remove an enemy, so both are tested
        // again for each entry.
        if (!other || _isDead) continue;
        Collision& again = _repeatedContact;  // kept, so that its contact list keeps its room
        again.contacts.clear();
        again.collider = nullptr;
        again.relativeVelocity = Vec3(0);
        again.gameObject = other;
        again.rigidbody = other->GetComponent<Rigidbody>();
        ContactPoint point;
        // No real contact point is at hand, so the spark goes midway between the two: with the
        // hero at x = 0 and the enemy at x = 2 it appears at x = 1.
        point.point = (transform().position() + other->transform().position()) * 0.5f;
        again.contacts.push_back(point);
        OnCollisionEnter(again);
    }
}

// Closes the hero to enemy contacts, then opens it again after kContactReadySeconds.
Routine Character::SetIsDamage() {
    _isDamage = false;
    co_await Seconds(kContactReadySeconds);
    _isDamage = true;
}

void Character::OnTriggerEnter(Collider& other) {
    if (_isDead) return;
    GameObject& go = other.gameObject();
    if (auto* bonus = go.GetComponent<LevelUpBonus>(); bonus && !bonus->IsTaken()) {
        // An equal level is enough: a hero of level 3 takes a bonus of level 3 and refuses one of
        // level 4.
        if (_level < bonus->Level()) {
            // NOTE: a bonus overlapping several of the hero's volumes reports one enter per
            // volume in the same step; it is refused once.
            const uint64_t step = PhysicsWorld::Get().stepCount();
            // Both the bonus and the physics step must match to be skipped, so touching the same
            // bonus in a later step is refused and announced anew.
            if (_refusedBonusId != bonus->Id() || _refusedBonusStep != step) {
                _refusedBonusId = bonus->Id();
                _refusedBonusStep = step;
                // Stored before OnNeedMoreLevel is raised, so that a listener can read
                // RefusedBonusLevel.
                _refusedBonusLevel = bonus->Level();
                KnockBack(arena::kRefusedBonusForce);
                OnNeedMoreLevel.Raise();
            }
        } else {
            // The gain is one level whatever the bonus's own level: a level 5 hero taking a level
            // 2 bonus becomes 6.
            SetLevel(_level + 1);
            bonus->Destroy();
        }
    }
    // NOTE: a bullet that touches several of the hero's volumes in one step hits once.
    if (go.GetComponent<BossBullet>() && !go.IsDestroying()) {
        pf::Destroy(&go);
        // The arm and the knock-back are the price of a bullet even under a shield; the shield
        // saves only the health point.
        if (CharacterModel* model = Model()) model->RemoveArm();
        KnockBack(arena::kBossBulletForce);
        if (_isShield) UseShield();
        else LoseHealth();
        if (_health <= 0) DeathByBullet();
    }
}

void Character::CollisionWithEnemy(Enemy* enemy, const Collision& collision) {
    // A collision may come without contact points; the spark then appears at the hero's own
    // position.
    Vec3 at = collision.contacts.empty() ? transform().position() : collision.contacts[0].point;
    SpawnCollisionParticle(at);
    // Raised on every enemy contact with the level unchanged, so a listener must compare with the
    // level it knew before treating this as growth.
    OnLevelUp.Raise(_level);
    if (_isAction) {
        if (auto* simple = dynamic_cast<SimpleEnemy*>(enemy)) CollisionWithSimpleEnemy(simple);
        else if (auto* boss = dynamic_cast<Boss*>(enemy)) CollisionWithBoss(boss);
    }
    // The shield is spent last because CollisionWithSimpleEnemy still reads it to turn the blow
    // back. It goes on any contact that gets this far, also against a weaker enemy or before
    // _isAction is set.
    if (_isShield) UseShield();
}

void Character::SpawnCollisionParticle(const Vec3& at) {
    PlayClipAt(_enemyAttackClip, at);
    arena::SpawnEffect(_enemyCollisionParticle, at, kContactSparkSeconds);
}

// The higher level wins and a tie goes to the hero. At level 4 against level 4 the enemy takes
// HeroBlowDamage(4) and the hero bounces off; against level 5 the hero loses an arm, and a health
// point too unless shielded.
void Character::CollisionWithSimpleEnemy(SimpleEnemy* enemy) {
    if (_level < enemy->Level()) {
        PlayClip(_enemyAttackClip);
        if (CharacterModel* model = Model()) model->RemoveArm();
        if (_isShield) enemy->TakeDamage(_damage);  // the shield turns the blow back
        else LoseHealth();
    } else {
        enemy->TakeDamage(arena::HeroBlowDamage(_level));
        PlayClip(_enemyAttackClip);
        KnockBack(arena::kBeatEnemyForce);
    }
    CheckResultWithSimpleEnemy(enemy);
}

void Character::CheckResultWithSimpleEnemy(SimpleEnemy* enemy) {
    if (enemy->Health() < 1) {
        // The enemy leaves the spawner's list before the count is read, so a count of 0 means that
        // this was the last one.
        _enemiesSpawner->RemoveEnemies(enemy);
        if (_enemiesSpawner->GetNumberEnemies() != 0) return;
        if (_currentArena != nullptr && _currentArena->IsBossLevel()) BossPhase();
        else WinSteps(FightEnd::Cause::LastEnemyBeaten);
    } else if (_health <= 0) {
        DeathByEnemy(enemy);
    }
}

// The hero shrinks away where it stands, comes back in the middle of the arena and grows to its
// size again. Its body stays put meanwhile: a collider shrunk to nearly nothing slips into what
// it stands on (a broken crate's pieces) and is pushed out through the floor.
void Character::BossPhase() {
    // The size is read before the tweens start, since it is what the hero must grow back to. One
    // axis is enough because ScaleCharacter sets all three alike.
    float s = transform().localScale().x;
    if (auto* body = GetComponent<Rigidbody>()) {
        body->SetVelocity(Vec3(0));
        body->SetKinematic(true);
    }
    auto seq = Tweens::NewSequence(gameObject());
    seq.Append(Tweens::Scale(transform(), Vec3(0), kBossPhaseShrinkSeconds))
        .Append(Tweens::Move(transform(), Vec3(0), 0.0f))
        .Append(Tweens::Scale(transform(), Vec3(s), kBossPhaseShrinkSeconds))
        .AppendCallback([this] {
            if (auto* body = GetComponent<Rigidbody>()) body->SetKinematic(false);
        });
    // Not part of the sequence: the boss is spawned at once, while the hero is still shrinking.
    // CheckResultWithSimpleEnemy has already made sure that there is an arena.
    _currentArena->SpawnBoss();
    if (_bossHpBarUI != nullptr) _bossHpBarUI->Show();
}

// Damage grows with the level, so a hero of level 6 hits twice as hard as one of level 3. The
// touch costs the hero no health, and victory is not tested here: it arrives through BossKilled.
void Character::CollisionWithBoss(Boss* boss) {
    KnockBack(arena::kTouchBossForce);
    boss->Damage(_damage * _level);
    PlayClip(_enemyAttackClip);
}

void Character::CollisionWithBomb(Bomb* bomb) {
    const int protecting = arena::ProtectingResistance(static_cast<int>(bomb->CurrentBombType()));
    const int resistance = static_cast<int>(CurrentGameParams::Instance()->ResistanceData->ResistanceType());
    // The shield is tested before the resistance, so it is used up even on a bomb that would have
    // healed, and no health is gained.
    if (_isShield) {
        UseShield();
    } else if (resistance == protecting) {
        if (_health < _maxHealth) {
            _health += 1;
            // OnDamage reports gains as well as losses; a listener can tell them apart only by
            // comparing with the previous health. At full health nothing is raised.
            OnDamage.Raise(_health);
            PlayParticle(_healParticle);
        }
    } else {
        KnockBack(arena::kBombForce);
        LoseHealth();
    }
    bomb->Destroy();
    if (_health <= 0) DeathByBomb(static_cast<int>(bomb->CurrentBombType()));
}

void Character::LoseHealth() {
    _health -= 1;
    OnDamage.Raise(_health);
}

void Character::KnockBack(float force) {
    // The movement component is destroyed on death, so a late knock-back must be able to find it
    // missing or on its way out.
    if (_characterMovement != nullptr && !_characterMovement->IsDestroying()) _characterMovement->StartWallHit(force);
}

CharacterModel* Character::Model() const { return GetComponentInChildren<CharacterModel>(); }

// ---- Death ----------------------------------------------------------------------------------

void Character::DeathCommonSteps() {
    _isDead = true;
    if (_characterMovement != nullptr) pf::Destroy(_characterMovement.get());
    if (auto* capsule = GetComponent<CapsuleCollider>()) pf::Destroy(capsule);
    if (auto* body = GetComponent<Rigidbody>()) pf::Destroy(body);
    for (BoxCollider* box : GetComponentsInChildren<BoxCollider>())
        if (!IsPartOfBody(box->gameObject())) pf::Destroy(box);
}

void Character::DeathByEnemy(SimpleEnemy* enemy) {
    // Read before the enemy is removed and given DeathDamage, so the ending can report the level
    // that beat the hero.
    const int enemyLevel = enemy->Level();
    DeathCommonSteps();
    _enemiesSpawner->RemoveEnemies(enemy);
    enemy->DeathDamage();
    if (CharacterModel* model = Model()) model->DestroyModel();
    FightEnd end{FightEnd::Cause::StrongerEnemy};
    end.enemyLevel = enemyLevel;
    EndFight(end);
}

void Character::DeathByBullet() {
    DeathCommonSteps();
    if (CharacterModel* model = Model()) model->DestroyModel();
    EndFight({FightEnd::Cause::BossBlow});
}

void Character::GiveUp() {
    // A won fight leaves _isDead false, so the cause is tested too; otherwise giving up after a
    // win would end the fight a second time as a defeat.
    if (_isDead || _fightEnd.cause != FightEnd::Cause::None) return;
    DeathCommonSteps();
    if (CharacterModel* model = Model()) model->DestroyModel();
    EndFight({FightEnd::Cause::GaveUp});
}

void Character::DeathByBomb(int bombType) {
    // The blast takes the simple enemies of the whole scene with it. They bypass
    // CheckResultWithSimpleEnemy, so emptying the list here does not count as a win.
    for (SimpleEnemy* enemy : CurrentScene().FindAll<SimpleEnemy>()) {
        _enemiesSpawner->RemoveEnemies(enemy);
        enemy->DeathDamage();
    }
    // Must come before DeathCommonSteps, which destroys the movement that KnockBack works through.
    KnockBack(arena::kBombForce);
    DeathCommonSteps();
    if (CharacterModel* model = Model()) model->DestroyModel();
    FightEnd end{FightEnd::Cause::Bomb};
    end.bombType = bombType;
    EndFight(end);
}

// ---- Effects --------------------------------------------------------------------------------

void Character::PlayParticle(const Ref<ParticleSystem>& p) {
    if (p != nullptr) p->Play();
}

void Character::PlayClip(const AssetRef<AudioClip>& clip) { PlayClipAt(clip, transform().position()); }

void Character::PlayClipAt(const AssetRef<AudioClip>& clip, const Vec3& at) {
    // The manager set on the component is preferred to the shared instance; with neither, the clip
    // is silently skipped.
    AudioManager* audio = _audioManager != nullptr ? _audioManager.get() : AudioManager::Instance();
    if (audio) audio->PlayEffectAt(clip, at);
}

}  // namespace pf
