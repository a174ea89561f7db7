// Physics world on Bullet: the world and its fixed step. Owns the Bullet world and the tables of
// bodies and colliders; one step mirrors transforms into Bullet (bullet_sync.cpp), simulates,
// writes the poses back, then finds and delivers contacts (bullet_contacts.cpp). Also answers
// rays. Bullet objects carry an index into the world's tables (user index), never a pointer to
// a scene object. Not here: shapes and the mirroring of bodies and colliders, contact rules.
#include "engine/physics/bullet_world.h"

#include <algorithm>

namespace pf {

using namespace bullet;

namespace {

// Bullet tests a compound's child against the other object only while their own boxes overlap
// (the broadphase boxes are padded and swept), and drops the child's contact record once they
// part. A pair of plain shapes gets the same test here, so a body with one collider (a plain
// shape) meets things on the very steps it would as a compound of that one collider.
void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
    auto* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const btCollisionShape* s0 = o0->getCollisionShape();
    const btCollisionShape* s1 = o1->getCollisionShape();
    if (!s0->isCompound() && !s1->isCompound()) {
        btVector3 min0, max0, min1, max1;
        s0->getAabb(o0->getWorldTransform(), min0, max0);
        s1->getAabb(o1->getWorldTransform(), min1, max1);
        if (!TestAabbAgainstAabb2(min0, max0, min1, max1)) {
            if (pair.m_algorithm) {
                pair.m_algorithm->~btCollisionAlgorithm();
                dispatcher.freeCollisionAlgorithm(pair.m_algorithm);
                pair.m_algorithm = nullptr;
            }
            return;
        }
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

PhysicsWorld::Impl::Impl() {
    dispatcher_.setNearCallback(&NearCallback);
    world_.setGravity(btVector3(0, -9.81f, 0));
    // The solver's own shuffling stays off: same inputs, same results.
    world_.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    // Only moving objects' boxes are refreshed each step; whatever code moves, resizes or
    // re-inserts gets its box updated there.
    world_.setForceUpdateAllAabbs(false);
    // A body that has stayed below Bullet's resting speeds for this long falls asleep until
    // something touches or moves it (Bullet's own default is 2 s).
    gDeactivationTime = kSleepAfterSeconds;
}

PhysicsWorld::Impl::~Impl() {
    for (int i = 0; i < tables_.colliderSlots(); ++i) tables_.collider(i).sim().Remove(world_);
    for (int i = 0; i < tables_.bodySlots(); ++i)
        if (tables_.body(i).sim().exists()) tables_.body(i).sim().Remove(world_);
}

void PhysicsWorld::Impl::KeepRoom(size_t extra) {
    tables_.KeepRoom(extra);
    auto keep = [](auto& v, size_t n) {
        if (v.capacity() < n) v.reserve(n);
    };
    keep(detachScratch_, kListsKept);
    keep(triggerHits_, kListsKept);
    keep(oldShapes_, kListsKept);
    fresh_.KeepRoom(kListsKept);
    pairs_.KeepRoom(kListsKept);
    delivery_.KeepRoom(kListsKept);
    bullet::KeepBulletMemoryReady();
}

// ---- step -------------------------------------------------------------------------------------

void PhysicsWorld::Impl::Step(float dt) {
    if (dt != lastDt_) {
        lastDt_ = dt;
        for (int i = 0; i < tables_.bodySlots(); ++i)
            if (tables_.body(i).live()) ApplySettings(i, false);
    }
    Sync();
    for (int i = 0; i < tables_.bodySlots(); ++i)
        if (tables_.body(i).live()) tables_.body(i).sim().KeepPreStepVelocity();
    world_.stepSimulation(dt, 0);
    ++steps_;
    WriteBack();
    FindAndDeliver();
}

void PhysicsWorld::Impl::WriteBack() {
    // Parents before children, so a nested body keeps the pose physics gave it.
    const std::vector<int>& order = tables_.WriteOrder();
    for (int i : order) {
        const BodySim& sim = tables_.body(i).sim();
        if (sim.kinematic() || !sim.body().isActive()) continue;
        btTransform tr = sim.plain() ? sim.ObjectPose() : sim.body().getWorldTransform();
        tables_.body(i).transform().SetPositionAndRotation(V(tr.getOrigin()), Q(tr.getRotation()));
    }
    // NOTE: SetDepth may mark the order stale; the list itself stays as it is until WriteOrder.
    for (int i : order) {
        BodyEntry& b = tables_.body(i);
        if (b.TakeStamp()) tables_.SetDepth(i, ChainDepth(&b.transform()));
        for (int c : b.children()) tables_.collider(c).marks().SetStamp(tables_.collider(c).transform().worldStamp());
        for (int c : b.triggers()) {
            PlaceRider(c);
            tables_.collider(c).marks().SetStamp(tables_.collider(c).transform().worldStamp());
        }
    }
}

// ---- rays -------------------------------------------------------------------------------------

namespace {
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    using ClosestRayResultCallback::ClosestRayResultCallback;
    int child = -1;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btScalar f = ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return f;
    }
};
}  // namespace

bool PhysicsWorld::Impl::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitTriggers) {
    Sync();
    Vec3 dir = ray.direction;
    float len = glm::length(dir);
    if (!(len > 0) || !(maxDistance > 0)) return false;
    dir /= len;
    maxDistance = std::min(maxDistance, 1e6f);
    btVector3 from = B(ray.origin), to = B(ray.origin + dir * maxDistance);
    RayCallback cb(from, to);
    cb.m_collisionFilterGroup = kQueryGroup;
    cb.m_collisionFilterMask = kSolidGroups | (hitTriggers ? kTriggerGroup : 0);
    world_.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    int c = ColliderAt(cb.m_collisionObject, cb.child);
    if (c < 0) return false;
    hit.collider = tables_.collider(c).component();
    hit.point = V(cb.m_hitPointWorld);
    hit.normal = V(cb.m_hitNormalWorld);
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit.collider != nullptr;
}

