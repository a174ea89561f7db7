// Physics world on Bullet: bodies and colliders mirrored into Bullet. A body is one btRigidBody
// with the shape of its one solid collider (placed at that collider's pose), or a compound of its
// solid colliders when it has several (or none); a collider with no body (static, or
// moved by code) and every trigger has a Bullet object of its own. Before each step and each ray,
// Sync applies what changed since: added and removed components, a new owner or trigger flag, a
// new size (a new shape) or a new scale (the same shape resized), and transforms moved by code.
// Not here: stepping, contacts, the components' own calls.
#include <string>

#include "platform/check.h"
#include "platform/log.h"
#include "platform/physics/bullet_world.h"

namespace pf {

using namespace bullet;
using Impl = PhysicsWorld::Impl;

// ---- shapes and poses -------------------------------------------------------------------------

Impl::ShapeKind Impl::KindOf(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
    return ShapeKind::None;
}

Impl::ShapeKey Impl::KeyOf(ShapeKind kind, Collider& c, const Vec3& scale) {
    ShapeKey k;
    k.kind = kind;
    k.scale = glm::abs(scale);
    if (kind == ShapeKind::Box) {
        k.size = static_cast<BoxCollider&>(c).size;
    } else if (kind == ShapeKind::Capsule) {
        auto& cap = static_cast<CapsuleCollider&>(c);
        k.size = Vec3(cap.radius, cap.height, 0);
    }
    return k;
}

Vec3 Impl::CenterOf(Collider& c) {
    switch (KindOf(c)) {
        case ShapeKind::Box: return static_cast<BoxCollider&>(c).center;
        case ShapeKind::Capsule: return static_cast<CapsuleCollider&>(c).center;
        case ShapeKind::None: break;
    }
    return Vec3(0);
}

namespace {

// A size or radius written as zero or negative is a data fault: reported once per collider and
// replaced by 0.001. A zero object scale is normal (things grow in from nothing and shrink away):
// it quietly gives a tiny shape, resized to full size as the scale grows.
constexpr float kFallbackSize = 0.001f;

void ReportBadShape(Collider& c, const char* what) {
    if (c.reportedBadShape_) return;
    c.reportedBadShape_ = true;
    Log::Error(std::string(c.TypeName()) + " on '" + c.gameObject().Name() + "' has " + what);
}

// Box half extents for a key; margin is the collision margin the box gets.
btVector3 BoxHalfExtents(const ShapeKey& k, Collider& c, float& margin) {
    Vec3 size = k.size;
    for (int axis = 0; axis < 3; ++axis) {
        if (!(size[axis] > 0)) {
            ReportBadShape(c, "a zero or negative size; using 0.001");
            size[axis] = kFallbackSize;
        }
    }
    Vec3 h = glm::max(size * k.scale * 0.5f, Vec3(kFallbackSize * 0.5f));
    float m = std::min({h.x, h.y, h.z});
    margin = m < 0.04f ? m * 0.5f : -1.0f;  // -1: Bullet's own margin
    return B(h);
}

// Capsule radius and length of the straight part for a key.
void CapsuleDims(const ShapeKey& k, Collider& c, float& r, float& cyl) {
    float radius = k.size.x, height = k.size.y;
    if (!(radius > 0)) {
        ReportBadShape(c, "a zero or negative radius; using 0.001");
        radius = kFallbackSize;
    }
    if (!(height >= 0)) {
        ReportBadShape(c, "a negative height; using 0");
        height = 0;
    }
    r = std::max(radius * std::max(k.scale.x, k.scale.z), kFallbackSize * 0.5f);
    cyl = std::max(height * k.scale.y - 2 * r, 0.0f);
}

}  // namespace

std::unique_ptr<btCollisionShape> Impl::MakeShape(const ShapeKey& k, Collider& c) {
    if (k.kind == ShapeKind::Box) {
        float margin = 0;
        auto s = std::make_unique<btBoxShape>(BoxHalfExtents(k, c, margin));
        if (margin >= 0) s->setMargin(margin);
        return s;
    }
    if (k.kind == ShapeKind::Capsule) {
        float r = 0, cyl = 0;
        CapsuleDims(k, c, r, cyl);
        return std::make_unique<btCapsuleShape>(r, cyl);
    }
    return std::make_unique<btSphereShape>(kFallbackSize);
}

// NOTE: sets the fields exactly as the shape's constructor does, so a resized shape is the very
// shape MakeShape would build for the key, while the Bullet objects (and their contacts) stay.
void Impl::ResizeShape(btCollisionShape& shape, const ShapeKey& k, Collider& c) {
    if (k.kind == ShapeKind::Box) {
        auto& box = static_cast<btBoxShape&>(shape);
        float margin = 0;
        btVector3 half = BoxHalfExtents(k, c, margin);
        box.btConvexInternalShape::setMargin(CONVEX_DISTANCE_MARGIN);
        box.setImplicitShapeDimensions(half - btVector3(CONVEX_DISTANCE_MARGIN, CONVEX_DISTANCE_MARGIN,
                                                        CONVEX_DISTANCE_MARGIN));
        box.setSafeMargin(half);
        if (margin >= 0) box.setMargin(margin);
    } else if (k.kind == ShapeKind::Capsule) {
        auto& cap = static_cast<btCapsuleShape&>(shape);
        float r = 0, cyl = 0;
        CapsuleDims(k, c, r, cyl);
        cap.btConvexInternalShape::setMargin(r);
        cap.setImplicitShapeDimensions(btVector3(r, 0.5f * cyl, r));
    }
}

// The world pose of a collider's shape (its object's pose with the centre offset applied).
btTransform Impl::ShapePose(Collider& c) {
    Transform& t = c.transform();
    btTransform tr;
    tr.setOrigin(B(t.TransformPoint(CenterOf(c))));
    tr.setRotation(B(t.rotation()));
    return tr;
}

btTransform Impl::ObjectPose(const Transform& t) {
    btTransform tr;
    tr.setOrigin(B(t.position()));
    tr.setRotation(B(t.rotation()));
    return tr;
}

void Impl::SetBulletPose(BodyEntry& b, const btTransform& objectPose, bool interpolation) {
    btTransform pose = b.plain ? objectPose * b.offset : objectPose;
    b.rb->setWorldTransform(pose);
    if (interpolation) b.rb->setInterpolationWorldTransform(pose);
}

// A plain body's shape moved within its object (a new owner, centre or scale): the Bullet body
// moves with the shape and the object stays where it is. Its pose of the step before moves
// alike, so a code-moved body keeps the velocity of its motion.
void Impl::SetOffset(BodyEntry& b, const btTransform& offset) {
    bool same = offset.getOrigin() == b.offset.getOrigin() && offset.getRotation() == b.offset.getRotation();
    if (same) return;
    btTransform clean(offset.getRotation().normalized(), offset.getOrigin());
    btTransform change = b.offsetInv * clean;
    b.rb->setWorldTransform(b.rb->getWorldTransform() * change);
    b.rb->setInterpolationWorldTransform(b.rb->getInterpolationWorldTransform() * change);
    b.offset = clean;
    b.offsetInv = clean.inverse();
}

// ---- colliders --------------------------------------------------------------------------------

void Impl::AddCollider(Collider& c) {
    if (c.physicsIndex_ >= 0) return;
    int i = NewCollider();
    ColliderEntry& e = colliders[i];
    e = ColliderEntry{};
    e.ref = Ref<Collider>(&c);
    e.xf = &c.transform();
    e.live = true;
    e.id = c.Id();
    c.physicsIndex_ = i;
}

// Takes the collider's Bullet object out of the world and out of its body.
void Impl::Detach(int i) {
    ColliderEntry& e = colliders[i];
    if (e.object && e.inWorld) world.removeCollisionObject(e.object.get());
    e.inWorld = false;
    e.object.reset();
    if (e.body >= 0) {
        BodyEntry& b = bodies[e.body];
        std::erase(b.triggers, i);
        if (std::find(b.children.begin(), b.children.end(), i) != b.children.end()) {
            std::erase(b.children, i);
            b.dirty = true;
        }
    }
    e.body = -1;
    e.childIndex = -1;
    e.placed = false;
    e.kinematic = false;
}

void Impl::RemoveCollider(Collider& c) {
    int i = c.physicsIndex_;
    if (i < 0 || i >= static_cast<int>(colliders.size())) return;
    PF_CHECK(!colliders[i].live || !colliders[i].ref || colliders[i].ref.get() == &c,
             "a collider's back-index points at its own entry");
    c.physicsIndex_ = -1;
    RemoveColliderEntry(i);
    FlushExits();
}

void Impl::RemoveColliderEntry(int i) {
    ColliderEntry& e = colliders[i];
    if (!e.live) return;
    int body = e.body;
    Detach(i);
    if (body >= 0 && bodies[body].dirty) RebuildBody(body);  // never leave a freed shape inside
    EndPairsOf(e.id);
    e.shape.reset();
    e.live = false;
    e.ref = nullptr;
    e.xf = nullptr;
    freeColliders.push_back(i);
}

// Places a standalone or trigger collider in the world with its current pose and role.
void Impl::InsertOwnObject(int i, Collider& c) {
    ColliderEntry& e = colliders[i];
    if (e.object && e.inWorld) world.removeCollisionObject(e.object.get());
    e.inWorld = false;
    if (e.builtTrigger) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        e.object = std::move(o);
    } else {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shape.get());
        auto rb = std::make_unique<btRigidBody>(info);
        if (e.kinematic) {
            rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb->setActivationState(DISABLE_DEACTIVATION);
        }
        e.object = std::move(rb);
    }
    e.object->setCollisionShape(e.shape.get());
    e.object->setUserIndex(i);
    e.object->setUserIndex2(kKindCollider);
    e.object->setUserPointer(nullptr);
    btTransform pose = e.body >= 0 ? ObjectPoseOf(bodies[e.body]) * e.local : ShapePose(c);
    e.object->setWorldTransform(pose);
    e.object->setInterpolationWorldTransform(pose);
    if (e.builtTrigger) {
        world.addCollisionObject(e.object.get(), kTriggerGroup, kQueryGroup);
    } else if (auto* rb = btRigidBody::upcast(e.object.get())) {
        // NOTE: kinematic objects go in with an explicit filter; the default one would put them
        // with the static ones, and they would never touch static triggers.
        world.addRigidBody(rb, e.kinematic ? kKinematicGroup : kStaticGroup, kNonDynamicMask);
    }
    e.inWorld = true;
    e.placed = true;
}

