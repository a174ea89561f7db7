// Physics world on Bullet: finding contacts after a step and delivering them. Solid pairs come
// from Bullet's persistent manifolds, their points re-measured at the poses after the step (a
// pair begins once they touch and ends after a few steps without any point); trigger pairs come
// from an exact contact test of each trigger (a box-only overlap fires early). Ends are sent
// before begins, each in collider-id order, and every handle is checked again after each
// handler, since a handler may remove either side. Not here: the step itself, the mirroring of
// bodies and colliders.
#include "engine/physics/bullet_world.h"

namespace pf {

using namespace bullet;
using Impl = PhysicsWorld::Impl;

namespace {

bool Usable(const Ref<Collider>& c) {
    Collider* p = c.get();
    return p && p->gameObject().activeInHierarchy();
}

// Trigger calls go to the collider's own object and to its body's object.
void TriggerReceivers(Collider& c, GameObject* out[2]) {
    out[0] = &c.gameObject();
    Rigidbody* r = c.attachedRigidbody();
    out[1] = r && &r->gameObject() != out[0] ? &r->gameObject() : nullptr;
}

}  // namespace

// ---- finding ----------------------------------------------------------------------------------

GameObject* bullet::Reporter(Collider& c) {
    Rigidbody* r = c.attachedRigidbody();
    return r ? &r->gameObject() : &c.gameObject();
}

// Which collider entry a Bullet object (and compound child index) stands for.
int Impl::ColliderAt(const btCollisionObject* o, int childIndex) const {
    int idx = o->getUserIndex();
    if (o->getUserIndex2() == kKindCollider) return idx;
    if (o->getUserIndex2() != kKindBody || idx < 0 || idx >= tables_.bodySlots()) return -1;
    const BodyEntry& b = tables_.body(idx);
    if (!b.live() || b.children().empty()) return -1;
    if (childIndex < 0 || childIndex >= static_cast<int>(b.children().size())) childIndex = 0;
    return b.children()[childIndex];
}

Vec3 Impl::VelocityOf(int c, bool pre) const {
    const ColliderEntry& e = tables_.collider(c);
    if (e.body() < 0) return e.sim().velocity();
    const BodySim& b = tables_.body(e.body()).sim();
    return pre && !b.kinematic() ? b.preStepVelocity() : b.velocity();
}

btScalar Impl::TriggerCallback::addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                                int index0, const btCollisionObjectWrapper* w1, int, int index1) {
    if (cp.getDistance() > 0) return 0;
    if (w0->getCollisionObject() == self)
        hits->emplace_back(w1->getCollisionObject(), index1);
    else
        hits->emplace_back(w0->getCollisionObject(), index0);
    return 0;
}

bool Impl::TriggerMayPair(int t, const btCollisionObject* o) const {
    const ColliderEntry& e = tables_.collider(t);
    int idx = o->getUserIndex();
    if (o->getUserIndex2() == kKindBody) {
        // Every collider of a body is on that body, so it moves and shares the body's entry.
        if (idx < 0 || idx >= tables_.bodySlots()) return false;
        const BodyEntry& b = tables_.body(idx);
        return b.live() && !b.children().empty() && idx != e.body();
    }
    if (o->getUserIndex2() != kKindCollider || idx < 0 || idx >= tables_.colliderSlots()) return false;
    if (idx == t || !(Moving(t) || Moving(idx))) return false;
    return e.body() < 0 || e.body() != tables_.collider(idx).body();
}

namespace {
bool HasTriggerHook(const GameObject& go) {
    for (const auto& c : go.components())
        if (c->hooks() & kHookTriggers) return true;
    return false;
}
}  // namespace

bool Impl::TriggerHeard(int c) const {
    const ColliderEntry& e = tables_.collider(c);
    const Collider* col = e.component();
    if (!col) return true;  // not known: measured
    if (HasTriggerHook(col->gameObject())) return true;
    if (e.body() < 0) return false;
    const Rigidbody* r = tables_.body(e.body()).component();
    return !r || HasTriggerHook(r->gameObject());
}

bool Impl::TriggerHeard(const btCollisionObject* o) const {
    int idx = o->getUserIndex();
    if (o->getUserIndex2() == kKindCollider) return TriggerHeard(idx);
    for (int c : tables_.body(idx).children())
        if (TriggerHeard(c)) return true;
    return false;
}

bool Impl::TriggerCallback::needsCollision(btBroadphaseProxy* proxy) const {
    if (!ContactResultCallback::needsCollision(proxy)) return false;
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // NOTE: a pair whose calls would reach no trigger hook on either side changes nothing, so it
    // costs no narrow-phase test (a bonus spinning on the floor, debris lying in a bonus).
    return world->TriggerMayPair(selfIndex, o) && (selfHeard || world->TriggerHeard(o));
}

