// A body's and a collider's Bullet side (BodySim, ColliderSim) and their entries: making the
// Bullet objects, putting them in and out of Bullet's world, poses, shapes and a body's settings.
// Not here: when they change (bullet_sync.cpp), the tables that hold them (bullet_tables.cpp).
#include "engine/physics/bullet_entries.h"

#include "engine/physics/bullet_world.h"

namespace pf::bullet {

// ---- BodySim ----------------------------------------------------------------------------------

void BodySim::Create(int index, const btTransform& objectPose) {
    // The compound starts empty because a btRigidBody needs a shape from the start; Reshape puts
    // the real ones in.
    compound_ = std::make_unique<btCompoundShape>(false);
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, compound_.get());
    rb_ = std::make_unique<btRigidBody>(info);
    rb_->setUserIndex(index);
    rb_->setUserIndex2(kKindBody);
    rb_->setUserPointer(nullptr);
    rb_->setWorldTransform(objectPose);
    // Bullet takes a kinematic body's velocity from the gap between this pose and the world pose,
    // so equal poses start it at rest.
    rb_->setInterpolationWorldTransform(objectPose);
    plain_ = inWorld_ = kinematic_ = false;
    offset_ = offsetInv_ = btTransform::getIdentity();
    preVel_ = Vec3(0);
}

void BodySim::Destroy(btDynamicsWorld& world) {
    Remove(world);
    // The body goes first, as it holds a raw pointer to the compound.
    rb_.reset();
    compound_.reset();
}

Vec3 BodySim::velocity() const { return V(rb_->getLinearVelocity()); }

void BodySim::Insert(btDynamicsWorld& world, int group, int mask) {
    world.addRigidBody(rb_.get(), group, mask);
    inWorld_ = true;
}

void BodySim::Remove(btDynamicsWorld& world) {
    if (inWorld_) world.removeRigidBody(rb_.get());
    inWorld_ = false;
}

void BodySim::SetObjectPose(const btTransform& objectPose, bool interpolation) {
    // This undoes ObjectPose: with the object at (10, 0, 0) and an unrotated offset of (0, 1, 0),
    // the body sits at (10, 1, 0) and reads back as (10, 0, 0).
    btTransform pose = plain_ ? objectPose * offset_ : objectPose;
    rb_->setWorldTransform(pose);
    if (interpolation) rb_->setInterpolationWorldTransform(pose);
}

// A plain body's shape moved within its object (a new owner, centre or scale): the Bullet body
// moves with the shape and the object stays where it is. Its pose of the step before moves
// alike, so a code-moved body keeps the velocity of its motion.
void BodySim::SetOffset(const btTransform& offset) {
    bool same = offset.getOrigin() == offset_.getOrigin() && offset.getRotation() == offset_.getRotation();
    if (same) return;
    btTransform clean(offset.getRotation().normalized(), offset.getOrigin());
    // Undoes the old offset, then applies the new one. Going from y = 1 to y = 3 without rotation
    // gives a change of +2, so a body at (10, 1, 0) moves to (10, 3, 0) while its object stays at
    // (10, 0, 0).
    btTransform change = offsetInv_ * clean;
    rb_->setWorldTransform(rb_->getWorldTransform() * change);
    rb_->setInterpolationWorldTransform(rb_->getInterpolationWorldTransform() * change);
    offset_ = clean;
    offsetInv_ = clean.inverse();
}

void BodySim::MoveChild(int childIndex, const btTransform& local) {
    if (plain_)
        SetOffset(local);
    else
        compound_->updateChildTransform(childIndex, local, true);
}

