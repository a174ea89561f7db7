// 3D physics: bodies, box and capsule colliders, contacts, triggers and rays (Bullet underneath;
// nothing of Bullet shows here).
//
//  - A Rigidbody makes its scene object move under physics. Colliders on the same object and on
//    descendants that have no body of their own form one compound shape of that body; their
//    contacts are reported to the body's scene object. A body with one collider turns about that
//    collider's centre (a loose piece tumbles about its own middle); one with several turns about
//    its object's origin.
//  - A collider with no body above it is static (floors, walls, props). If code moves its transform
//    it follows the transform as a kinematic collider from then on.
//  - After each fixed step the world reports contacts that began in that step:
//    OnCollisionEnter(const Collision&) once per pair of touching solid colliders (at least one of
//    them on a non-kinematic body), sent to the body's object (or the collider's own object when it
//    has no body) on both sides; OnTriggerEnter / OnTriggerExit(Collider&) when a trigger and another
//    collider begin / stop overlapping (at least one side not static), sent on both sides to the
//    collider's own object and to its body's object. Every component of a receiving object that has
//    the hook gets the call; pairs go in a fixed order (by collider ids). A trigger pair that no
//    receiving object on either side has a trigger hook for is not looked for at all, so a hook
//    added to an object already overlapping a trigger hears an enter at the next step.
//    A solid pair begins in the first step whose contact points, measured at the poses after the
//    step, touch; it ends once Bullet has kept no point for it for a few steps.
//    A collider that is disabled, destroyed or deactivated while touching ends its contacts at
//    once; triggers get their exit.
//  - Code that sets a transform moves the body at the next step; each step writes the bodies'
//    poses back to their transforms.
//  - A body that has barely moved for half a second sleeps (IsSleeping) until something moving
//    touches it, code moves it or gives it a velocity or force, or WakeUp.
//  - Changes to colliders and bodies (added, removed, enabled, resized, trigger flag) take effect
//    by the next step or ray cast.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/math.h"
#include "engine/scene.h"

namespace pf {

// A half-line in world space; direction should be normalised.
struct Ray {
    Vec3 origin{0}, direction{0, 0, 1};
};

}  // namespace pf

// Bounds (a world box) lives with the cameras.
#include "engine/camera.h"

namespace pf {

struct Bounds;
class Rigidbody;
class Collider;
class PhysicsWorld;
namespace bullet {
class EntryTables;
void ReportBadShape(Collider& c, const char* what);
}  // namespace bullet

// One point of a contact, as seen by the object receiving the call: the point lies on the other
// object's surface and the normal is the other object's surface normal there (pointing towards the
// receiver).
struct ContactPoint {
    Vec3 point{0};
    Vec3 normal{0, 1, 0};
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What OnCollisionEnter receives: the other side of the contact.
struct Collision {
    GameObject* gameObject = nullptr;  // the other scene object (its body's object for compounds)
    Collider* collider = nullptr;      // the other collider that was hit
    Rigidbody* rigidbody = nullptr;    // the other body, or null for static colliders
    std::vector<ContactPoint> contacts;  // contacts[0] is the first point
    Vec3 relativeVelocity{0};          // other's velocity minus this one's, just before the step
    Transform* transform() const;
};

// Base of all collision volumes. Enabled state is the component's (SetEnabled).
class Collider : public Component {
public:
    static constexpr const char* kTypeName = "Collider";
    const char* TypeName() const override { return kTypeName; }