// Marks a pair found this step; returns the new-pair record to fill, or null if it is already
// known (active, or found earlier this step).
FoundPair* Impl::Mark(int c0, int c1, bool trigger) {
    uint64_t ia = tables_.collider(c0).id(), ib = tables_.collider(c1).id();
    PairKey key = ia < ib ? PairKey{ia, ib} : PairKey{ib, ia};
    if (PairState* known = pairs_.Find(key)) {
        if (known->trigger == trigger) known->seenStep = steps_;
        return nullptr;
    }
    if (FoundPair* f = fresh_.Find(key)) return f;
    FoundPair& f = fresh_.Add();
    f.key = key;
    f.trigger = trigger;
    f.ca = ia < ib ? c0 : c1;
    f.cb = ia < ib ? c1 : c0;
    return &f;
}

void Impl::FindAndDeliver() {
    fresh_.Clear();
    FindSolidPairs();
    FindTriggerPairs();
    EndStalePairs();
    BeginFreshPairs();
}

// Solid pairs from the manifolds.
void Impl::FindSolidPairs() {
    int n = dispatcher_.getNumManifolds();
    for (int m = 0; m < n; ++m) {
        const btPersistentManifold* man = dispatcher_.getManifoldByIndexInternal(m);
        if (man->getNumContacts() == 0) continue;
        const btManifoldPoint& p0 = man->getContactPoint(0);
        int c0 = ColliderAt(man->getBody0(), p0.m_index0), c1 = ColliderAt(man->getBody1(), p0.m_index1);
        if (c0 < 0 || c1 < 0 || c0 == c1) continue;
        if (!Dynamic(c0) && !Dynamic(c1)) continue;
        int b0 = tables_.collider(c0).body();
        if (b0 >= 0 && b0 == tables_.collider(c1).body()) continue;
        if (FoundPair* f = Mark(c0, c1, false)) AddManifoldPoints(*man, c0, *f);
    }
}

// A new pair: its points re-measured at the poses after the step, as each side sees them.
void Impl::AddManifoldPoints(const btPersistentManifold& man, int c0, FoundPair& f) {
    const btTransform& t0 = man.getBody0()->getWorldTransform();
    const btTransform& t1 = man.getBody1()->getWorldTransform();
    bool zeroIsA = f.ca == c0;
    if (f.pointsForA.empty() && f.pointsForB.empty()) {
        f.velA = VelocityOf(f.ca, true);
        f.velB = VelocityOf(f.cb, true);
    }
    for (int k = 0; k < man.getNumContacts(); ++k) {
        const btManifoldPoint& p = man.getContactPoint(k);
        btVector3 pa = t0 * p.m_localPointA, pb = t1 * p.m_localPointB;
        float d = (pa - pb).dot(p.m_normalWorldOnB);
        if (d <= kTouchSlop) f.touching = true;
        Vec3 n1 = V(p.m_normalWorldOnB);  // on object 1, pointing to object 0
        // Object 0's side hears of the point on object 1 with object 1's normal, and back.
        ContactPoint for0{V(pb), n1, nullptr, nullptr};
        ContactPoint for1{V(pa), -n1, nullptr, nullptr};
        (zeroIsA ? f.pointsForA : f.pointsForB).push_back(for0);
        (zeroIsA ? f.pointsForB : f.pointsForA).push_back(for1);
    }
}

// Triggers by an exact contact test against the objects a pair could count with.
void Impl::FindTriggerPairs() {
    TriggerCallback cb;
    cb.world = this;
    cb.hits = &triggerHits_;
    cb.m_collisionFilterGroup = kQueryGroup;
    cb.m_collisionFilterMask = kSolidGroups | kTriggerGroup;
    for (int self = 0; self < tables_.colliderSlots(); ++self) {
        const ColliderEntry& e = tables_.collider(self);
        if (!e.live() || !e.sim().trigger() || !e.sim().inWorld()) continue;
        triggerHits_.clear();
        cb.self = e.sim().object();
        cb.selfIndex = self;
        cb.selfHeard = TriggerHeard(self);
        world_.contactTest(e.sim().object(), cb);
        for (auto& [obj, index] : triggerHits_) {
            int other = ColliderAt(obj, index);
            if (other < 0 || other == self) continue;
            if (!Moving(self) && !Moving(other)) continue;
            if (e.body() >= 0 && e.body() == tables_.collider(other).body()) continue;
            if (FoundPair* f = Mark(self, other, true)) f->touching = true;
        }
    }
}

// ---- ends and begins --------------------------------------------------------------------------

