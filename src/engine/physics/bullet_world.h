// The Bullet physics backend: the world behind PhysicsWorld (Impl) and the helpers its files
// share. Start reading here, then each file beside it, one concept each:
//   bullet_world.cpp      the world, its fixed step, the write-back of poses, rays
//   bullet_sync.cpp       bodies and colliders mirrored into Bullet before each step and ray
//   bullet_contacts.cpp   finding contacts after a step and delivering them
//   bullet_entries.h/cpp  one body's and one collider's state, split by who reads it
//   bullet_tables.h/cpp   the tables of entries, free lists, object map, write-back order
//   bullet_pairs.h/cpp    touching pairs, the pairs of one step, the delivery's scratch
//   bullet_shapes.cpp     colliders' Bullet shapes and poses
//   bullet_memory.cpp     Bullet's own memory pool
//   components.cpp        the components' calls into the world
// Not for game code: only engine/physics/ includes this.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics.h"
#include "engine/physics/bullet_entries.h"
#include "engine/physics/bullet_pairs.h"
#include "engine/physics/bullet_tables.h"

namespace pf {

namespace bullet {

constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kQueryGroup = 64;  // rays and trigger tests
constexpr int kSolidGroups = kDynamicGroup | kStaticGroup | kKinematicGroup;
constexpr int kAll = btBroadphaseProxy::AllFilter;
// What solid objects that are not dynamic bodies (static and code-moved ones) may touch.
constexpr int kNonDynamicMask = kAll ^ kStaticGroup ^ kKinematicGroup;

// A solid pair starts when its points come this close (re-measured after the step); it lasts
// while Bullet keeps any point for it.
constexpr float kTouchSlop = 0.005f;
// Bullet now and then drops a resting pair's manifold for a step and rebuilds it; a solid pair
// ends only after this many steps in a row without points.
constexpr int kSolidGraceSteps = 3;
// Resting bodies (debris on the floor) stop being simulated after this long at rest.
constexpr float kSleepAfterSeconds = 0.5f;

inline btVector3 B(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion B(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vec3 V(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline Quat Q(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// How many transforms lie on the way from t to its root, t included.
inline int ChainDepth(const Transform* t) {
    int d = 0;
    for (; t; t = t->parent()) ++d;
    return d;
}

// Linear drag as a per-step division by (1 + drag * dt), expressed as Bullet's damping.
inline float DampingFor(float drag, float dt) {
    if (drag <= 0) return 0;
    float d = 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
    return std::clamp(d, 0.0f, 1.0f);
}

// Bullet's world, without the work of continuous collision detection, which no body here asks
// for (no body gets a swept-motion threshold): the step skips the predicted motion it would
// compute for each body only to find that no swept test is wanted, and the motion states no body
// has. Everything else steps exactly as Bullet's own world.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void createPredictiveContacts(btScalar timeStep) override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody* body = m_nonStaticRigidBodies[i];
            if (body->getCcdSquareMotionThreshold() != 0 || m_predictiveManifolds.size() > 0) {
                btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
                return;
            }
            body->setHitFraction(1.f);
        }
    }

public:
    void synchronizeMotionStates() override {
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
            if (m_nonStaticRigidBodies[i]->getMotionState()) {
                btDiscreteDynamicsWorld::synchronizeMotionStates();
                return;
            }
    }
};

// Shapes and poses (bullet_shapes.cpp).
ShapeKind KindOf(const Collider& c);
ShapeKey KeyOf(ShapeKind kind, Collider& c, const Vec3& scale);
std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& k, Collider& c);
// Makes `shape` the very shape MakeShape would build for k (same kind and size, new scale).
void ResizeShape(btCollisionShape& shape, const ShapeKey& k, Collider& c);
// The world pose of a collider's shape (its object's pose with the centre offset applied).
btTransform ShapePose(Collider& c);
btTransform ObjectPose(const Transform& t);
// The scene object whose components hear about a solid contact of this collider.
GameObject* Reporter(Collider& c);

// Tops Bullet's memory pool up with spare blocks of every size (bullet_memory.cpp): called at
// scene loads, so that a fight takes all its Bullet memory from blocks kept ready.
void KeepBulletMemoryReady();
// What the pool holds of the blocks that serve a request of `bytes`: free ones kept for reuse,
// ones Bullet holds, and the most it ever held at once. All zero where Bullet uses the plain
// heap (sanitizer builds).
struct PoolCounts {
    size_t free = 0, inUse = 0, peak = 0;
};
PoolCounts BulletPoolCounts(size_t bytes);

}  // namespace bullet

// The world behind PhysicsWorld: Bullet's world, the tables of bodies and colliders, and the
// contact finder's pairs. The components and PhysicsWorld call the public part; the rest is the
// step's own work, one file per concept (see the top of this file).
class PhysicsWorld::Impl {
public:
    Impl();
    ~Impl();

    // ---- what the components and PhysicsWorld call ----
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& r);
    void RemoveBody(Rigidbody& r);
    // A body's Bullet side, for the component's velocities, forces and pose (null when the body
    // is not in the world).
    bullet::BodySim* SimOf(const Rigidbody& r);
    // Its settings changed: applied now (re-inserting it into Bullet's world when asked).
    void Reapply(const Rigidbody& r, bool reinsert);
    // Whether the sync has placed the collider; then `body` is its body, or null.
    bool PlacedOwner(const Collider& c, Rigidbody*& body) const;
    // Entries of a scene object left behind by its components, dropped.
    void DropObject(GameObject& go);
    void DropPendingExits() { pairs_.DropExits(); }