int Impl::OwnerOf(Collider& c) {
    if (bodyOfObject.empty()) return -1;
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        auto it = bodyOfObject.find(&t->gameObject());
        if (it != bodyOfObject.end()) return it->second;
    }
    return -1;
}

// ---- bodies -----------------------------------------------------------------------------------

void Impl::AddBody(Rigidbody& r) {
    if (r.physicsIndex_ >= 0) return;
    if (bodyOfObject.count(&r.gameObject())) {
        Log::Error("'" + r.gameObject().Name() + "' has more than one Rigidbody; the extra one is ignored");
        return;
    }
    int i = NewBody();
    BodyEntry& b = bodies[i];
    // A reused entry keeps the room of its collider lists.
    std::vector<int> children = std::move(b.children), triggers = std::move(b.triggers);
    b = BodyEntry{};
    children.clear();
    triggers.clear();
    b.children = std::move(children);
    b.triggers = std::move(triggers);
    b.ref = Ref<Rigidbody>(&r);
    b.xf = &r.transform();
    b.live = true;
    b.id = r.Id();
    b.compound = std::make_unique<btCompoundShape>(false);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, b.compound.get());
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserIndex(i);
    b.rb->setUserIndex2(kKindBody);
    b.rb->setUserPointer(nullptr);
    btTransform pose = ObjectPose(r.transform());
    b.rb->setWorldTransform(pose);
    b.rb->setInterpolationWorldTransform(pose);
    b.stamp = r.transform().worldStamp();
    b.depth = ChainDepth(&r.transform());
    writeOrderStale = true;
    r.physicsIndex_ = i;
    bodyOfObject[&r.gameObject()] = i;
    ++ownersVersion;
    b.dirty = true;
    RebuildBody(i);
    b.rb->setLinearVelocity(B(r.velocity_));
    b.rb->setAngularVelocity(r.freezeRotation() ? btVector3(0, 0, 0) : B(r.angularVelocity_));
}

