/*
 * Ends bombs and props with a timed effect copy and the removal of their object, and answers
 * contacts for walls and debris. Bomb::Destroy and the Destruct overrides run when other code
 * calls them, while ArenaWall and DestructedObject react to collision callbacks. The components on
 * the touching object decide the outcome: a Walker can be pushed back, and a Hero or an Enemy can
 * make debris vanish. Each debris piece keeps two flags of its own, one that opens it to contacts
 * after a delay and one that ends it.
 */
#include "arena/hazards.h"

#include "arena/arena_rules.h"
#include "arena/hero.h"
#include "arena/effects.h"
#include "arena/enemy.h"
#include "arena/walker.h"
#include "engine/audio.h"
#include "engine/physics.h"
#include "services/audio_manager.h"

namespace pf {

PF_REGISTER_COMPONENT(Bomb);
PF_REGISTER_COMPONENT(FireBomb);
PF_REGISTER_COMPONENT(ArenaWall);
PF_REGISTER_COMPONENT(Barrel);
PF_REGISTER_COMPONENT(DestructibleObject);
PF_REGISTER_COMPONENT(DestructedObject);

namespace {
constexpr float kExplosionSeconds = 0.75f;
constexpr float kHeroWallSparkSeconds = 0.5f;
constexpr float kEnemyWallSparkSeconds = 0.7f;
// The whole prop stays this long beside its broken version before it is removed.
constexpr float kBrokenPropDelay = 0.15f;
// Without this wait, a piece touching the hero at the moment of the break would vanish at once.
constexpr float kPieceGraceSeconds = 0.5f;

// Stays silent when there is no AudioManager instance.
void PlayEffectClip(const AssetRef<AudioClip>& clip, const Vec3& at) {
    if (AudioManager* audio = AudioManager::Instance()) audio->PlayEffectAt(clip, at);
}

// A collision may list no contacts; the fallback object's position then stands in, so index 0 is
// never read from an empty list.
Vec3 FirstContactPoint(const Collision& c, const Transform& fallback) {
    return c.contacts.empty() ? fallback.position() : c.contacts[0].point;
}
}  // namespace

// ---- Bomb -----------------------------------------------------------------------------------

void Bomb::Describe(Fields& f) {
    f("_explosion", _explosion);
    f("_bombType", _bombType);
    f("_destroyClip", _destroyClip);
}

void Bomb::Destroy() {
    PlayEffectClip(_destroyClip, transform().position());
    arena::SpawnEffect(_explosion, transform().position(), kExplosionSeconds);
    // The pf:: prefix is needed: inside this class a plain Destroy names the member, which takes
    // no argument.
    pf::Destroy(&gameObject());
}

// ---- ArenaWall ------------------------------------------------------------------------------

void ArenaWall::Describe(Fields& f) { f("_collisionParticle", _collisionParticle); }

void ArenaWall::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other) return;
    auto* walker = other->GetComponent<Walker>();
    if (!walker) return;
    // The hero and the enemies both have a Walker, so Hero is looked up separately to choose the
    // force and the spark time.
    const bool hero = other->GetComponent<Hero>() != nullptr;
    // The force is negative and multiplies the last velocity, so it points backwards: a hero last
    // moving at (0, 0, 2) gets (0, 0, -90).
    walker->StartWallHit(hero ? arena::kWallForceHero : arena::kWallForceEnemy);
    arena::SpawnEffect(_collisionParticle, FirstContactPoint(collision, other->transform()),
                       hero ? kHeroWallSparkSeconds : kEnemyWallSparkSeconds);
}

// ---- Breakable props ------------------------------------------------------------------------

void DestroyableObject::Describe(Fields& f) { f("CollisionParticle", CollisionParticle); }

void Barrel::Describe(Fields& f) {
    // The base call lists CollisionParticle, which this class would otherwise leave undescribed.
    DestroyableObject::Describe(f);
    f("_offset", _offset);
}

void Barrel::Destruct() {
    // The offset is added as it is, so turning the barrel does not turn the point where it bursts.
    arena::SpawnEffect(CollisionParticle, transform().position() + _offset, kExplosionSeconds);
    pf::Destroy(&gameObject());
}

void DestructibleObject::Describe(Fields& f) {
    DestroyableObject::Describe(f);
    f("_brokenVersionPrefab", _brokenVersionPrefab);
}

void DestructibleObject::Destruct() {
    Vec3 at = transform().position();
    // The broken version gets the identity rotation, not the prop's own. Without a prefab the prop
    // still bursts and goes.
    if (_brokenVersionPrefab) Instantiate(*_brokenVersionPrefab, at, Quat(1, 0, 0, 0));
    arena::SpawnEffect(CollisionParticle, at, kExplosionSeconds);
    pf::Destroy(&gameObject(), kBrokenPropDelay);
}

// ---- DestructedObject -----------------------------------------------------------------------

void DestructedObject::Describe(Fields& f) {
    f("_collisionParticle", _collisionParticle);
    f("_destroyClip", _destroyClip);
}

void DestructedObject::Start() { StartRoutine(EnableDestruction()); }

Routine DestructedObject::EnableDestruction() {
    co_await Seconds(kPieceGraceSeconds);
    _isDestructible = true;
}

void DestructedObject::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (!other) return;
    // A touch during the grace time does nothing and is not remembered for later.
    if (other->GetComponent<Hero>() && _isDestructible) Vanish();
    if (other->GetComponent<Enemy>() && _isDestructible) Vanish();
}

// This bypasses Vanish: a piece out of view goes without sound or effect, even during its grace
// time.
void DestructedObject::OnBecameInvisible() { pf::Destroy(&gameObject()); }

void DestructedObject::Vanish() {
    // NOTE: one piece vanishes once, even when the hero and an enemy touch it in the same step.
    if (_vanished) return;
    _vanished = true;
    PlayEffectClip(_destroyClip, transform().position());
    arena::SpawnEffect(_collisionParticle, transform().position(), kExplosionSeconds);
    pf::Destroy(&gameObject());
}

}  // namespace pf