// Pairs not seen this step end (solid ones after their grace steps); triggers get their exit.
void Impl::EndStalePairs() {
    pairs_.EndUnless([&](const PairKey&, PairState& ps) {
        bool still = ps.seenStep == steps_;
        if (still) ps.missing = 0;
        return still || (!ps.trigger && ++ps.missing < kSolidGraceSteps && Usable(ps.a) && Usable(ps.b));
    });
}

void Impl::BeginFreshPairs() {
    const std::vector<FoundPair*>& begins = fresh_.TouchingByKey();
    // Record all begins before any handler runs, so removals in handlers end them cleanly.
    for (const FoundPair* f : begins) {
        PairState s;
        s.a = Ref<Collider>(tables_.collider(f->ca).component());
        s.b = Ref<Collider>(tables_.collider(f->cb).component());
        s.trigger = f->trigger;
        s.seenStep = steps_;
        pairs_.Insert(f->key, s);
    }
    DeliveryScratch::Delivering delivering(delivery_);
    DrainExits();
    for (const FoundPair* f : begins) {
        PairState* pair = pairs_.Find(f->key);
        if (!pair) continue;  // ended by an earlier handler
        pair->entered = true;
        Ref<Collider> a = pair->a, b = pair->b;
        if (f->trigger)
            DeliverTrigger(a, b, true);
        else
            DeliverCollision(a, b, *f);
        DrainExits();
    }
}

// ---- delivery ---------------------------------------------------------------------------------

// Calls fn(component) on every component of go while both colliders still exist. Returns false
// once either collider is gone.
template <class Fn>
bool Impl::CallAll(GameObject* go, ColliderRef a, ColliderRef b, Fn&& fn) {
    if (!go) return true;
    Ref<GameObject> g(go);
    if (!go->activeInHierarchy() || go->IsDestroying()) return true;
    DeliveryScratch::Receivers level(delivery_);
    std::vector<Ref<Component>>& list = level.list();
    for (auto& c : go->components()) list.emplace_back(c.get());
    for (auto& cr : list) {
        Component* c = cr.get();
        if (!c || c->IsDestroying()) continue;
        fn(*c);
        // The handler may have removed anything: check every handle again.
        if (!a.get() || !b.get()) return false;
        if (!g.get() || !g->activeInHierarchy()) return true;
    }
    return true;
}

void Impl::DeliverCollision(ColliderRef a, ColliderRef b, const FoundPair& f) {
    if (!Usable(a) || !Usable(b)) return;
    // NOTE: one Collision is reused for every contact (no allocation per contact); a nested
    // delivery, should a handler ever cause one, gets its own.
    DeliveryScratch::CollisionFor scratch(delivery_);
    Collision& col = scratch.get();
    auto fill = [&](Collider& self, Collider& other, const std::vector<ContactPoint>& pts, const Vec3& vSelf,
                    const Vec3& vOther) {
        col.gameObject = Reporter(other);
        col.collider = &other;
        col.rigidbody = other.attachedRigidbody();
        col.contacts.assign(pts.begin(), pts.end());
        for (auto& p : col.contacts) {
            p.thisCollider = &self;
            p.otherCollider = &other;
        }
        col.relativeVelocity = vOther - vSelf;
    };
    fill(*a, *b, f.pointsForA, f.velA, f.velB);
    if (!CallAll(Reporter(*a), a, b, [&](Component& c) { c.OnCollisionEnter(col); })) return;
    if (!Usable(a) || !Usable(b)) return;
    fill(*b, *a, f.pointsForB, f.velB, f.velA);
    CallAll(Reporter(*b), a, b, [&](Component& c) { c.OnCollisionEnter(col); });
}

void Impl::DeliverTrigger(ColliderRef a, ColliderRef b, bool enter) {
    for (int side = 0; side < 2; ++side) {
        const Ref<Collider>& self = side == 0 ? a : b;
        const Ref<Collider>& other = side == 0 ? b : a;
        if (!self.get() || !other.get()) return;
        GameObject* recv[2];
        TriggerReceivers(*self, recv);
        Ref<GameObject> second(recv[1]);
        for (int k = 0; k < 2; ++k) {
            GameObject* g = k == 0 ? recv[0] : second.get();
            if (!g || !self.get() || !other.get()) continue;
            bool ok = CallAll(g, a, b, [&](Component& c) {
                if (enter)
                    c.OnTriggerEnter(*other);
                else
                    c.OnTriggerExit(*other);
            });
            if (!ok) return;
        }
    }
}

void Impl::DrainExits() {
    while (pairs_.hasExits()) {
        Exit e = pairs_.TakeExit();
        DeliverTrigger(e.a, e.b, false);
    }
}

void Impl::FlushExits() {
    if (delivery_.delivering() || !pairs_.hasExits()) return;
    DeliveryScratch::Delivering delivering(delivery_);
    DrainExits();
}

}  // namespace pf
