// Physics components: their registration for scene files, collider bounds, the Physics queries
// (which forward to the world), and the components' calls into the Bullet world (joining and
// leaving it, settings, velocities, forces, code moves). Not here: the world's own work.
#include <string>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/physics/bullet_world.h"

namespace pf {

// Each setting is kept in the component's own field and passed to the Bullet body only while there
// is one, so a Rigidbody can be configured before it joins the world. Readers such as velocity()
// and position() ask the live body first and fall back to the field or the transform. Sim() and
// Reapply() are the gates for this: both give up when the body has no entry index or no world is
// found.
PF_REGISTER_COMPONENT(BoxCollider);
PF_REGISTER_COMPONENT(CapsuleCollider);
PF_REGISTER_COMPONENT(Rigidbody);

Transform* Collision::transform() const { return gameObject ? &gameObject->transform() : nullptr; }

Bounds Collider::bounds() const {
    Vec3 c{0}, e{0};
    if (auto* b = dynamic_cast<const BoxCollider*>(this)) {
        c = b->center;
        // Half extents must not be negative, so a mirrored size counts as its absolute value.
        e = glm::abs(b->size) * 0.5f;
    } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(this)) {
        c = cap->center;
        float r = std::abs(cap->radius);
        // The height includes the round ends, so half of it never counts as less than the radius:
        // radius 0.5 and height 2 give (0.5, 1, 0.5), while height 0.6 gives 0.5 on all axes.
        e = Vec3(r, std::max(std::abs(cap->height) * 0.5f, r), r);
    }
    return Bounds::FromCenterExtents(c, e).Transformed(transform().localToWorld());
}

namespace Physics {
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitTriggers) {
    return PhysicsWorld::Get().Raycast(ray, hit, maxDistance, hitTriggers);
}
Vec3 gravity() { return PhysicsWorld::Get().gravity(); }
void SetGravity(const Vec3& g) { PhysicsWorld::Get().SetGravity(g); }
}  // namespace Physics

// ---- the components' calls into the world -----------------------------------------------------

using bullet::B;
using bullet::Q;
using bullet::V;

// Null when no engine is running, so components torn down late skip the world; callers must test
// the result.
static PhysicsWorld* ExistingWorld() {
    return Engine::Running() ? Engine::Get().FindModule<PhysicsWorld>() : nullptr;
}

void Collider::OnEnable() { PhysicsWorld::Get().impl().AddCollider(*this); }
void Collider::OnDisable() {
    if (auto* w = ExistingWorld()) w->impl().RemoveCollider(*this);
}
void Collider::OnDestroy() {
    if (auto* w = ExistingWorld()) w->impl().RemoveCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // For a placed collider the world's answer is final, even a null body. Otherwise the search
    // climbs from the collider's own object and takes the nearest Rigidbody that has an entry in
    // the world.
    if (auto* w = ExistingWorld(); w && physicsIndex_ >= 0)
        if (Rigidbody* body = nullptr; w->impl().PlacedOwner(*this, body)) return body;
    for (const Transform* t = &transform(); t; t = t->parent())
        for (auto& c : t->gameObject().components())
            if (auto* r = CastTo<Rigidbody>(c.get()); r && bullet::EntryTables::IndexOf(*r) >= 0) return r;
    return nullptr;
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().impl().AddBody(*this); }
void Rigidbody::OnDisable() {
    if (auto* w = ExistingWorld()) w->impl().RemoveBody(*this);
}
void Rigidbody::OnDestroy() {
    if (auto* w = ExistingWorld()) w->impl().RemoveBody(*this);
}

namespace {
// The body's Bullet side, while it is in the world.
bullet::BodySim* Sim(const Rigidbody& r) {
    if (bullet::EntryTables::IndexOf(r) < 0) return nullptr;
    auto* w = ExistingWorld();
    return w ? w->impl().SimOf(r) : nullptr;
}
void Reapply(Rigidbody& r, bool reinsert) {
    if (bullet::EntryTables::IndexOf(r) < 0) return;
    if (auto* w = ExistingWorld()) w->impl().Reapply(r, reinsert);
}
}  // namespace

void Rigidbody::SetMass(float m) {
    // Written as a negated test so that NaN is refused too; the old mass then stays.
    if (!(m > 0)) {
        Log::Error("Rigidbody on '" + gameObject().Name() + "': mass must be above 0 (got " + std::to_string(m) + ")");
        return;
    }
    mass_ = m;
    Reapply(*this, false);
}
void Rigidbody::SetUseGravity(bool g) {
    useGravity_ = g;
    Reapply(*this, false);
}
void Rigidbody::SetKinematic(bool k) {
    isKinematic_ = k;
    Reapply(*this, false);
}
void Rigidbody::SetFreezeRotation(bool f) {
    freezeRotation_ = f;
    Reapply(*this, false);
}
void Rigidbody::SetDrag(float d) {
    drag_ = std::max(d, 0.0f);
    Reapply(*this, false);
}

Vec3 Rigidbody::velocity() const {
    auto* e = Sim(*this);
    return e ? e->velocity() : velocity_;
}
void Rigidbody::SetVelocity(const Vec3& v) {
    // Stored before the kinematic test, so the field takes the value even when the Bullet body is
    // left alone.
    velocity_ = v;
    if (auto* e = Sim(*this)) {
        if (e->kinematic()) return;
        e->body().setLinearVelocity(B(v));
        // Setting a velocity does not wake a sleeping Bullet body; a zero velocity leaves it
        // asleep.
        if (!IsZero(v)) e->body().activate(true);
    }
}
Vec3 Rigidbody::angularVelocity() const {
    auto* e = Sim(*this);
    return e ? V(e->body().getAngularVelocity()) : angularVelocity_;
}
void Rigidbody::SetAngularVelocity(const Vec3& w) {
    // A spin asked for while rotation is frozen is dropped, not remembered for a later unfreeze.
    angularVelocity_ = freezeRotation_ ? Vec3(0) : w;
    if (auto* e = Sim(*this)) {
        if (e->kinematic()) return;
        e->body().setAngularVelocity(B(angularVelocity_));
        if (!IsZero(w)) e->body().activate(true);
    }
}
// Without a live body, or on a kinematic one, the call is dropped and not queued.
void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    auto* e = Sim(*this);
    if (!e || e->kinematic()) return;
    btRigidBody& rb = e->body();
    switch (mode) {
        case ForceMode::Force: rb.applyCentralForce(B(f)); break;
        // Multiplying by the mass cancels Bullet's division: 3 on a mass of 2 becomes a force of
        // 6, which accelerates by 3.
        case ForceMode::Acceleration: rb.applyCentralForce(B(f * mass_)); break;
        // Changes the velocity at once instead of waiting for the step: an impulse of 6 on a mass
        // of 2 adds 3.
        case ForceMode::Impulse: rb.setLinearVelocity(rb.getLinearVelocity() + B(f / mass_)); break;
        case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + B(f)); break;
    }
    rb.activate(true);
}
Vec3 Rigidbody::position() const {
    auto* e = Sim(*this);
    return e ? V(e->ObjectPose().getOrigin()) : transform().position();
}
Quat Rigidbody::rotation() const {
    auto* e = Sim(*this);
    return e ? Q(e->ObjectPose().getRotation()) : transform().rotation();
}
bool Rigidbody::IsSleeping() const {
    auto* e = Sim(*this);
    return e && e->body().getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::WakeUp() {
    if (auto* e = Sim(*this)) e->body().activate(true);
}

}  // namespace pf