void Impl::RemoveBody(Rigidbody& r) {
    int i = r.physicsIndex_;
    if (i < 0 || i >= static_cast<int>(bodies.size())) return;
    PF_CHECK(!bodies[i].live || !bodies[i].ref || bodies[i].ref.get() == &r, "a body's back-index points at its own entry");
    r.physicsIndex_ = -1;
    BodyEntry& b = bodies[i];
    if (!b.live) return;
    // The component keeps its last motion for when it comes back.
    r.velocity_ = V(b.rb->getLinearVelocity());
    r.angularVelocity_ = V(b.rb->getAngularVelocity());
    RemoveBodyEntry(i);
    FlushExits();
}

void Impl::RemoveBodyEntry(int i) {
    BodyEntry& b = bodies[i];
    // Its colliders become standalone at the next sync. (Detach edits the lists: walk a copy.)
    detachScratch.assign(b.children.begin(), b.children.end());
    detachScratch.insert(detachScratch.end(), b.triggers.begin(), b.triggers.end());
    for (int c : detachScratch) Detach(c);
    if (b.inWorld) world.removeRigidBody(b.rb.get());
    b.inWorld = false;
    for (auto it = bodyOfObject.begin(); it != bodyOfObject.end(); ++it)
        if (it->second == i) {
            bodyOfObject.erase(it);
            break;
        }
    ++ownersVersion;
    writeOrderStale = true;
    b.rb.reset();
    b.compound.reset();
    b.live = false;
    b.ref = nullptr;
    b.xf = nullptr;
    freeBodies.push_back(i);
}