    void Step(float dt);
    void Sync();
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitTriggers);
    Vec3 gravity() const { return bullet::V(world_.getGravity()); }
    void SetGravity(const Vec3& g);
    // Room in the tables and lists for `extra` more bodies and colliders, and Bullet's memory
    // topped up: what a fight adds then costs no heap allocation.
    void KeepRoom(size_t extra);

    uint64_t stepCount() const { return steps_; }
    size_t activeCount() const { return pairs_.size(); }
    size_t bodyCount() const { return tables_.bodyCount(); }
    bool AreTouching(const GameObject& a, const GameObject& b) const;
    std::string Validate() const;

private:
    using ShapeKey = bullet::ShapeKey;
    using ShapeKind = bullet::ShapeKind;
    using BodyEntry = bullet::BodyEntry;
    using ColliderEntry = bullet::ColliderEntry;
    using FoundPair = bullet::FoundPair;
    using ColliderRef = const Ref<Collider>&;

    struct TriggerCallback : btCollisionWorld::ContactResultCallback {
        const Impl* world = nullptr;
        const btCollisionObject* self = nullptr;
        int selfIndex = -1;  // the trigger's collider entry
        bool selfHeard = true;  // whether the trigger's own side has a trigger hook
        std::vector<std::pair<const btCollisionObject*, int>>* hits = nullptr;
        // Objects that could never make a pair with this trigger are not measured at all.
        bool needsCollision(btBroadphaseProxy* proxy) const override;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override;
    };

    // ---- step and write-back (bullet_world.cpp) ----
    void WriteBack();

    // ---- bodies, colliders, shapes (bullet_sync.cpp) ----
    void Detach(int i);
    void RemoveColliderEntry(int i);
    void RemoveBodyEntry(int i);
    void InsertOwnObject(int i, Collider& c);
    int OwnerOf(Collider& c) const;
    void RebuildBody(int i);
    void ApplySettings(int i, bool reinsert);
    void ApplyGravity(BodyEntry& b);
    void DropVanished();
    void SyncBody(int i);
    void SyncCollider(int i);
    void PlaceCollider(int i, Collider& c, int owner, bool rebuildShape, const ShapeKey& key);
    void FollowTransform(int i, Collider& c);
    void PlaceRider(int i);

    // ---- contacts (bullet_contacts.cpp) ----
    int ColliderAt(const btCollisionObject* o, int childIndex) const;
    bool Moving(int c) const {
        const ColliderEntry& e = tables_.collider(c);
        return e.body() >= 0 || e.sim().kinematic();
    }
    // Whether any pair of trigger t with a collider of Bullet object o could count (the same
    // test FindTriggerPairs makes of each hit, made before measuring).
    bool TriggerMayPair(int t, const btCollisionObject* o) const;
    // Whether a trigger call about collider c would reach a component with a trigger hook (on
    // its own object or its body's object); for a Bullet object, about any of its colliders.
    // A trigger pair heard on neither side is not measured at all.
    bool TriggerHeard(int c) const;
    bool TriggerHeard(const btCollisionObject* o) const;
    bool Dynamic(int c) const {
        int b = tables_.collider(c).body();
        return b >= 0 && !tables_.body(b).sim().kinematic();
    }
    Vec3 VelocityOf(int c, bool pre) const;
    FoundPair* Mark(int c0, int c1, bool trigger);
    void FindAndDeliver();
    void FindSolidPairs();
    void AddManifoldPoints(const btPersistentManifold& man, int c0, FoundPair& f);
    void FindTriggerPairs();
    void EndStalePairs();
    void BeginFreshPairs();
    void DeliverCollision(ColliderRef a, ColliderRef b, const FoundPair& f);
    void DeliverTrigger(ColliderRef a, ColliderRef b, bool enter);
    template <class Fn>
    bool CallAll(GameObject* go, ColliderRef a, ColliderRef b, Fn&& fn);
    void DrainExits();
    void FlushExits();

    // Bullet's own pools of contact records and pair algorithms start small (its default of 4096
    // each is written through at start-up); records beyond them come from the memory pool.
    static btDefaultCollisionConstructionInfo ConfigInfo() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }
    btDefaultCollisionConfiguration config_{ConfigInfo()};
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    bullet::DynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};

    bullet::EntryTables tables_;
    bullet::ActivePairs pairs_;
    bullet::FreshPairs fresh_;
    bullet::DeliveryScratch delivery_;
    std::vector<std::unique_ptr<btCollisionShape>> oldShapes_;  // freed once no compound holds them
    uint64_t steps_ = 0;
    float lastDt_ = Engine::kFixedStep;

    // What a scene load keeps ready besides: room in the short lists of a step.
    static constexpr size_t kListsKept = 128;
    std::vector<int> detachScratch_;
    std::vector<std::pair<const btCollisionObject*, int>> triggerHits_;
};

}  // namespace pf
