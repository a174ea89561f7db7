// Physics world on Bullet: bodies and colliders mirrored into Bullet. A body is one btRigidBody
// with the shape of its one solid collider (placed at that collider's pose), or a compound of its
// solid colliders when it has several (or none); a collider with no body (static, or
// moved by code) and every trigger has a Bullet object of its own. Before each step and each ray,
// Sync applies what changed since: added and removed components, a new owner or trigger flag, a
// new size (a new shape) or a new scale (the same shape resized), and transforms moved by code.
// Not here: stepping, contacts, the components' own calls, the shapes themselves.
#include <string>

#include "engine/check.h"
#include "engine/log.h"
#include "engine/physics/bullet_world.h"

namespace pf {

using namespace bullet;
using Impl = PhysicsWorld::Impl;

// ---- colliders --------------------------------------------------------------------------------

void Impl::AddCollider(Collider& c) {
    if (EntryTables::IndexOf(c) >= 0) return;
    tables_.OpenCollider(c);
}

// Takes the collider's Bullet object out of the world and out of its body.
void Impl::Detach(int i) {
    ColliderEntry& e = tables_.collider(i);
    e.sim().Remove(world_);
    if (e.body() >= 0) tables_.body(e.body()).Drop(i);
    e.LeaveBody();
    e.SetPlaced(false);
    e.sim().SetKinematic(false);
}

void Impl::RemoveCollider(Collider& c) {
    int i = EntryTables::IndexOf(c);
    if (i < 0 || i >= tables_.colliderSlots()) return;
    const ColliderEntry& e = tables_.collider(i);
    PF_CHECK(!e.live() || !e.component() || e.component() == &c, "a collider's back-index points at its own entry");
    EntryTables::Unlink(c);
    RemoveColliderEntry(i);
    FlushExits();
}

void Impl::RemoveColliderEntry(int i) {
    ColliderEntry& e = tables_.collider(i);
    if (!e.live()) return;
    int body = e.body();
    Detach(i);
    if (body >= 0 && tables_.body(body).dirty()) RebuildBody(body);  // never leave a freed shape inside
    pairs_.EndPairsOf(e.id());
    tables_.CloseCollider(i);
}

// Places a standalone or trigger collider in the world with its current pose and role.
void Impl::InsertOwnObject(int i, Collider& c) {
    ColliderEntry& e = tables_.collider(i);
    btTransform pose = e.body() >= 0 ? tables_.body(e.body()).sim().ObjectPose() * e.local() : ShapePose(c);
    e.sim().Insert(world_, i, pose);
    e.SetPlaced(true);
}

int Impl::OwnerOf(Collider& c) const {
    if (!tables_.hasBodies()) return -1;
    for (const Transform* t = &c.transform(); t; t = t->parent())
        if (int b = tables_.BodyOfObject(t->gameObject()); b >= 0) return b;
    return -1;
}

// ---- bodies -----------------------------------------------------------------------------------

void Impl::AddBody(Rigidbody& r) {
    if (EntryTables::IndexOf(r) >= 0) return;
    // What the component kept while it was out of the world.
    Vec3 v = r.velocity(), w = r.angularVelocity();
    int i = tables_.OpenBody(r);
    if (i < 0) {
        Log::Error("'" + r.gameObject().Name() + "' has more than one Rigidbody; the extra one is ignored");
        return;
    }
    BodySim& sim = tables_.body(i).sim();
    sim.Create(i, ObjectPose(r.transform()));
    RebuildBody(i);
    sim.body().setLinearVelocity(B(v));
    sim.body().setAngularVelocity(r.freezeRotation() ? btVector3(0, 0, 0) : B(w));
}

void Impl::RemoveBody(Rigidbody& r) {
    int i = EntryTables::IndexOf(r);
    if (i < 0 || i >= tables_.bodySlots()) return;
    BodyEntry& b = tables_.body(i);
    PF_CHECK(!b.live() || !b.component() || b.component() == &r, "a body's back-index points at its own entry");
    EntryTables::Unlink(r);
    if (!b.live()) return;
    Vec3 v = b.sim().velocity(), w = V(b.sim().body().getAngularVelocity());
    RemoveBodyEntry(i);
    // The component keeps its last motion for when it comes back (out of the world, it only
    // holds the values).
    r.SetVelocity(v);
    r.SetAngularVelocity(w);
    FlushExits();
}

void Impl::RemoveBodyEntry(int i) {
    BodyEntry& b = tables_.body(i);
    // Its colliders become standalone at the next sync. (Detach edits the lists: walk a copy.)
    detachScratch_.assign(b.children().begin(), b.children().end());
    detachScratch_.insert(detachScratch_.end(), b.triggers().begin(), b.triggers().end());
    for (int c : detachScratch_) Detach(c);
    b.sim().Destroy(world_);
    tables_.CloseBody(i);
}

// Rebuilds the shape of a body from its solid colliders and re-inserts it with its settings.
// NOTE: the body always goes out of the world and back in (its contacts start afresh), so that a
// body whose child only changed scale steps exactly as one whose compound was built anew.
void Impl::RebuildBody(int i) {
    BodyEntry& b = tables_.body(i);
    if (!b.component()) return;
    b.SortChildren([&](int c) { return tables_.collider(c).id(); });
    const std::vector<int>& kids = b.children();
    b.sim().Reshape(world_, kids.size(), [&](size_t k) {
        const ColliderEntry& e = tables_.collider(kids[k]);
        return std::pair<btCollisionShape*, const btTransform&>(e.sim().shape(), e.local());
    });
    for (size_t k = 0; k < kids.size(); ++k) tables_.collider(kids[k]).SetChildIndex(static_cast<int>(k));
    b.MarkBuilt();
    ApplySettings(i, /*reinsert=*/true);
}

void Impl::ApplySettings(int i, bool reinsert) {
    BodyEntry& b = tables_.body(i);
    const Rigidbody* r = b.component();
    if (!r) return;
    BodySettings s{r->mass(), r->drag(), r->isKinematic(), r->freezeRotation(), r->useGravity()};
    b.sim().Apply(s, lastDt_, !b.children().empty(), reinsert, world_);
}

void Impl::ApplyGravity(BodyEntry& b) {
    const Rigidbody* r = b.component();
    if (!r || !b.sim().exists()) return;
    b.sim().ApplyGravity(r->useGravity(), world_.getGravity());
}

void Impl::Reapply(const Rigidbody& r, bool reinsert) {
    if (tables_.BodyOf(r)) ApplySettings(EntryTables::IndexOf(r), reinsert);
}

BodySim* Impl::SimOf(const Rigidbody& r) {
    BodyEntry* b = tables_.BodyOf(r);
    return b ? &b->sim() : nullptr;
}

bool Impl::PlacedOwner(const Collider& c, Rigidbody*& body) const {
    int i = EntryTables::IndexOf(c);
    if (i < 0 || i >= tables_.colliderSlots()) return false;
    const ColliderEntry& e = tables_.collider(i);
    if (!e.live() || !e.placed()) return false;
    body = e.body() >= 0 ? tables_.body(e.body()).component() : nullptr;
    return true;
}

// ---- sync -------------------------------------------------------------------------------------

void Impl::Sync() {
    DropVanished();
    for (int i = 0; i < tables_.bodySlots(); ++i)
        if (tables_.body(i).live()) SyncBody(i);
    for (int i = 0; i < tables_.colliderSlots(); ++i)
        if (tables_.collider(i).live()) SyncCollider(i);
    for (int i = 0; i < tables_.bodySlots(); ++i)
        if (tables_.body(i).live() && tables_.body(i).dirty()) RebuildBody(i);
    oldShapes_.clear();
    FlushExits();
}

// Entries whose component vanished without saying goodbye.
void Impl::DropVanished() {
    for (int i = 0; i < tables_.bodySlots(); ++i)
        if (tables_.body(i).live() && !tables_.body(i).component()) RemoveBodyEntry(i);
    for (int i = 0; i < tables_.colliderSlots(); ++i)
        if (tables_.collider(i).live() && !tables_.collider(i).component()) RemoveColliderEntry(i);
}

// A body follows code that moved its transform.
void Impl::SyncBody(int i) {
    BodyEntry& b = tables_.body(i);
    if (!b.TakeStamp()) return;
    Transform& t = b.transform();
    tables_.SetDepth(i, ChainDepth(&t));
    BodySim& sim = b.sim();
    sim.SetObjectPose(ObjectPose(t), !sim.kinematic());  // a kinematic body gets the velocity of the motion from Bullet
    if (!sim.kinematic()) sim.body().activate(true);
    if (sim.inWorld()) world_.updateSingleAabb(&sim.body());
}

// A collider's owner, role, shape and pose.
void Impl::SyncCollider(int i) {
    ColliderEntry& e = tables_.collider(i);
    Collider* c = e.component();
    Transform& t = e.transform();
    uint64_t stamp = t.worldStamp();
    bool chainChanged = !e.marks().SameStamp(stamp) || !e.placed();
    // The owner is the nearest body up the chain: it changes only when a body joins or leaves,
    // or a transform gets a new parent.
    int owner = e.body();
    if (!e.placed() || !e.marks().OwnerKnown(tables_.ownersVersion(), Transform::parentChanges())) {
        owner = OwnerOf(*c);
        e.marks().OwnerSeen(tables_.ownersVersion(), Transform::parentChanges());
    }
    bool trig = c->isTrigger();
    const ShapeKey& built = e.sim().key();
    Vec3 scale = chainChanged ? t.lossyScale() : built.scale;
    ShapeKey key = KeyOf(built.kind != ShapeKind::None ? built.kind : KindOf(*c), *c, scale);
    bool changed = !e.sim().shape() || !(key == built);
    bool roleChanged = owner != e.body() || trig != e.sim().trigger() || !e.placed();
    if (trig != e.sim().trigger() && e.placed()) pairs_.EndPairsOf(e.id());
    if (roleChanged || changed) {
        // A new scale alone resizes the shape in place; a new size builds a new one.
        bool resize = changed && e.sim().shape() && key.SameBase(built);
        if (resize) {
            ResizeShape(*e.sim().shape(), key, *c);
            e.sim().SetKey(key);
        }
        PlaceCollider(i, *c, owner, changed && !resize, key);
        return;
    }
    if (!chainChanged) return;
    e.marks().SetStamp(stamp);
    FollowTransform(i, *c);
}

// Gives a collider a (new) shape, owner and role, and puts it where it belongs.
void Impl::PlaceCollider(int i, Collider& c, int owner, bool rebuildShape, const ShapeKey& key) {
    ColliderEntry& e = tables_.collider(i);
    Detach(i);
    if (rebuildShape)
        if (auto old = e.sim().SetShape(MakeShape(key, c), key)) oldShapes_.push_back(std::move(old));
    e.sim().SetTrigger(c.isTrigger());
    if (owner >= 0) {
        BodyEntry& b = tables_.body(owner);
        // NOTE: a plain body's pose includes the offset this very pose sets; measuring from the
        // object's own transform keeps the offset from feeding on its own rounding.
        btTransform bodyPose = b.sim().plain() ? ObjectPose(b.transform()) : b.sim().body().getWorldTransform();
        e.JoinBody(owner, bodyPose.inverse() * ShapePose(c));
        if (e.sim().trigger()) {
            b.AddTrigger(i);
            InsertOwnObject(i, c);
        } else {
            b.AddChild(i);
        }
    } else {
        InsertOwnObject(i, c);
    }
    const Transform& t = c.transform();
    e.SetPlaced(true);
    e.marks().Placed(t.worldStamp(), t.position(), t.rotation());
}

// A collider whose transform chain changed follows it: a body's child moves within the compound
// (animated limbs), a standalone collider moved by code becomes kinematic from then on.
void Impl::FollowTransform(int i, Collider& c) {
    ColliderEntry& e = tables_.collider(i);
    ColliderSim& sim = e.sim();
    if (e.body() >= 0) {
        BodyEntry& b = tables_.body(e.body());
        btTransform local = ObjectPose(b.transform()).inverse() * ShapePose(c);
        if (!(local.getOrigin() == e.local().getOrigin()) || !(local.getRotation() == e.local().getRotation())) {
            e.SetLocal(local);
            if (!sim.trigger() && !b.dirty() && e.childIndex() >= 0) {
                b.sim().MoveChild(e.childIndex(), local);
                if (b.sim().inWorld()) world_.updateSingleAabb(&b.sim().body());  // the body may be asleep
            }
        }
        if (sim.trigger()) PlaceRider(i);
        return;
    }
    Transform& t = c.transform();
    if (!e.marks().Moved(t.position(), t.rotation())) return;
    if (!sim.kinematic()) {
        sim.SetKinematic(true);
        if (!sim.trigger()) {
            InsertOwnObject(i, c);
            return;
        }
    }
    sim.SetPose(world_, ShapePose(c), sim.trigger());
}

// Puts a trigger that rides on a body at the body's pose.
void Impl::PlaceRider(int i) {
    ColliderEntry& e = tables_.collider(i);
    if (!e.sim().object() || e.body() < 0) return;
    e.sim().SetPose(world_, tables_.body(e.body()).sim().ObjectPose() * e.local(), true);
}

}  // namespace pf
