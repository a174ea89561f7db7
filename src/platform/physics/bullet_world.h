// The Bullet physics backend's shared state: the world's tables (one entry per body and per
// collider), the pair records of contact finding, and the small helpers the backend files share.
// Each concept has its own file beside this one: bullet_world.cpp (world, step, write-back, rays),
// bullet_sync.cpp (bodies, colliders and shapes mirrored into Bullet), bullet_contacts.cpp (finding
// contacts and delivering them), components.cpp (the components' calls into the world).
// Not for game code: only platform/physics/ includes this.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/physics.h"
#include "platform/pool.h"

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

// What a Bullet object stands for (its user index 2); user index 1 is the table slot.
enum ObjKind { kKindBody = 1, kKindCollider = 2 };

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

enum class ShapeKind : uint8_t { None, Box, Capsule };

// What a collider's Bullet shape is built from. Two keys with the same kind and size differ at
// most in scale, and such a shape is resized in place.
struct ShapeKey {
    ShapeKind kind = ShapeKind::None;
    Vec3 size{0};   // box size / (radius, height, 0)
    Vec3 scale{1};  // the object's lossy scale, made positive
    bool operator==(const ShapeKey&) const = default;
    bool SameBase(const ShapeKey& o) const { return kind == o.kind && size == o.size; }
};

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

struct PhysicsWorld::Impl {
    using ShapeKey = bullet::ShapeKey;
    using ShapeKind = bullet::ShapeKind;

    struct ColliderEntry {
        Ref<Collider> ref;
        Transform* xf = nullptr;  // the collider's transform, for as long as the entry is live
        bool live = false;
        uint64_t id = 0;
        std::unique_ptr<btCollisionShape> shape;
        ShapeKey key;
        bool builtTrigger = false;
        int body = -1;        // owning body entry, -1 when standalone
        int childIndex = -1;  // place in the body's compound (solid children)
        btTransform local = btTransform::getIdentity();  // relative to the body
        // Own Bullet object: standalone colliders (static or code-moved) and all triggers.
        std::unique_ptr<btCollisionObject> object;
        bool inWorld = false;
        bool kinematic = false;  // standalone collider moved by code
        bool placed = false;
        // Caches of the sync: the transform's world stamp when last mirrored (another stamp: the
        // pose is mirrored again), and the owner body found while ownersVersion and
        // Transform::parentChanges() stay as they were then (a body joining or leaving, or a new
        // parent, looks the owner up again). Only the sync writes them.
        uint64_t stamp = 0;
        uint64_t ownersSeen = 0;
        uint64_t parentsSeen = 0;
        Vec3 lastPos{0};
        Quat lastRot{1, 0, 0, 0};
    };
    struct BodyEntry {
        Ref<Rigidbody> ref;
        Transform* xf = nullptr;  // the body's transform, for as long as the entry is live
        bool live = false;
        uint64_t id = 0;
        std::unique_ptr<btRigidBody> rb;
        std::unique_ptr<btCompoundShape> compound;  // the shape of a body with 0 or 2+ solid colliders
        // A body with one solid collider has that collider's shape itself (no compound): the
        // Bullet body then sits at the collider's pose, offset from the object by the collider's
        // local pose. Identity for compounds.
        bool plain = false;
        btTransform offset = btTransform::getIdentity();
        btTransform offsetInv = btTransform::getIdentity();
        std::vector<int> children;  // collider entries, in compound order
        std::vector<int> triggers;  // trigger colliders riding on this body
        bool dirty = true;          // its compound is rebuilt at the next sync: set it after changing children
        bool inWorld = false;
        bool kinematic = false;
        uint64_t stamp = 0;  // the transform's world stamp when last mirrored
        int depth = 0;
        Vec3 preVel{0};
    };
    struct PairState {
        Ref<Collider> a, b;  // a has the lower id
        bool trigger = false;
        bool entered = false;  // its enter call has started
        int missing = 0;       // steps in a row without a point (solid pairs)
        uint64_t seenStep = 0;
    };
    using Key = std::pair<uint64_t, uint64_t>;
    using ActivePair = std::pair<Key, PairState>;
    struct Found {
        Key key;
        int ca = -1, cb = -1;  // collider entries (ca has the lower id)
        bool trigger = false;
        bool touching = false;
        std::vector<ContactPoint> pointsForA;  // as seen by a's side (points on b)
        std::vector<ContactPoint> pointsForB;
        Vec3 velA{0}, velB{0};
    };
    struct Exit {
        Ref<Collider> a, b;
    };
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