    bool isTrigger() const { return isTrigger_; }
    void SetTrigger(bool t) { isTrigger_ = t; }
    // The body this collider belongs to (on its object or the nearest above), or null.
    Rigidbody* attachedRigidbody() const;
    // The world box around the collider as it is now.
    Bounds bounds() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    bool isTrigger_ = false;

private:
    friend class bullet::EntryTables;
    friend void bullet::ReportBadShape(Collider& c, const char* what);
    // The world's entry for this collider (-1 when not in the world; only the world's tables set
    // it), and whether its bad size or radius has been reported (once per collider).
    int physicsIndex_ = -1;
    bool reportedBadShape_ = false;
};

class BoxCollider : public Collider {
    PF_TYPE(BoxCollider)
public:
    void Describe(Fields& f) override {
        f("center", center);
        f("size", size);
        f("isTrigger", isTrigger_);
    }
    Vec3 center{0};  // in the object's local space
    Vec3 size{1};    // full edge lengths, scaled by the object's scale
};

// A capsule along the object's local y axis: height is the full length including the end caps.
class CapsuleCollider : public Collider {
    PF_TYPE(CapsuleCollider)
public:
    void Describe(Fields& f) override {
        f("center", center);
        f("radius", radius);
        f("height", height);
        f("isTrigger", isTrigger_);
    }
    Vec3 center{0};
    float radius = 0.5f;
    float height = 2.0f;
};

enum class ForceMode {
    Force,           // continuous force over the next step: dv = force * step / mass
    Acceleration,    // dv = accel * step
    Impulse,         // dv = impulse / mass
    VelocityChange,  // dv = value
};

class Rigidbody : public Component {
    PF_TYPE(Rigidbody)
public:
    void Describe(Fields& f) override {
        f("mass", mass_);
        f("useGravity", useGravity_);
        f("isKinematic", isKinematic_);
        f("freezeRotation", freezeRotation_);
        f("drag", drag_);
    }
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    float mass() const { return mass_; }
    void SetMass(float m);
    bool useGravity() const { return useGravity_; }
    void SetUseGravity(bool g);
    // Kinematic bodies are moved only by code (through their transforms) and push others.
    bool isKinematic() const { return isKinematic_; }
    void SetKinematic(bool k);
    // Keeps the body upright: physics never turns it (code still may).
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool f);
    // Linear drag: each step the velocity is divided by (1 + drag * step).
    float drag() const { return drag_; }
    void SetDrag(float d);

    Vec3 velocity() const;
    void SetVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(const Vec3& w);
    // Applied by the next fixed step; forces added before a step sum up.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    // The body's pose in the physics world (the transform's after each step).
    Vec3 position() const;
    Quat rotation() const;
    bool IsSleeping() const;
    void WakeUp();

private:
    friend class bullet::EntryTables;
    // The world's entry for this body (-1 when not in the world; only the world's tables set it).
    int physicsIndex_ = -1;
    // Values kept while the body is not in the world.
    Vec3 velocity_{0}, angularVelocity_{0};
    float mass_ = 1.0f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool freezeRotation_ = false;
    float drag_ = 0.0f;
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0};
    float distance = 0;
    Vec3 normal{0, 1, 0};
    Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
    Transform* transform() const { return collider ? &collider->transform() : nullptr; }
};

namespace Physics {
// The nearest collider hit by the ray within maxDistance. Triggers are skipped unless asked for.
bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = 1000.0f, bool hitTriggers = false);
Vec3 gravity();
void SetGravity(const Vec3& g);
}  // namespace Physics

// The physics world of the engine (an engine module, created on first use by any collider or body).
class PhysicsWorld : public EngineModule {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    static PhysicsWorld& Get() { return Engine::Get().Module<PhysicsWorld>(); }

    int Order() const override { return 0; }
    // One fixed step: sync from transforms, simulate, write back, deliver contacts.
    void PhysicsStep(float dt) override;
    void OnObjectFreed(GameObject& go) override;
    void OnSceneUnloaded() override;
    // Keeps Bullet's memory ready for a fight: spare blocks of every size.
    void KeepRoom(size_t extra) override;
    // The first of the world's invariants that does not hold (entries and their back-indices,
    // bodies and their colliders, free lists, the sorted pairs, the step's scratch, Bullet's
    // pool counts), or "".
    std::string Validate() const override;

    // Applies pending changes (added/removed/moved colliders and bodies) without stepping.
    void Sync();
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitTriggers);
    Vec3 gravity() const;
    void SetGravity(const Vec3& g);

    // For tests and measurements.
    uint64_t stepCount() const;
    size_t activeContactCount() const;  // touching solid pairs + overlapping trigger pairs
    size_t bodyCount() const;
    // Whether a solid contact between the two objects (bodies, or colliders without one) that
    // began earlier is still going on.
    bool AreTouching(const GameObject& a, const GameObject& b) const;

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace pf
