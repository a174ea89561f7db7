// One body's and one collider's state in the Bullet world, split by who reads it:
//  - BodySim / ColliderSim: what Bullet steps and the contact finder reads (the Bullet objects,
//    their shapes, where a body's shape sits on its object, whether they are in Bullet's world,
//    a body's velocity before the step). The sync writes it; the step writes the poses in it.
//  - BodyEntry / ColliderEntry: the entry's identity (its component and transform, live or free)
//    and its links (a body's colliders, a collider's body and place in the compound), which the
//    world's tables and the sync keep. A collider's SyncMarks are what the sync saw last.
// The settings themselves (mass, drag, size, trigger flag) stay on the components: the sync
// reads them from there. Not for game code: only engine/physics/ includes this.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/physics.h"

namespace pf::bullet {

// What a Bullet object stands for (its user index 2); user index 1 is the table slot.
enum ObjKind { kKindBody = 1, kKindCollider = 2 };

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

// What a body's Bullet side is given from its component (read by ApplySettings).
struct BodySettings {
    float mass = 1;
    float drag = 0;
    bool kinematic = false;
    bool freezeRotation = false;
    bool useGravity = true;
};

// A body as Bullet steps it: its btRigidBody, its shape (the one solid collider's own shape, set
// off from the object by that collider's local pose, or a compound of several), and whether it
// is in Bullet's world. Exists between Create and Destroy.
class BodySim {
public:
    // A new Bullet body for table slot `index` at the object's pose, with an empty compound.
    void Create(int index, const btTransform& objectPose);
    void Destroy(btDynamicsWorld& world);
    bool exists() const { return rb_ != nullptr; }

    btRigidBody& body() const { return *rb_; }
    Vec3 velocity() const;
    bool kinematic() const { return kinematic_; }
    bool inWorld() const { return inWorld_; }
    void Insert(btDynamicsWorld& world, int group, int mask);
    void Remove(btDynamicsWorld& world);

    // The pose of the body's scene object, from the Bullet body, and back.
    btTransform ObjectPose() const { return rb_->getWorldTransform() * offsetInv_; }
    void SetObjectPose(const btTransform& objectPose, bool interpolation);
    // Whether the body has one collider's shape itself (no compound).
    bool plain() const { return plain_; }
    // New shapes: shapeAt(k) gives the k-th solid collider's shape and pose on the body, for k
    // below n. The body leaves Bullet's world (its contacts start afresh) and must be inserted
    // again; the compound object is kept when it holds the same shapes.
    template <class ShapeAt>
    void Reshape(btDynamicsWorld& world, size_t n, ShapeAt&& shapeAt);
    // A solid collider moved on the body (an animated limb).
    void MoveChild(int childIndex, const btTransform& local);

    // Kinematic flag, mass, inertia, damping, rotation lock and gravity; `hasShapes` is false for
    // a body without solid colliders (it touches nothing). Re-inserts it when asked, when it
    // turns kinematic or dynamic, or when it is out of the world.
    void Apply(const BodySettings& s, float dt, bool hasShapes, bool reinsert, btDynamicsWorld& world);
    void ApplyGravity(bool useGravity, const btVector3& g);

    // The velocity before the step, for contacts' relative velocity.
    void KeepPreStepVelocity();
    Vec3 preStepVelocity() const { return preVel_; }

private:
    void SetOffset(const btTransform& offset);
    void ApplyMass(float mass, bool hasShapes);

    std::unique_ptr<btRigidBody> rb_;
    std::unique_ptr<btCompoundShape> compound_;
    bool plain_ = false;
    bool inWorld_ = false;
    bool kinematic_ = false;
    btTransform offset_ = btTransform::getIdentity();  // the shape's pose on the object (plain)
    btTransform offsetInv_ = btTransform::getIdentity();
    Vec3 preVel_{0};
};

// A body's entry in the world's table: its component and transform while live, its colliders,
// and what the write-back order needs (its depth in the scene tree). Opened and closed by the
// tables, which also own its depth.
class BodyEntry {
public:
    bool live() const { return live_; }
    Rigidbody* component() const { return ref_.get(); }
    Transform& transform() const { return *xf_; }
    int depth() const { return depth_; }
    // The transform's world stamp when last mirrored: TakeStamp says whether it moved since.
    bool TakeStamp() {
        uint64_t s = xf_->worldStamp();
        if (s == stamp_) return false;
        stamp_ = s;
        return true;
    }

    // Solid colliders in compound order, and triggers riding on the body (collider entries).
    const std::vector<int>& children() const { return children_; }
    const std::vector<int>& triggers() const { return triggers_; }
    void AddChild(int c) {
        children_.push_back(c);
        dirty_ = true;
    }
    void AddTrigger(int c) { triggers_.push_back(c); }
    void Drop(int c);
    // Children sorted by collider id, as the compound holds them.
    template <class IdOf>
    void SortChildren(IdOf&& idOf) {
        std::sort(children_.begin(), children_.end(), [&](int x, int y) { return idOf(x) < idOf(y); });
    }
    // Its shape is rebuilt at the next sync once its children changed.
    bool dirty() const { return dirty_; }
    void MarkBuilt() { dirty_ = false; }

    BodySim& sim() { return sim_; }
    const BodySim& sim() const { return sim_; }

private:
    friend class EntryTables;
    void Open(Rigidbody& r);
    void Close();

