// Physics world on Bullet: the world and its fixed step. Owns the Bullet world and the tables of
// bodies and colliders; one step mirrors transforms into Bullet (bullet_sync.cpp), simulates,
// writes the poses back, then finds and delivers contacts (bullet_contacts.cpp). Also answers
// rays. Bullet objects carry an index into the world's tables (user index), never a pointer to
// a scene object. Not here: shapes and the mirroring of bodies and colliders, contact rules.
#include "platform/physics/bullet_world.h"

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
    dispatcher.setNearCallback(&NearCallback);
    world.setGravity(btVector3(0, -9.81f, 0));
    // The solver's own shuffling stays off: same inputs, same results.
    world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    // Only moving objects' boxes are refreshed each step; whatever code moves, resizes or
    // re-inserts gets its box updated there.
    world.setForceUpdateAllAabbs(false);
    // A body that has stayed below Bullet's resting speeds for this long falls asleep until
    // something touches or moves it (Bullet's own default is 2 s).
    gDeactivationTime = kSleepAfterSeconds;
    // Records for the pairs that begin in one step, each with room for a manifold's points, so a
    // step in which things start touching allocates nothing.
    fresh.resize(kFreshPairsKept);
    for (Found& f : fresh) {
        f.pointsForA.reserve(kPointsKept);
        f.pointsForB.reserve(kPointsKept);
    }
}

PhysicsWorld::Impl::~Impl() {
    for (auto& c : colliders)
        if (c.object && c.inWorld) world.removeCollisionObject(c.object.get());
    for (auto& b : bodies)
        if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
}

// ---- tables -----------------------------------------------------------------------------------

int PhysicsWorld::Impl::NewCollider() {
    if (!freeColliders.empty()) {
        int i = freeColliders.back();
        freeColliders.pop_back();
        return i;
    }
    colliders.emplace_back();
    return static_cast<int>(colliders.size()) - 1;
}

int PhysicsWorld::Impl::NewBody() {
    if (!freeBodies.empty()) {
        int i = freeBodies.back();
        freeBodies.pop_back();
        return i;
    }
    if (!spareBodies.empty()) {
        bodies.push_back(std::move(spareBodies.back()));
        spareBodies.pop_back();
    } else {
        bodies.emplace_back();
    }
    return static_cast<int>(bodies.size()) - 1;
}

void PhysicsWorld::Impl::KeepRoom(size_t extra) {
    auto keep = [](auto& v, size_t n) {
        if (v.capacity() < n) v.reserve(n);
    };
    keep(colliders, colliders.size() + extra);
    keep(freeColliders, colliders.size() + extra);
    keep(bodies, bodies.size() + extra);
    keep(freeBodies, bodies.size() + extra);
    keep(writeOrder, bodies.size() + extra);
    keep(detachScratch, kListsKept);
    keep(triggerHits, kListsKept);
    keep(begins, kListsKept);
    keep(pendingExits, kListsKept);
    keep(oldShapes, kListsKept);
    keep(active, active.size() + kListsKept);
    keep(collisionScratch.contacts, kListsKept);
    // Handlers that cause contacts of their own nest a few levels deep.
    while (receiverScratch.size() < 4) receiverScratch.emplace_back();
    for (auto& list : receiverScratch) keep(list, kListsKept);
    keep(spareBodies, kSpareBodies);
    while (spareBodies.size() < kSpareBodies) {
        spareBodies.emplace_back();
        spareBodies.back().children.reserve(kCollidersPerBody);
        spareBodies.back().triggers.reserve(kCollidersPerBody);
    }
    bullet::KeepBulletMemoryReady();
}

PhysicsWorld::Impl::BodyEntry* PhysicsWorld::Impl::BodyOf(const Rigidbody& r) {
    int i = r.physicsIndex_;
    if (i < 0 || i >= static_cast<int>(bodies.size()) || !bodies[i].live) return nullptr;
    return &bodies[i];
}

// ---- step -------------------------------------------------------------------------------------