    // Bullet's own pools of contact records and pair algorithms start small (its default of 4096
    // each is written through at start-up); records beyond them come from the memory pool.
    static btDefaultCollisionConstructionInfo ConfigInfo() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 256;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
        return info;
    }
    btDefaultCollisionConfiguration config{ConfigInfo()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    bullet::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<ColliderEntry> colliders;
    std::vector<int> freeColliders;
    std::vector<BodyEntry> bodies;
    std::vector<int> freeBodies;
    // Entries made ready at a scene load, with room in their collider lists, for bodies added
    // beyond the table's end during play.
    std::vector<BodyEntry> spareBodies;
    // Its nodes live in recycled storage, so a body added mid-fight costs no heap allocation.
    std::unordered_map<const GameObject*, int, std::hash<const GameObject*>, std::equal_to<const GameObject*>,
                       PoolAllocator<std::pair<const GameObject* const, int>>>
        bodyOfObject;
    // Bumped whenever a body joins or leaves: a collider whose transforms did not change keeps
    // its owner until then. Code that adds or drops a body entry must bump it.
    uint64_t ownersVersion = 1;
    // Touching pairs, sorted by key (a flat map: no allocation once it has grown).
    std::vector<ActivePair> active;
    std::vector<Exit> pendingExits;
    std::vector<std::unique_ptr<btCollisionShape>> oldShapes;  // freed once no compound holds them
    bool delivering = false;
    uint64_t steps = 0;
    float lastDt = Engine::kFixedStep;

    // Scratch lists of every step, kept so that a steady step allocates nothing.
    static constexpr size_t kFreshPairsKept = 32, kPointsKept = 8;
    // What a scene load keeps ready besides: room in the short lists of a step, spare body
    // entries, and room for this many colliders in each spare entry's lists.
    static constexpr size_t kListsKept = 128, kSpareBodies = 64, kCollidersPerBody = 8;
    std::vector<Found> fresh;  // pairs first found this step: the first freshCount are in use
    size_t freshCount = 0;
    std::vector<Found*> begins;
    std::vector<int> writeOrder;  // live bodies, parents before children
    // The write-back order is sorted again at the next step when a body joined or left or moved to
    // another depth: SetDepth sets it; code that writes a body's depth directly must set it too.
    bool writeOrderStale = true;
    std::vector<int> detachScratch;
    std::vector<std::pair<const btCollisionObject*, int>> triggerHits;
    // The receivers' components, one list per nesting level of handlers (a deque: a deeper level
    // never moves the lists of the levels above it).
    std::deque<std::vector<Ref<Component>>> receiverScratch;
    size_t receiverDepth = 0;
    Collision collisionScratch;
    bool collisionScratchInUse = false;

    Impl();
    ~Impl();

    // ---- tables (bullet_world.cpp) ----
    // Room in the tables and lists for `extra` more bodies and colliders, and Bullet's memory
    // topped up: what a fight adds then costs no heap allocation.
    void KeepRoom(size_t extra);
    int NewCollider();
    int NewBody();
    BodyEntry* BodyOf(const Rigidbody& r);

    // ---- step, write-back, rays (bullet_world.cpp) ----
    void Step(float dt);
    void WriteBack();
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitTriggers);

    // ---- bodies, colliders, shapes (bullet_sync.cpp) ----
    static ShapeKind KindOf(const Collider& c);
    static ShapeKey KeyOf(ShapeKind kind, Collider& c, const Vec3& scale);
    static Vec3 CenterOf(Collider& c);
    static std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& k, Collider& c);
    static void ResizeShape(btCollisionShape& shape, const ShapeKey& k, Collider& c);
    static btTransform ShapePose(Collider& c);
    static btTransform ObjectPose(const Transform& t);
    void AddCollider(Collider& c);
    void Detach(int i);
    void RemoveCollider(Collider& c);
    void RemoveColliderEntry(int i);
    void InsertOwnObject(int i, Collider& c);
    int OwnerOf(Collider& c);
    void AddBody(Rigidbody& r);
    void RemoveBody(Rigidbody& r);
    void RemoveBodyEntry(int i);
    void RebuildBody(int i);
    // The pose of a body's scene object, from its Bullet body, and back.
    static btTransform ObjectPoseOf(const BodyEntry& b) { return b.rb->getWorldTransform() * b.offsetInv; }
    static void SetBulletPose(BodyEntry& b, const btTransform& objectPose, bool interpolation);
    static void SetOffset(BodyEntry& b, const btTransform& offset);
    // A body's depth in the scene tree, which orders the write-back.
    void SetDepth(BodyEntry& b, int depth) {
        if (b.depth == depth) return;
        b.depth = depth;
        writeOrderStale = true;
    }
    bool SameShapes(const BodyEntry& b) const;
    void ApplySettings(int i, bool reinsert);
    void ApplyMass(BodyEntry& b, Rigidbody& r);
    void ApplyGravity(int i);
    void Sync();
    void DropVanished();
    void SyncBody(BodyEntry& b);
    void SyncCollider(int i);
    void PlaceCollider(int i, Collider& c, int owner, bool rebuildShape, const ShapeKey& key);
    void FollowTransform(int i, Collider& c);
    void PlaceRider(int i);

    // ---- contacts (bullet_contacts.cpp) ----
    int ColliderAt(const btCollisionObject* o, int childIndex) const;
    bool Moving(int c) const { return colliders[c].body >= 0 || colliders[c].kinematic; }
    // Whether any pair of trigger t with a collider of Bullet object o could count (the same
    // test FindTriggerPairs makes of each hit, made before measuring).
    bool TriggerMayPair(int t, const btCollisionObject* o) const;
    // Whether a trigger call about collider c would reach a component with a trigger hook (on
    // its own object or its body's object); for a Bullet object, about any of its colliders.
    // A trigger pair heard on neither side is not measured at all.
    bool TriggerHeard(int c) const;
    bool TriggerHeard(const btCollisionObject* o) const;
    bool Dynamic(int c) const { return colliders[c].body >= 0 && !bodies[colliders[c].body].kinematic; }
    Vec3 VelocityOf(int c, bool pre) const;
    // The scene object whose components hear about a solid contact of this collider.
    static GameObject* Reporter(Collider& c);
    ActivePair* FindActive(const Key& key);
    Found* Mark(int c0, int c1, bool trigger);
    Found& NewFound();
    void FindAndDeliver();
    void FindSolidPairs();
    void AddManifoldPoints(const btPersistentManifold& man, int c0, Found& f);
    void FindTriggerPairs();
    void EndStalePairs();
    void BeginFreshPairs();
    void EndPairsOf(uint64_t colliderId);
    void DeliverCollision(const Ref<Collider>& a, const Ref<Collider>& b, const Found& f);
    void DeliverTrigger(const Ref<Collider>& a, const Ref<Collider>& b, bool enter);
    template <class Fn>
    bool CallAll(GameObject* go, const Ref<Collider>& a, const Ref<Collider>& b, Fn&& fn);
    void DrainExits();
    void FlushExits();
    size_t ActiveCount() const { return active.size(); }

    // ---- checks (bullet_world.cpp) ----
    std::string Validate() const;
    std::string ValidateCollider(int i) const;
    std::string ValidateBody(int i) const;
};

}  // namespace pf