// Rebuilds the compound of a body from its solid colliders and re-inserts it with its settings.
// NOTE: the body always goes out of the world and back in (its contacts start afresh), so that a
// body whose child only changed scale steps exactly as one whose compound was built anew; the
// compound object itself is kept when it holds the same shapes.
void Impl::RebuildBody(int i) {
    BodyEntry& b = bodies[i];
    Rigidbody* r = b.ref.get();
    if (!r) return;
    std::sort(b.children.begin(), b.children.end(),
              [&](int x, int y) { return colliders[x].id < colliders[y].id; });
    bool plain = b.children.size() == 1;
    if (plain) {
        SetOffset(b, colliders[b.children[0]].local);
        // The compound keeps no pointer to a shape that may be freed while it is unused.
        if (b.compound->getNumChildShapes() > 0) b.compound = std::make_unique<btCompoundShape>(false);
    } else {
        SetOffset(b, btTransform::getIdentity());
        if (SameShapes(b)) {
            for (size_t k = 0; k < b.children.size(); ++k)
                b.compound->updateChildTransform(static_cast<int>(k), colliders[b.children[k]].local, false);
            b.compound->recalculateLocalAabb();
        } else {
            auto compound = std::make_unique<btCompoundShape>(false);
            for (int c : b.children) compound->addChildShape(colliders[c].local, colliders[c].shape.get());
            b.compound = std::move(compound);
        }
    }
    b.plain = plain;
    for (size_t k = 0; k < b.children.size(); ++k) colliders[b.children[k]].childIndex = static_cast<int>(k);
    if (b.inWorld) world.removeRigidBody(b.rb.get());
    b.inWorld = false;
    b.rb->setCollisionShape(plain ? colliders[b.children[0]].shape.get() : b.compound.get());
    b.dirty = false;
    ApplySettings(i, /*reinsert=*/true);
}

// Whether a body's compound holds exactly the shapes of its children, in order.
bool Impl::SameShapes(const BodyEntry& b) const {
    if (!b.compound || b.compound->getNumChildShapes() != static_cast<int>(b.children.size())) return false;
    for (size_t k = 0; k < b.children.size(); ++k)
        if (b.compound->getChildShape(static_cast<int>(k)) != colliders[b.children[k]].shape.get()) return false;
    return true;
}