void PhysicsWorld::Impl::Step(float dt) {
    if (dt != lastDt) {
        lastDt = dt;
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].live) ApplySettings(static_cast<int>(i), false);
    }
    Sync();
    for (auto& b : bodies)
        if (b.live) b.preVel = V(b.rb->getLinearVelocity());
    world.stepSimulation(dt, 0);
    ++steps;
    WriteBack();
    FindAndDeliver();
}

void PhysicsWorld::Impl::WriteBack() {
    // Parents before children, so a nested body keeps the pose physics gave it. Ties keep the
    // table order (the sort key includes the index, so no stable sort and no buffer is needed).
    // The order is kept until a body joins, leaves or changes depth.
    if (writeOrderStale) {
        writeOrderStale = false;
        writeOrder.clear();
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].live) writeOrder.push_back(static_cast<int>(i));
        std::sort(writeOrder.begin(), writeOrder.end(), [&](int a, int b) {
            return bodies[a].depth != bodies[b].depth ? bodies[a].depth < bodies[b].depth : a < b;
        });
    }
    for (int i : writeOrder) {
        BodyEntry& b = bodies[i];
        if (b.kinematic || !b.rb->isActive()) continue;
        btTransform tr = b.plain ? ObjectPoseOf(b) : b.rb->getWorldTransform();
        b.xf->SetPositionAndRotation(V(tr.getOrigin()), Q(tr.getRotation()));
    }
    for (int i : writeOrder) {
        BodyEntry& b = bodies[i];
        const Transform& t = *b.xf;
        if (t.worldStamp() != b.stamp) {
            b.stamp = t.worldStamp();
            SetDepth(b, ChainDepth(&t));
        }
        for (int c : b.children) colliders[c].stamp = colliders[c].xf->worldStamp();
        for (int c : b.triggers) {
            PlaceRider(c);
            colliders[c].stamp = colliders[c].xf->worldStamp();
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
    world.rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    int c = ColliderAt(cb.m_collisionObject, cb.child);
    if (c < 0) return false;
    hit.collider = colliders[c].ref.get();
    hit.point = V(cb.m_hitPointWorld);
    hit.normal = V(cb.m_hitNormalWorld);
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit.collider != nullptr;
}

// ---- PhysicsWorld -----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

// ---- checks --------------------------------------------------------------------------------

std::string PhysicsWorld::Impl::ValidateCollider(int i) const {
    const ColliderEntry& e = colliders[i];
    std::string at = "collider entry " + std::to_string(i);
    if (!e.live) {
        if (std::find(freeColliders.begin(), freeColliders.end(), i) == freeColliders.end())
            return at + " is neither live nor on the free list";
        return "";
    }
    if (const Collider* c = e.ref.get(); c && c->physicsIndex_ != i)
        return at + ": its collider's back-index points at entry " + std::to_string(c->physicsIndex_);
    if (e.body < 0) return e.childIndex < 0 ? "" : at + ": a standalone collider has a place in a compound";
    if (e.body >= static_cast<int>(bodies.size()) || !bodies[e.body].live) return at + ": its body entry is not live";
    const BodyEntry& b = bodies[e.body];
    bool child = std::find(b.children.begin(), b.children.end(), i) != b.children.end();
    if (!child && std::find(b.triggers.begin(), b.triggers.end(), i) == b.triggers.end())
        return at + ": its body does not list it";
    if (child && !b.dirty && (e.childIndex < 0 || e.childIndex >= static_cast<int>(b.children.size()) ||
                              b.children[e.childIndex] != i))
        return at + ": its place in the compound does not hold it";
    return "";
}

std::string PhysicsWorld::Impl::ValidateBody(int i) const {
    const BodyEntry& b = bodies[i];
    std::string at = "body entry " + std::to_string(i);
    if (!b.live) {
        if (std::find(freeBodies.begin(), freeBodies.end(), i) == freeBodies.end())
            return at + " is neither live nor on the free list";
        return "";
    }
    if (const Rigidbody* r = b.ref.get()) {
        if (r->physicsIndex_ != i) return at + ": its body's back-index points at entry " + std::to_string(r->physicsIndex_);
        auto owner = bodyOfObject.find(&r->gameObject());
        if (owner == bodyOfObject.end() || owner->second != i) return at + ": its object does not map to it";
    }
    for (const std::vector<int>* list : {&b.children, &b.triggers})
        for (int c : *list)
            if (c < 0 || c >= static_cast<int>(colliders.size()) || !colliders[c].live || colliders[c].body != i)
                return at + ": it lists collider entry " + std::to_string(c) + ", which is not its own";
    return "";
}

std::string PhysicsWorld::Impl::Validate() const {
    for (int i = 0; i < static_cast<int>(colliders.size()); ++i)
        if (std::string broken = ValidateCollider(i); !broken.empty()) return broken;
    for (int i = 0; i < static_cast<int>(bodies.size()); ++i)
        if (std::string broken = ValidateBody(i); !broken.empty()) return broken;
    for (size_t k = 1; k < active.size(); ++k)
        if (!(active[k - 1].first < active[k].first)) return "the touching pairs are not sorted by key, once each";
    if (freshCount > fresh.size()) return "more fresh pairs in use than the list holds";
    if (delivering || receiverDepth != 0 || collisionScratchInUse) return "a step's delivery scratch is still in use";
    for (size_t bytes = 64; bytes <= (size_t{1} << 20); bytes *= 2) {
        bullet::PoolCounts n = bullet::BulletPoolCounts(bytes);
        if (n.peak < n.inUse) return "Bullet's pool holds more blocks in use than its peak";
    }
    return "";
}

std::string PhysicsWorld::Validate() const { return impl_->Validate(); }

void PhysicsWorld::PhysicsStep(float dt) { impl_->Step(dt); }
void PhysicsWorld::Sync() { impl_->Sync(); }
bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitTriggers) {
    return impl_->Raycast(ray, hit, maxDistance, hitTriggers);
}
Vec3 PhysicsWorld::gravity() const { return V(impl_->world.getGravity()); }
void PhysicsWorld::SetGravity(const Vec3& g) {
    impl_->world.setGravity(B(g));
    for (size_t i = 0; i < impl_->bodies.size(); ++i)
        if (impl_->bodies[i].live) impl_->ApplyGravity(static_cast<int>(i));
}
uint64_t PhysicsWorld::stepCount() const { return impl_->steps; }
size_t PhysicsWorld::activeContactCount() const { return impl_->ActiveCount(); }
bool PhysicsWorld::AreTouching(const GameObject& a, const GameObject& b) const {
    for (const auto& [key, ps] : impl_->active) {
        if (ps.trigger || !ps.entered) continue;
        Collider* ca = ps.a.get();
        Collider* cb = ps.b.get();
        if (!ca || !cb) continue;
        const GameObject* ra = Impl::Reporter(*ca);
        const GameObject* rb = Impl::Reporter(*cb);
        if ((ra == &a && rb == &b) || (ra == &b && rb == &a)) return true;
    }
    return false;
}

size_t PhysicsWorld::bodyCount() const {
    size_t n = 0;
    for (auto& b : impl_->bodies) n += b.live;
    return n;
}

void PhysicsWorld::OnObjectFreed(GameObject& go) {
    // Components end through OnDisable first; this only catches anything left behind.
    Impl& m = *impl_;
    auto it = m.bodyOfObject.find(&go);
    if (it != m.bodyOfObject.end()) m.RemoveBodyEntry(it->second);
    for (size_t i = 0; i < m.colliders.size(); ++i) {
        auto& e = m.colliders[i];
        if (!e.live) continue;
        Collider* c = e.ref.get();
        if (!c || &c->gameObject() == &go) {
            if (c) c->physicsIndex_ = -1;
            m.RemoveColliderEntry(static_cast<int>(i));
        }
    }
    m.FlushExits();
}

void PhysicsWorld::OnSceneUnloaded() { impl_->pendingExits.clear(); }

void PhysicsWorld::KeepRoom(size_t extra) { impl_->KeepRoom(extra); }

}  // namespace pf