// ---- what PhysicsWorld asks -------------------------------------------------------------------

void PhysicsWorld::Impl::SetGravity(const Vec3& g) {
    world_.setGravity(B(g));
    for (int i = 0; i < tables_.bodySlots(); ++i)
        if (tables_.body(i).live()) ApplyGravity(tables_.body(i));
}

bool PhysicsWorld::Impl::AreTouching(const GameObject& a, const GameObject& b) const {
    return pairs_.Any([&](const PairState& ps) {
        if (ps.trigger || !ps.entered) return false;
        Collider* ca = ps.a.get();
        Collider* cb = ps.b.get();
        if (!ca || !cb) return false;
        const GameObject* ra = Reporter(*ca);
        const GameObject* rb = Reporter(*cb);
        return (ra == &a && rb == &b) || (ra == &b && rb == &a);
    });
}

void PhysicsWorld::Impl::DropObject(GameObject& go) {
    // Components end through OnDisable first; this only catches anything left behind.
    if (int b = tables_.BodyOfObject(go); b >= 0) RemoveBodyEntry(b);
    for (int i = 0; i < tables_.colliderSlots(); ++i) {
        ColliderEntry& e = tables_.collider(i);
        if (!e.live()) continue;
        Collider* c = e.component();
        if (!c || &c->gameObject() == &go) RemoveColliderEntry(i);
    }
    FlushExits();
}

// ---- checks -----------------------------------------------------------------------------------

std::string PhysicsWorld::Impl::Validate() const {
    for (const std::string& broken : {tables_.Validate(), pairs_.Validate(), fresh_.Validate()})
        if (!broken.empty()) return broken;
    if (!delivery_.idle()) return "a step's delivery scratch is still in use";
    for (size_t bytes = 64; bytes <= (size_t{1} << 20); bytes *= 2) {
        bullet::PoolCounts n = bullet::BulletPoolCounts(bytes);
        if (n.peak < n.inUse) return "Bullet's pool holds more blocks in use than its peak";
    }
    return "";
}

// ---- PhysicsWorld -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

std::string PhysicsWorld::Validate() const { return impl_->Validate(); }
void PhysicsWorld::PhysicsStep(float dt) { impl_->Step(dt); }
void PhysicsWorld::Sync() { impl_->Sync(); }
bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitTriggers) {
    return impl_->Raycast(ray, hit, maxDistance, hitTriggers);
}
Vec3 PhysicsWorld::gravity() const { return impl_->gravity(); }
void PhysicsWorld::SetGravity(const Vec3& g) { impl_->SetGravity(g); }
uint64_t PhysicsWorld::stepCount() const { return impl_->stepCount(); }
size_t PhysicsWorld::activeContactCount() const { return impl_->activeCount(); }
size_t PhysicsWorld::bodyCount() const { return impl_->bodyCount(); }
bool PhysicsWorld::AreTouching(const GameObject& a, const GameObject& b) const { return impl_->AreTouching(a, b); }
void PhysicsWorld::OnObjectFreed(GameObject& go) { impl_->DropObject(go); }
void PhysicsWorld::OnSceneUnloaded() { impl_->DropPendingExits(); }
void PhysicsWorld::KeepRoom(size_t extra) { impl_->KeepRoom(extra); }

}  // namespace pf