// Kinematic flag, mass and inertia of a body from its component.
void Impl::ApplyMass(BodyEntry& b, Rigidbody& r) {
    btRigidBody* rb = b.rb.get();
    int flags = rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    float mass = r.mass();
    if (!(mass > 0)) mass = 1e-4f;
    if (b.kinematic) {
        rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb->setMassProps(0, btVector3(0, 0, 0));
        rb->setActivationState(DISABLE_DEACTIVATION);
        return;
    }
    rb->setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    if (!b.children.empty()) {
        b.rb->getCollisionShape()->calculateLocalInertia(mass, inertia);
    } else {
        float s = 0.4f * mass * 0.25f;  // a ball of radius 0.5
        inertia.setValue(s, s, s);
    }
    rb->setMassProps(mass, inertia);
    if (rb->getActivationState() == DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
}

void Impl::ApplySettings(int i, bool reinsert) {
    BodyEntry& b = bodies[i];
    Rigidbody* r = b.ref.get();
    if (!r) return;
    btRigidBody* rb = b.rb.get();
    bool kin = r->isKinematic();
    if (kin != b.kinematic) reinsert = true;
    if (reinsert && b.inWorld) {
        world.removeRigidBody(rb);
        b.inWorld = false;
    }
    b.kinematic = kin;
    ApplyMass(b, *r);
    rb->updateInertiaTensor();
    rb->setDamping(DampingFor(r->drag(), lastDt), DampingFor(0.05f, lastDt));
    if (r->freezeRotation()) {
        rb->setAngularFactor(btVector3(0, 0, 0));
        rb->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        rb->setAngularFactor(btVector3(1, 1, 1));
    }
    if (reinsert || !b.inWorld) {
        bool empty = b.children.empty();
        int group = empty ? 0 : (kin ? kKinematicGroup : kDynamicGroup);
        int mask = empty ? 0 : (kin ? kNonDynamicMask : kAll);
        world.addRigidBody(rb, group, mask);
        b.inWorld = true;
    }
    ApplyGravity(i);
    rb->activate(true);
}

void Impl::ApplyGravity(int i) {
    BodyEntry& b = bodies[i];
    Rigidbody* r = b.ref.get();
    if (!r || !b.rb) return;
    int f = b.rb->getFlags();
    if (r->useGravity()) {
        b.rb->setFlags(f & ~BT_DISABLE_WORLD_GRAVITY);
        b.rb->setGravity(world.getGravity());
    } else {
        b.rb->setFlags(f | BT_DISABLE_WORLD_GRAVITY);
        b.rb->setGravity(btVector3(0, 0, 0));
    }
}

// ---- sync -------------------------------------------------------------------------------------

void Impl::Sync() {
    DropVanished();
    for (auto& b : bodies)
        if (b.live) SyncBody(b);
    for (size_t i = 0; i < colliders.size(); ++i)
        if (colliders[i].live) SyncCollider(static_cast<int>(i));
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i].live && bodies[i].dirty) RebuildBody(static_cast<int>(i));
    oldShapes.clear();
    FlushExits();
}

// Entries whose component vanished without saying goodbye.
void Impl::DropVanished() {
    for (size_t i = 0; i < bodies.size(); ++i)
        if (bodies[i].live && !bodies[i].ref.get()) RemoveBodyEntry(static_cast<int>(i));
    for (size_t i = 0; i < colliders.size(); ++i)
        if (colliders[i].live && !colliders[i].ref.get()) RemoveColliderEntry(static_cast<int>(i));
}

// A body follows code that moved its transform.
void Impl::SyncBody(BodyEntry& b) {
    Transform& t = *b.xf;
    if (t.worldStamp() == b.stamp) return;
    btTransform pose = ObjectPose(t);
    b.stamp = t.worldStamp();
    SetDepth(b, ChainDepth(&t));
    SetBulletPose(b, pose, !b.kinematic);  // a kinematic body gets the velocity of the motion from Bullet
    if (!b.kinematic) b.rb->activate(true);
    if (b.inWorld) world.updateSingleAabb(b.rb.get());
}

