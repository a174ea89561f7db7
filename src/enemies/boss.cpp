/*
 * Carries a boss from spawn to removal and drives its health bar. Init finds the hero before it
 * hands over to the derived class through OnInit, so the routines started there can use
 * _character. Each hit that counts goes through Damage, which raises OnTakeDamage, and the bar
 * listens to that event from Show on. Show therefore has to run after the boss exists and before
 * its first hit, because it takes the health of that moment as the full bar.
 */
#include "enemies/boss.h"

#include "enemies/boss_bullet.h"

#include "arena/hero.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "services/audio_manager.h"
#include "panels/animations_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(BossHpBarUI);
PF_REGISTER_COMPONENT(BossBullet);

namespace {
constexpr float kGrowSeconds = 1.0f;
constexpr float kShrinkSeconds = 1.0f;
// One second longer than the shrink, so the shrink is over before the object goes.
constexpr float kRemoveAfterDeathSeconds = 2.0f;
}  // namespace

void Boss::Describe(Fields& f) {
    f("_attackClip", _attackClip);
    f("_spawnClip", _spawnClip);
    f("_bossName", _bossName);
    f("_spawnParticle", _spawnParticle);
    f("_deathParticle", _deathParticle);
    f("_health", _health);
}

void Boss::PlayClip(const AssetRef<AudioClip>& clip) {
    if (auto* audio = AudioManager::Instance())
        audio->PlayEffectAt(clip, transform().position());
    else
        Log::Error("Boss '" + gameObject().Name() + "': no AudioManager in the scene to play " +
                   (clip.get() ? clip->path() : std::string("(no clip)")));
}

void Boss::Init() {
    PlayClip(_spawnClip);
    // The boss starts at zero size and grows to its template size in 1 s.
    float s = transform().localScale().x;
    Tweens::Scale(transform(), Vec3(0), 0.0f);
    // s comes from the x scale alone and is used on all three axes, so a template with unequal
    // scales would grow to a uniform size.
    Tweens::Scale(transform(), Vec3(s), kGrowSeconds).From(Vec4(0, 0, 0, 0));
    if (auto* hero = CurrentScene().FindFirst<Hero>())
        _character = Ref<GameObject>(&hero->gameObject());
    else
        Log::Error("Boss '" + gameObject().Name() + "': no Character in the scene to fight");
    OnInit();
}

void Boss::Damage(int damage) {
    if (_isDead) return;  // one death and one win per boss; later hits change nothing
    _health -= damage;
    // Raised before the death check, so listeners also get the killing value: 5 health hit for 8
    // reports -3.
    OnTakeDamage.Raise(_health);
    if (_health > 0) return;
    _isDead = true;
    StopAllRoutines();
    if (_character != nullptr) {
        if (auto* hero = _character->GetComponent<Hero>()) hero->BossKilled();
    }
    if (_deathParticle != nullptr) _deathParticle->Play();
    Tweens::Scale(transform(), Vec3(0), kShrinkSeconds);
    pf::Destroy(&gameObject(), kRemoveAfterDeathSeconds);
}

// ---- BossHpBarUI ------------------------------------------------------------------------------

void BossHpBarUI::Describe(Fields& f) {
    f("_bar", _bar);
    f("_bossNameText", _bossNameText);
}

void BossHpBarUI::Show() {
    if (auto* anim = GetComponent<AnimationsUI>()) anim->Show();
    _boss = Ref<Boss>(CurrentScene().FindFirst<Boss>());
    if (_boss == nullptr) {
        Log::Error("BossHpBarUI: no Boss in the scene to show");
        return;
    }
    if (_bossNameText != nullptr) _bossNameText->SetText(_boss->BossName());
    _boss->OnTakeDamage.Add(this, &BossHpBarUI::SetHealth);
    _maxHealth = _boss->Health();
}

void BossHpBarUI::SetHealth(int health) {
    // The casts keep the fraction: 15 of 30 fills 0.5, where integer division would give 0.
    float f = _maxHealth != 0 ? static_cast<float>(health) / static_cast<float>(_maxHealth) : 0.0f;
    if (f < 0) {
        if (auto* anim = GetComponent<AnimationsUI>()) anim->Hide();
    }
    if (_bar != nullptr) _bar->SetFillAmount(f);
}

}  // namespace pf