    Ref<Rigidbody> ref_;
    Transform* xf_ = nullptr;
    bool live_ = false;
    bool dirty_ = true;
    uint64_t stamp_ = 0;
    int depth_ = 0;
    std::vector<int> children_, triggers_;  // keep their room when the entry is reused
    BodySim sim_;
};

// A collider's Bullet side: its shape and, for a standalone collider (static or moved by code)
// and for every trigger, a Bullet object of its own.
class ColliderSim {
public:
    btCollisionShape* shape() const { return shape_.get(); }
    const ShapeKey& key() const { return key_; }
    // A new shape; the old one is handed back (a compound may still hold it until its rebuild).
    std::unique_ptr<btCollisionShape> SetShape(std::unique_ptr<btCollisionShape> shape, const ShapeKey& key);
    void SetKey(const ShapeKey& key) { key_ = key; }
    void FreeShape() { shape_.reset(); }
    // The trigger flag the Bullet side was built with.
    bool trigger() const { return trigger_; }
    void SetTrigger(bool t) { trigger_ = t; }
    // A standalone collider that code has moved: it pushes bodies as a kinematic object.
    bool kinematic() const { return kinematic_; }
    void SetKinematic(bool k) { kinematic_ = k; }

    btCollisionObject* object() const { return object_.get(); }
    bool inWorld() const { return inWorld_; }
    // Its own Bullet object, made anew for table slot `index` and put in the world at `pose`.
    void Insert(btDynamicsWorld& world, int index, const btTransform& pose);
    void Remove(btDynamicsWorld& world);
    void SetPose(btDynamicsWorld& world, const btTransform& pose, bool interpolation);
    // Velocity of a code-moved collider (zero for a static one).
    Vec3 velocity() const;

private:
    std::unique_ptr<btCollisionShape> shape_;
    ShapeKey key_;
    bool trigger_ = false;
    bool kinematic_ = false;
    bool inWorld_ = false;
    std::unique_ptr<btCollisionObject> object_;
};

// What the sync saw of a collider when it last mirrored it: its transform's world stamp (another
// stamp: the pose is mirrored again), its pose (a standalone one that moves turns kinematic), and
// the owner versions it looked its body up at (a body joining or leaving, or a new parent in the
// scene, looks the owner up again). Only the sync writes them.
class SyncMarks {
public:
    bool SameStamp(uint64_t s) const { return s == stamp_; }
    void SetStamp(uint64_t s) { stamp_ = s; }
    bool OwnerKnown(uint64_t owners, uint64_t parents) const { return owners == ownersSeen_ && parents == parentsSeen_; }
    void OwnerSeen(uint64_t owners, uint64_t parents) {
        ownersSeen_ = owners;
        parentsSeen_ = parents;
    }
    // Whether the pose differs from the one seen last; keeps the new one.
    bool Moved(const Vec3& p, const Quat& q) {
        if (p == lastPos_ && q == lastRot_) return false;
        lastPos_ = p;
        lastRot_ = q;
        return true;
    }
    void Placed(uint64_t s, const Vec3& p, const Quat& q) {
        stamp_ = s;
        lastPos_ = p;
        lastRot_ = q;
    }

private:
    uint64_t stamp_ = 0;
    uint64_t ownersSeen_ = 0;
    uint64_t parentsSeen_ = 0;
    Vec3 lastPos_{0};
    Quat lastRot_{1, 0, 0, 0};
};

// A collider's entry in the world's table: its component and transform while live, its body
// (-1 when standalone), its place in the body's compound and pose on the body.
class ColliderEntry {
public:
    bool live() const { return live_; }
    uint64_t id() const { return id_; }
    Collider* component() const { return ref_.get(); }
    Transform& transform() const { return *xf_; }
    // Whether the sync has given it a role (an owner, a shape, a place in the world).
    bool placed() const { return placed_; }
    void SetPlaced(bool p) { placed_ = p; }

    int body() const { return body_; }
    int childIndex() const { return childIndex_; }
    const btTransform& local() const { return local_; }
    void JoinBody(int body, const btTransform& local) {
        body_ = body;
        local_ = local;
    }
    void SetLocal(const btTransform& local) { local_ = local; }
    void SetChildIndex(int k) { childIndex_ = k; }
    void LeaveBody() {
        body_ = -1;
        childIndex_ = -1;
    }

    ColliderSim& sim() { return sim_; }
    const ColliderSim& sim() const { return sim_; }
    SyncMarks& marks() { return marks_; }

private:
    friend class EntryTables;
    void Open(Collider& c);
    void Close();

    Ref<Collider> ref_;
    Transform* xf_ = nullptr;
    bool live_ = false;
    bool placed_ = false;
    uint64_t id_ = 0;
    int body_ = -1;
    int childIndex_ = -1;
    btTransform local_ = btTransform::getIdentity();
    ColliderSim sim_;
    SyncMarks marks_;
};

template <class ShapeAt>
void BodySim::Reshape(btDynamicsWorld& world, size_t n, ShapeAt&& shapeAt) {
    bool plain = n == 1;
    if (plain) {
        SetOffset(shapeAt(0).second);
        // The compound keeps no pointer to a shape that may be freed while it is unused.
        if (compound_->getNumChildShapes() > 0) compound_ = std::make_unique<btCompoundShape>(false);
    } else {
        SetOffset(btTransform::getIdentity());
        bool same = compound_->getNumChildShapes() == static_cast<int>(n);
        for (size_t k = 0; k < n && same; ++k) same = compound_->getChildShape(static_cast<int>(k)) == shapeAt(k).first;
        if (same) {
            for (size_t k = 0; k < n; ++k) compound_->updateChildTransform(static_cast<int>(k), shapeAt(k).second, false);
            compound_->recalculateLocalAabb();
        } else {
            auto compound = std::make_unique<btCompoundShape>(false);
            for (size_t k = 0; k < n; ++k) compound->addChildShape(shapeAt(k).second, shapeAt(k).first);
            compound_ = std::move(compound);
        }
    }
    plain_ = plain;
    Remove(world);
    rb_->setCollisionShape(plain ? shapeAt(0).first : compound_.get());
}

}  // namespace pf::bullet