// A collider's owner, role, shape and pose.
void Impl::SyncCollider(int i) {
    ColliderEntry& e = colliders[i];
    Collider* c = e.ref.get();
    Transform& t = *e.xf;
    uint64_t stamp = t.worldStamp();
    bool chainChanged = stamp != e.stamp || !e.placed;
    // The owner is the nearest body up the chain: it changes only when a body joins or leaves,
    // or a transform gets a new parent.
    int owner = e.body;
    if (!e.placed || e.ownersSeen != ownersVersion || e.parentsSeen != Transform::parentChanges()) {
        owner = OwnerOf(*c);
        e.ownersSeen = ownersVersion;
        e.parentsSeen = Transform::parentChanges();
    }
    bool trig = c->isTrigger();
    Vec3 scale = chainChanged ? t.lossyScale() : e.key.scale;
    ShapeKey key = KeyOf(e.key.kind != ShapeKind::None ? e.key.kind : KindOf(*c), *c, scale);
    bool changed = !e.shape || !(key == e.key);
    bool roleChanged = owner != e.body || trig != e.builtTrigger || !e.placed;
    if (trig != e.builtTrigger && e.placed) EndPairsOf(e.id);
    if (roleChanged || changed) {
        // A new scale alone resizes the shape in place; a new size builds a new one.
        bool resize = changed && e.shape && key.SameBase(e.key);
        if (resize) {
            ResizeShape(*e.shape, key, *c);
            e.key = key;
        }
        PlaceCollider(i, *c, owner, changed && !resize, key);
        return;
    }
    if (!chainChanged) return;
    e.stamp = stamp;
    FollowTransform(i, *c);
}

// Gives a collider a (new) shape, owner and role, and puts it where it belongs.
void Impl::PlaceCollider(int i, Collider& c, int owner, bool rebuildShape, const ShapeKey& key) {
    ColliderEntry& e = colliders[i];
    Detach(i);
    if (rebuildShape) {
        if (e.shape) oldShapes.push_back(std::move(e.shape));
        e.shape = MakeShape(key, c);
        e.key = key;
    }
    e.builtTrigger = c.isTrigger();
    e.body = owner;
    if (owner >= 0) {
        BodyEntry& b = bodies[owner];
        // NOTE: a plain body's pose includes the offset this very pose sets; measuring from the
        // object's own transform keeps the offset from feeding on its own rounding.
        btTransform bodyPose = b.plain ? ObjectPose(*b.xf) : b.rb->getWorldTransform();
        e.local = bodyPose.inverse() * ShapePose(c);
        if (e.builtTrigger) {
            b.triggers.push_back(i);
            InsertOwnObject(i, c);
        } else {
            b.children.push_back(i);
            b.dirty = true;
        }
    } else {
        InsertOwnObject(i, c);
    }
    const Transform& t = c.transform();
    e.placed = true;
    e.stamp = t.worldStamp();
    e.lastPos = t.position();
    e.lastRot = t.rotation();
}

// A collider whose transform chain changed follows it: a body's child moves within the compound
// (animated limbs), a standalone collider moved by code becomes kinematic from then on.
void Impl::FollowTransform(int i, Collider& c) {
    ColliderEntry& e = colliders[i];
    if (e.body >= 0) {
        BodyEntry& b = bodies[e.body];
        btTransform bodyPose = ObjectPose(*b.xf);
        btTransform local = bodyPose.inverse() * ShapePose(c);
        if (!(local.getOrigin() == e.local.getOrigin()) || !(local.getRotation() == e.local.getRotation())) {
            e.local = local;
            if (!e.builtTrigger && !b.dirty && e.childIndex >= 0) {
                if (b.plain)
                    SetOffset(b, local);
                else
                    b.compound->updateChildTransform(e.childIndex, local, true);
                if (b.inWorld) world.updateSingleAabb(b.rb.get());  // the body may be asleep
            }
        }
        if (e.builtTrigger) PlaceRider(i);
        return;
    }
    Transform& t = c.transform();
    Vec3 p = t.position();
    Quat q = t.rotation();
    if (p == e.lastPos && q == e.lastRot) return;
    e.lastPos = p;
    e.lastRot = q;
    if (!e.kinematic) {
        e.kinematic = true;
        if (!e.builtTrigger) {
            InsertOwnObject(i, c);
            return;
        }
    }
    btTransform pose = ShapePose(c);
    e.object->setWorldTransform(pose);
    if (e.builtTrigger) e.object->setInterpolationWorldTransform(pose);
    world.updateSingleAabb(e.object.get());
}

// Puts a trigger that rides on a body at the body's pose.
void Impl::PlaceRider(int i) {
    ColliderEntry& e = colliders[i];
    if (!e.object || e.body < 0) return;
    btTransform pose = ObjectPoseOf(bodies[e.body]) * e.local;
    e.object->setWorldTransform(pose);
    e.object->setInterpolationWorldTransform(pose);
    world.updateSingleAabb(e.object.get());
}

}  // namespace pf
