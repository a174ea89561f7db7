/*
 * Ties an arena enemy's contacts to its level, health, size and death, and keeps the display above
 * it in step. Contacts come in through OnTriggerEnter and OnCollisionEnter, outside damage through
 * TakeDamage and DeathDamage. News goes out by two events: SetLevel raises OnLevelUp, which
 * EnemyUI writes as text, and TakeDamage raises OnDamage, which EnemyHealthBarUI turns into a
 * fill. EnemyUI::Start connects both, handing the enemy on to the bar. Once Death sets _isDying,
 * contacts and damage are ignored until the object is removed.
 */
#include "enemies/simple_enemy.h"

#include "arena/hero.h"

#include <string>

#include "arena/hazards.h"
#include "arena/level_up_bonus.h"
#include "enemies/enemy_model.h"
#include "enemies/enemy_movement.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"
#include "engine/tween.h"
#include "services/audio_manager.h"

namespace pf {

PF_REGISTER_COMPONENT(SimpleEnemy);
PF_REGISTER_COMPONENT(EnemyUI);
PF_REGISTER_COMPONENT(EnemyHealthBarUI);

namespace {
constexpr float kPickUpForce = -45.0f;  // a bonus or a bomb knocks the enemy back this hard
// Bouncing off the hero; hard enough that the enemy needs a moment to come back.
constexpr float kHeroBounceForce = -70.0f;
// The object outlives its death by this long; the _isDying guards cover the gap.
constexpr float kRemoveAfterDeathSeconds = 0.5f;
}  // namespace

void SimpleEnemy::Describe(Fields& f) {
    f("_enemyModel", _enemyModel);
    f("_levelUpParticle", _levelUpParticle);
    f("_levelPanel", _levelPanel);
    f("_hpPanel", _hpPanel);
    f("_level", _level);
    f("_standartLevelScaleFactor", _standartLevelScaleFactor);
    f("_maxLevel", _maxLevel);
    f("_growClip", _growClip);
    f.Sibling(_enemyMovement);
}

void SimpleEnemy::Init(int level, int maxLevel) {
    _enemyMovement->Init();
    _maxLevel = maxLevel;
    _level = level;
    // The label is written directly because no OnLevelUp is raised here. This first write also
    // sets the level that EnemyUI compares later ones with.
    if (auto* ui = GetComponentInChildren<EnemyUI>())
        ui->SetLevelText(_level);
    else
        Log::Error("SimpleEnemy '" + gameObject().Name() + "': no EnemyUI below it");
    ScaleEnemy();
}

void SimpleEnemy::SetLevel(int value) {
    int before = _level;
    _level = value <= _maxLevel ? value : _maxLevel;
    // The sound needs a real rise. At a cap of 15, a bonus asks for 16, 15 is stored again and the
    // clip stays silent, though the knock-back and the event still follow.
    if (_level > before && _growClip.get())
        if (AudioManager* audio = AudioManager::Instance()) audio->PlayEffectAt(_growClip, transform().position());
    // Rescaling comes before the event, so listeners find the enemy at its new size.
    ChangeLevel();
    OnLevelUp.Raise(_level);
}

void SimpleEnemy::ChangeLevel() {
    if (_enemyMovement != nullptr) _enemyMovement->StartWallHit(kPickUpForce);
    ScaleEnemy();
}

void SimpleEnemy::ScaleEnemy() {
    // The enemy's size in the world is 1 + factor x level whatever the (uniform) scale of the
    // object it is spawned under.
    Transform* parent = transform().parent();
    float p = parent ? parent->localScale().x : 1.0f;
    // A parent scale of zero would divide by zero below, so it counts as 1.
    if (p == 0.0f) p = 1.0f;
    // Dividing by the parent's scale cancels it out. With factor 0.175 and level 3 the world size
    // is 1.525; under a parent of scale 2 the local scale is 0.7625, and twice that is 1.525
    // again.
    float s = 1.0f / p + (_standartLevelScaleFactor / p) * static_cast<float>(_level);
    transform().SetLocalScale(Vec3(s));
}

void SimpleEnemy::TakeDamage(int damage) {
    if (_isDying) return;  // a dying enemy has nothing left to lose
    _health -= damage;
    if (_enemyModel != nullptr) _enemyModel->RemoveArm();
    // Raised before Death, so the bar hears of the last hit too and hides itself when the health
    // is below 1.
    OnDamage.Raise(_health);
    if (_health <= 0) Death();
}

void SimpleEnemy::DeathDamage() {
    if (_isDying) return;
    Death();
}

void SimpleEnemy::EnableMovement() {
    if (_enemyMovement != nullptr) _enemyMovement->SetIsMove(true);
}

// Reached from TakeDamage and DeathDamage, both of which test _isDying first, so the sequence runs
// once.
void SimpleEnemy::Death() {
    // Set before anything else, so that a contact or hit arriving during the steps below or the
    // delay finds the enemy already dying.
    _isDying = true;
    if (_levelPanel != nullptr) _levelPanel->Hide();
    if (_hpPanel != nullptr) _hpPanel->Hide();
    if (auto* capsule = GetComponent<CapsuleCollider>()) {
        capsule->SetEnabled(false);  // nothing touches it from now on, not even later this frame
        pf::Destroy(capsule);
    }
    GameObject& self = gameObject();
    if (_enemyModel != nullptr) _enemyModel->DestroyModel();
    pf::Destroy(&self, kRemoveAfterDeathSeconds);
}

void SimpleEnemy::OnTriggerEnter(Collider& other) {
    if (_isDying) return;
    auto* bonus = other.gameObject().GetComponent<LevelUpBonus>();
    // A bonus marked as taken gives no level, even if it is still there to be touched.
    if (!bonus || bonus->IsTaken()) return;
    if (_levelUpParticle != nullptr) _levelUpParticle->Play();
    SetLevel(_level + 1);
    bonus->Destroy();
}

void SimpleEnemy::OnCollisionEnter(const Collision& collision) {
    if (_isDying) return;
    GameObject* other = collision.gameObject;
    if (!other) return;
    // NOTE: the hero decides what a touch does; the enemy only bounces off it. Without the
    // bounce an enemy walking into a cornered hero stays in one endless touch, nothing more
    // happens and the fight can never end.
    if (other->GetComponent<Hero>()) {
        if (_enemyMovement != nullptr) _enemyMovement->StartWallHit(kHeroBounceForce);
        return;
    }
    auto* bomb = other->GetComponent<Bomb>();
    // A bomb already on its way out neither pushes nor hurts.
    if (!bomb || other->IsDestroying()) return;
    if (_enemyMovement != nullptr) _enemyMovement->StartWallHit(kPickUpForce);
    bomb->Destroy();
    // The last point of health is spared: at 2 the bomb leaves 1, at 1 it still pushes the enemy
    // and is used up but takes nothing.
    if (_health >= 2) TakeDamage(1);
}

// ---- EnemyUI ----------------------------------------------------------------------------------

void EnemyUI::Describe(Fields& f) {
    f("_enemy", _enemy);
    f("_levelText", _levelText);
    f("_enemyHealthBarUI", _enemyHealthBarUI);
    f("_markerText", _markerText);
}

void EnemyUI::Start() {
    if (auto* canvas = GetComponent<Canvas>()) canvas->SetEnabled(true);
    if (_enemy != nullptr) {
        _enemy->OnLevelUp.Add(this, &EnemyUI::SetLevelText);
        _subscribed = true;
    } else {
        Log::Error("EnemyUI '" + gameObject().Name() + "': _enemy is not set");
    }
    if (_enemyHealthBarUI != nullptr && _enemy != nullptr) _enemyHealthBarUI->Init(_enemy.get());
}

void EnemyUI::OnDisable() {
    // The flag pairs this with the Add in Start: nothing is removed if that never happened, or on
    // a second disable.
    if (_subscribed && _enemy != nullptr) _enemy->OnLevelUp.Remove(this, &EnemyUI::SetLevelText);
    _subscribed = false;
}

void EnemyUI::SetLevelText(int level) {
    // Worked out before _shownLevel is overwritten. The first write finds 0 and does not pop, 3 to
    // 4 pops, and 4 to 4, as at the cap, does not.
    _popped = _shownLevel > 0 && level != _shownLevel;
    _shownLevel = level;
    if (_levelText != nullptr) _levelText->SetText("Level - " + std::to_string(level));
    if (_markerText != nullptr) _markerText->SetText(std::to_string(level));
    if (!_popped) return;
    // The growth is seen when it happens: the new level jumps out and settles back.
    const Vec4 big(kPopScale, kPopScale, kPopScale, 0);
    // Both texts start at 1.7 times their size and shrink to 1 in 0.4 s; OutBack dips a little
    // past 1 before it settles. Either text may be missing.
    for (Text* t : {_levelText.get(), _markerText.get()})
        if (t) Tweens::Scale(t->transform(), Vec3(1), kPopSeconds).From(big).SetEase(Ease::OutBack);
}

// ---- EnemyHealthBarUI -------------------------------------------------------------------------

void EnemyHealthBarUI::Describe(Fields& f) {
    f("_bar", _bar);
    f("_healthText", _healthText);
}

// The enemy must not be null; EnemyUI::Start checks that. Fill and text are first written at the
// first OnDamage.
void EnemyHealthBarUI::Init(SimpleEnemy* enemy) {
    _enemy = Ref<SimpleEnemy>(enemy);
    enemy->OnDamage.Add(this, &EnemyHealthBarUI::SetHealth);
    if (auto* anim = GetComponent<AnimationsUI>()) anim->Show();
}

void EnemyHealthBarUI::SetHealth(int health) {
    // Health has no lower bound, so a heavy hit can arrive here as a negative number.
    if (health < 1) {
        Hide();
        return;
    }
    // The casts keep the fraction: health 4 of 5 fills 0.8, where whole-number division would give
    // 0. _maxHealth has to match the health SimpleEnemy starts with, or the bar no longer starts
    // full.
    if (_bar != nullptr) _bar->SetFillAmount(static_cast<float>(health) / static_cast<float>(_maxHealth));
    if (_healthText != nullptr)
        _healthText->SetText(std::to_string(health) + "/" + std::to_string(_maxHealth));
}

void EnemyHealthBarUI::Hide() {
    if (auto* anim = GetComponent<AnimationsUI>()) anim->Hide();
}

// Inside SimpleEnemy the plain name EnemyModel means this method, hence the pf:: before the type.
pf::EnemyModel* SimpleEnemy::EnemyModel() const { return _enemyModel.get(); }
EnemyMovement* SimpleEnemy::Movement() const { return _enemyMovement.get(); }

AnimationsUI* SimpleEnemy::LevelPanel() const { return _levelPanel.get(); }
AnimationsUI* SimpleEnemy::HpPanel() const { return _hpPanel.get(); }
Text* EnemyUI::LevelText() const { return _levelText.get(); }
Image* EnemyHealthBarUI::Bar() const { return _bar.get(); }
Text* EnemyHealthBarUI::HealthText() const { return _healthText.get(); }

}  // namespace pf