void BodySim::ApplyMass(float mass, bool hasShapes) {
    btRigidBody* rb = rb_.get();
    int flags = rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    // Bullet treats zero mass as static, so zero, negative and NaN masses all become a tiny
    // positive one.
    if (!(mass > 0)) mass = 1e-4f;
    if (kinematic_) {
        rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        rb->setMassProps(0, btVector3(0, 0, 0));
        // A kinematic body must not fall asleep, or Bullet would stop following its moves.
        rb->setActivationState(DISABLE_DEACTIVATION);
        return;
    }
    rb->setCollisionFlags(flags);
    btVector3 inertia(0, 0, 0);
    if (hasShapes) {
        rb->getCollisionShape()->calculateLocalInertia(mass, inertia);
    } else {
        // Two fifths of mass times radius squared, so a mass of 2 gives 0.2 on each axis. An empty
        // compound has no extent to work an inertia out from.
        float s = 0.4f * mass * 0.25f;  // a ball of radius 0.5
        inertia.setValue(s, s, s);
    }
    rb->setMassProps(mass, inertia);
    // Plain setActivationState refuses to leave DISABLE_DEACTIVATION, so a body that was kinematic
    // has to be forced back or it could never sleep.
    if (rb->getActivationState() == DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
}

void BodySim::Apply(const BodySettings& s, float dt, bool hasShapes, bool reinsert, btDynamicsWorld& world) {
    btRigidBody* rb = rb_.get();
    // Bullet takes the collision group and mask only on insertion, so a switch between kinematic
    // and dynamic needs a new one.
    if (s.kinematic != kinematic_) reinsert = true;
    if (reinsert) Remove(world);
    kinematic_ = s.kinematic;
    ApplyMass(s.mass, hasShapes);
    // setMassProps changes only the local inertia; the world-space tensor has to be worked out
    // again from it.
    rb->updateInertiaTensor();
    rb->setDamping(DampingFor(s.drag, dt), DampingFor(0.05f, dt));
    if (s.freezeRotation) {
        rb->setAngularFactor(btVector3(0, 0, 0));
        // A zero factor blocks new spin but leaves the present one, so that is cleared as well.
        rb->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        rb->setAngularFactor(btVector3(1, 1, 1));
    }
    if (!inWorld_) {
        // Group 0 with mask 0 matches no filter, so a body without shapes is still stepped but
        // pairs with nothing.
        int group = !hasShapes ? 0 : (kinematic_ ? kKinematicGroup : kDynamicGroup);
        int mask = !hasShapes ? 0 : (kinematic_ ? kNonDynamicMask : kAll);
        Insert(world, group, mask);
    }
    // Comes after the mass, since Bullet stores gravity as a force scaled by it, and after Insert,
    // which may set the world's gravity on the body.
    ApplyGravity(s.useGravity, world.getGravity());
    rb->activate(true);
}

void BodySim::ApplyGravity(bool useGravity, const btVector3& g) {
    int f = rb_->getFlags();
    if (useGravity) {
        rb_->setFlags(f & ~BT_DISABLE_WORLD_GRAVITY);
        rb_->setGravity(g);
    } else {
        // The flag keeps the world from setting its gravity on this body again; the zero vector
        // below clears the force already stored.
        rb_->setFlags(f | BT_DISABLE_WORLD_GRAVITY);
        rb_->setGravity(btVector3(0, 0, 0));
    }
}

// Must run before the step, whose solver overwrites the velocity. VelocityOf reads the kept value
// for dynamic bodies, so a new contact reports the speed of the impact and not what is left after
// it.
void BodySim::KeepPreStepVelocity() { preVel_ = V(rb_->getLinearVelocity()); }

// ---- ColliderSim ------------------------------------------------------------------------------

std::unique_ptr<btCollisionShape> ColliderSim::SetShape(std::unique_ptr<btCollisionShape> shape, const ShapeKey& key) {
    // Bullet objects built on the old shape still point at it after the swap, so the caller must
    // keep the returned shape alive until they have been given the new one.
    std::swap(shape_, shape);
    key_ = key;
    return shape;
}

void ColliderSim::Insert(btDynamicsWorld& world, int index, const btTransform& pose) {
    // The object is always built anew, because a trigger and a solid collider need different
    // Bullet types.
    Remove(world);
    if (trigger_) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionFlags(o->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        object_ = std::move(o);
    } else {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape_.get());
        auto rb = std::make_unique<btRigidBody>(info);
        if (kinematic_) {
            rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb->setActivationState(DISABLE_DEACTIVATION);
        }
        object_ = std::move(rb);
    }
    object_->setCollisionShape(shape_.get());
    object_->setUserIndex(index);
    object_->setUserIndex2(kKindCollider);
    object_->setUserPointer(nullptr);
    object_->setWorldTransform(pose);
    object_->setInterpolationWorldTransform(pose);
    if (trigger_) {
        // The mask admits only kQueryGroup, the group FindTriggerPairs runs its contact test with.
        world.addCollisionObject(object_.get(), kTriggerGroup, kQueryGroup);
    } else if (auto* rb = btRigidBody::upcast(object_.get())) {
        // NOTE: kinematic objects go in with an explicit filter; the default one would put them
        // with the static ones, and they would never touch static triggers.
        world.addRigidBody(rb, kinematic_ ? kKinematicGroup : kStaticGroup, kNonDynamicMask);
    }
    inWorld_ = true;
}

void ColliderSim::Remove(btDynamicsWorld& world) {
    // Bullet's dynamics world also handles rigid bodies through this call, so it serves both kinds
    // of object.
    if (object_ && inWorld_) world.removeCollisionObject(object_.get());
    inWorld_ = false;
    object_.reset();
}

void ColliderSim::SetPose(btDynamicsWorld& world, const btTransform& pose, bool interpolation) {
    object_->setWorldTransform(pose);
    if (interpolation) object_->setInterpolationWorldTransform(pose);
    // Refreshes the broadphase box at once, so queries before the next step find the collider at
    // its new place. The object must exist and be in the world.
    world.updateSingleAabb(object_.get());
}

Vec3 ColliderSim::velocity() const {
    if (kinematic_ && object_)
        if (auto* rb = btRigidBody::upcast(object_.get())) return V(rb->getLinearVelocity());
    return Vec3(0);
}

// ---- entries ----------------------------------------------------------------------------------

void BodyEntry::Drop(int c) {
    std::erase(triggers_, c);
    if (std::find(children_.begin(), children_.end(), c) != children_.end()) {
        std::erase(children_, c);
        // Only solid children make the shape stale; triggers are not part of the compound.
        dirty_ = true;
    }
}

void BodyEntry::Open(Rigidbody& r) {
    // A reused entry keeps the room of its collider lists.
    children_.clear();
    triggers_.clear();
    ref_ = Ref<Rigidbody>(&r);
    xf_ = &r.transform();
    live_ = true;
    dirty_ = true;
    // Starting from the current stamp, TakeStamp reports a move only once the transform changes
    // after this.
    stamp_ = xf_->worldStamp();
    depth_ = ChainDepth(xf_);
}

void BodyEntry::Close() {
    live_ = false;
    ref_ = nullptr;
    xf_ = nullptr;
}

void ColliderEntry::Open(Collider& c) {
    *this = ColliderEntry{};
    ref_ = Ref<Collider>(&c);
    xf_ = &c.transform();
    live_ = true;
    // Copied so that pair keys and their order do not depend on the component still existing;
    // Close leaves it in place.
    id_ = c.Id();
}

void ColliderEntry::Close() {
    // The collider's own Bullet object and its body's shape hold raw pointers to this one, so both
    // must have let go of it before the entry closes.
    sim_.FreeShape();
    live_ = false;
    ref_ = nullptr;
    xf_ = nullptr;
}

}  // namespace pf::bullet
