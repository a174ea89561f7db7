// Physics world on Bullet: keeps one Bullet object per body (a compound of the colliders that
// belong to it), per static or code-moved collider and per trigger; mirrors transforms into
// Bullet before each step and back after it; finds contacts after each step (solid pairs from
// the persistent manifolds with their points re-measured at the new poses, triggers by an exact
// contact test) and delivers begin/end calls in collider-id order. Bullet objects carry an index
// into the world's tables (user index), never a pointer to a scene object.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <unordered_map>

#include "platform/log.h"
#include "platform/physics.h"

namespace pf {

namespace {

constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kQueryGroup = 64;  // rays and trigger tests
constexpr int kSolidGroups = kDynamicGroup | kStaticGroup | kKinematicGroup;
constexpr int kAll = btBroadphaseProxy::AllFilter;

// What a Bullet object stands for (its user index 2); user index 1 is the table slot.
enum ObjKind { kKindBody = 1, kKindCollider = 2 };

// A solid pair starts when its points come this close (re-measured after the step); it lasts
// while Bullet keeps any point for it.
constexpr float kTouchSlop = 0.005f;
// Bullet now and then drops a resting pair's manifold for a step and rebuilds it; a solid pair
// ends only after this many steps in a row without points.
constexpr int kSolidGraceSteps = 3;

btVector3 B(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion B(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Vec3 V(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
Quat Q(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// A cheap fingerprint of a transform chain: changes whenever this transform or any parent changes
// or the chain itself changes.
uint64_t ChainSig(const Transform* t, int* depth = nullptr) {
    uint64_t h = 1469598103934665603ull;
    int d = 0;
    for (; t; t = t->parent()) {
        h = (h ^ t->changeCount()) * 1099511628211ull;
        h = (h ^ reinterpret_cast<uintptr_t>(t)) * 1099511628211ull;
        ++d;
    }
    if (depth) *depth = d;
    return h;
}

struct ShapeKey {
    int kind = 0;  // 1 box, 2 capsule
    Vec3 a{0};     // box size / (radius, height, 0)
    Vec3 scale{1};
    bool operator==(const ShapeKey&) const = default;
};

// Linear drag as a per-step division by (1 + drag * dt), expressed as Bullet's damping.
float DampingFor(float drag, float dt) {
    if (drag <= 0) return 0;
    float d = 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
    return std::clamp(d, 0.0f, 1.0f);
}

}  // namespace

struct PhysicsWorld::Impl {
    struct ColliderEntry {
        Ref<Collider> ref;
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
        uint64_t sig = 0;
        Vec3 lastPos{0};
        Quat lastRot{1, 0, 0, 0};
    };
    struct BodyEntry {
        Ref<Rigidbody> ref;
        bool live = false;
        uint64_t id = 0;
        std::unique_ptr<btRigidBody> rb;
        std::unique_ptr<btCompoundShape> compound;
        std::vector<int> children;  // collider entries, in compound order
        std::vector<int> triggers;  // trigger colliders riding on this body
        bool dirty = true;          // compound must be rebuilt
        bool inWorld = false;
        bool kinematic = false;
        bool hasMovePos = false, hasMoveRot = false;
        Vec3 movePos{0};
        Quat moveRot{1, 0, 0, 0};
        uint64_t sig = 0;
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

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

    std::vector<ColliderEntry> colliders;
    std::vector<int> freeColliders;
    std::vector<BodyEntry> bodies;
    std::vector<int> freeBodies;
    std::unordered_map<const GameObject*, int> bodyOfObject;
    std::map<Key, PairState> active;
    std::vector<Exit> pendingExits;
    std::vector<Found> fresh;  // pairs first found this step
    std::vector<std::unique_ptr<btCollisionShape>> oldShapes;  // freed once no compound holds them
    bool delivering = false;
    bool topologyDirty = true;
    uint64_t steps = 0;
    float lastDt = Engine::kFixedStep;

    Impl() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // The solver's own shuffling stays off: same inputs, same results.
        world.getSolverInfo().m_solverMode &= ~SOLVER_RANDMIZE_ORDER;
    }
    ~Impl() {
        for (auto& c : colliders)
            if (c.object && c.inWorld) world.removeCollisionObject(c.object.get());
        for (auto& b : bodies)
            if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
    }

    // ---- tables -------------------------------------------------------------------------------
    int NewCollider() {
        if (!freeColliders.empty()) {
            int i = freeColliders.back();
            freeColliders.pop_back();
            return i;
        }
        colliders.emplace_back();
        return static_cast<int>(colliders.size()) - 1;
    }
    int NewBody() {
        if (!freeBodies.empty()) {
            int i = freeBodies.back();
            freeBodies.pop_back();
            return i;
        }
        bodies.emplace_back();
        return static_cast<int>(bodies.size()) - 1;
    }

    // ---- shapes and poses ---------------------------------------------------------------------
    static int KindOf(const Collider& c) {
        if (dynamic_cast<const BoxCollider*>(&c)) return 1;
        if (dynamic_cast<const CapsuleCollider*>(&c)) return 2;
        return 0;
    }
    static ShapeKey KeyOf(int kind, Collider& c, const Vec3& scale) {
        ShapeKey k;
        k.kind = kind;
        k.scale = glm::abs(scale);
        if (kind == 1) {
            k.a = static_cast<BoxCollider&>(c).size;
        } else if (kind == 2) {
            auto& cap = static_cast<CapsuleCollider&>(c);
            k.a = Vec3(cap.radius, cap.height, 0);
        }
        return k;
    }
    static Vec3 CenterOf(Collider& c) {
        switch (KindOf(c)) {
            case 1: return static_cast<BoxCollider&>(c).center;
            case 2: return static_cast<CapsuleCollider&>(c).center;
            default: return Vec3(0);
        }
    }
    // Builds the Bullet shape for a size/radius and object scale. A size or radius written as zero
    // or negative is a data fault: reported once per collider and replaced by 0.001. A zero object
    // scale is normal (things grow in from nothing and shrink away): it quietly gives a tiny shape,
    // rebuilt at full size as the scale grows.
    static constexpr float kFallbackSize = 0.001f;
    static std::unique_ptr<btCollisionShape> MakeShape(const ShapeKey& k, Collider& c) {
        auto report = [&c](const std::string& what) {
            if (c.reportedBadShape_) return;
            c.reportedBadShape_ = true;
            Log::Error(std::string(c.TypeName()) + " on '" + c.gameObject().Name() + "' has " + what);
        };
        if (k.kind == 1) {
            Vec3 size = k.a;
            for (int axis = 0; axis < 3; ++axis) {
                if (!(size[axis] > 0)) {
                    report("a zero or negative size; using 0.001");
                    size[axis] = kFallbackSize;
                }
            }
            Vec3 h = glm::max(size * k.scale * 0.5f, Vec3(kFallbackSize * 0.5f));
            auto s = std::make_unique<btBoxShape>(B(h));
            float m = std::min({h.x, h.y, h.z});
            if (m < 0.04f) s->setMargin(m * 0.5f);
            return s;
        }
        if (k.kind == 2) {
            float radius = k.a.x, height = k.a.y;
            if (!(radius > 0)) {
                report("a zero or negative radius; using 0.001");
                radius = kFallbackSize;
            }
            if (!(height >= 0)) {
                report("a negative height; using 0");
                height = 0;
            }
            float r = std::max(radius * std::max(k.scale.x, k.scale.z), kFallbackSize * 0.5f);
            float h = height * k.scale.y;
            float cyl = std::max(h - 2 * r, 0.0f);
            return std::make_unique<btCapsuleShape>(r, cyl);
        }
        return std::make_unique<btSphereShape>(kFallbackSize);
    }
    // The world pose of a collider's shape (its object's pose with the centre offset applied).
    static btTransform ShapePose(Collider& c) {
        Transform& t = c.transform();
        btTransform tr;
        tr.setOrigin(B(t.TransformPoint(CenterOf(c))));
        tr.setRotation(B(t.rotation()));
        return tr;
    }
    static btTransform ObjectPose(const Transform& t) {
        btTransform tr;
        tr.setOrigin(B(t.position()));
        tr.setRotation(B(t.rotation()));
        return tr;
    }

    // ---- colliders ----------------------------------------------------------------------------
    void AddCollider(Collider& c) {
        if (c.physicsIndex_ >= 0) return;
        int i = NewCollider();
        ColliderEntry& e = colliders[i];
        e = ColliderEntry{};
        e.ref = Ref<Collider>(&c);
        e.live = true;
        e.id = c.Id();
        c.physicsIndex_ = i;
        topologyDirty = true;
    }

    // Takes the collider's Bullet object out of the world and out of its body.
    void Detach(int i) {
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

    void RemoveCollider(Collider& c) {
        int i = c.physicsIndex_;
        if (i < 0 || i >= static_cast<int>(colliders.size())) return;
        c.physicsIndex_ = -1;
        RemoveColliderEntry(i);
        FlushExits();
    }
    void RemoveColliderEntry(int i) {
        ColliderEntry& e = colliders[i];
        if (!e.live) return;
        int body = e.body;
        Detach(i);
        if (body >= 0 && bodies[body].dirty) RebuildBody(body);  // never leave a freed shape inside
        EndPairsOf(e.id);
        e.shape.reset();
        e.live = false;
        e.ref = nullptr;
        freeColliders.push_back(i);
    }

    void EndPairsOf(uint64_t colliderId) {
        for (auto it = active.begin(); it != active.end();) {
            if (it->first.first == colliderId || it->first.second == colliderId) {
                if (it->second.trigger && it->second.entered) pendingExits.push_back({it->second.a, it->second.b});
                it = active.erase(it);
            } else {
                ++it;
            }
        }
    }

    // Places a standalone or trigger collider in the world with its current pose and role.
    void InsertOwnObject(int i, Collider& c) {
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
        btTransform pose = e.body >= 0 ? bodies[e.body].rb->getWorldTransform() * e.local : ShapePose(c);
        e.object->setWorldTransform(pose);
        e.object->setInterpolationWorldTransform(pose);
        if (e.builtTrigger) {
            world.addCollisionObject(e.object.get(), kTriggerGroup, kQueryGroup);
        } else if (auto* rb = btRigidBody::upcast(e.object.get())) {
            if (e.kinematic)
                world.addRigidBody(rb, kKinematicGroup, kAll ^ kStaticGroup ^ kKinematicGroup);
            else
                world.addRigidBody(rb, kStaticGroup, kAll ^ kStaticGroup ^ kKinematicGroup);
        }
        e.inWorld = true;
        e.placed = true;
    }

    int OwnerOf(Collider& c) {
        if (bodyOfObject.empty()) return -1;
        for (const Transform* t = &c.transform(); t; t = t->parent()) {
            auto it = bodyOfObject.find(&t->gameObject());
            if (it != bodyOfObject.end()) return it->second;
        }
        return -1;
    }

    // ---- bodies -------------------------------------------------------------------------------
    void AddBody(Rigidbody& r) {
        if (r.physicsIndex_ >= 0) return;
        if (bodyOfObject.count(&r.gameObject())) {
            Log::Error("'" + r.gameObject().Name() + "' has more than one Rigidbody; the extra one is ignored");
            return;
        }
        int i = NewBody();
        BodyEntry& b = bodies[i];
        b = BodyEntry{};
        b.ref = Ref<Rigidbody>(&r);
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
        b.sig = ChainSig(&r.transform(), &b.depth);
        r.physicsIndex_ = i;
        bodyOfObject[&r.gameObject()] = i;
        b.dirty = true;
        RebuildBody(i);
        b.rb->setLinearVelocity(B(r.velocity_));
        b.rb->setAngularVelocity(r.freezeRotation() ? btVector3(0, 0, 0) : B(r.angularVelocity_));
        topologyDirty = true;
    }

    void RemoveBody(Rigidbody& r) {
        int i = r.physicsIndex_;
        if (i < 0 || i >= static_cast<int>(bodies.size())) return;
        r.physicsIndex_ = -1;
        BodyEntry& b = bodies[i];
        if (!b.live) return;
        // The component keeps its last motion for when it comes back.
        r.velocity_ = V(b.rb->getLinearVelocity());
        r.angularVelocity_ = V(b.rb->getAngularVelocity());
        RemoveBodyEntry(i);
        FlushExits();
    }
    void RemoveBodyEntry(int i) {
        BodyEntry& b = bodies[i];
        // Its colliders become standalone at the next sync.
        for (int c : std::vector<int>(b.children)) Detach(c);
        for (int c : std::vector<int>(b.triggers)) Detach(c);
        if (b.inWorld) world.removeRigidBody(b.rb.get());
        b.inWorld = false;
        for (auto it = bodyOfObject.begin(); it != bodyOfObject.end(); ++it)
            if (it->second == i) {
                bodyOfObject.erase(it);
                break;
            }
        b.rb.reset();
        b.compound.reset();
        b.live = false;
        b.ref = nullptr;
        freeBodies.push_back(i);
        topologyDirty = true;
    }

    // Rebuilds the compound of a body from its solid colliders and re-inserts it with its settings.
    void RebuildBody(int i) {
        BodyEntry& b = bodies[i];
        Rigidbody* r = b.ref.get();
        if (!r) return;
        std::sort(b.children.begin(), b.children.end(),
                  [&](int x, int y) { return colliders[x].id < colliders[y].id; });
        auto compound = std::make_unique<btCompoundShape>(false);
        for (size_t k = 0; k < b.children.size(); ++k) {
            ColliderEntry& c = colliders[b.children[k]];
            compound->addChildShape(c.local, c.shape.get());
            c.childIndex = static_cast<int>(k);
        }
        if (b.inWorld) world.removeRigidBody(b.rb.get());
        b.inWorld = false;
        b.rb->setCollisionShape(compound.get());
        b.compound = std::move(compound);
        b.dirty = false;
        ApplySettings(i, /*reinsert=*/true);
    }

    void ApplySettings(int i, bool reinsert) {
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
        int flags = rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        float mass = r->mass();
        if (!(mass > 0)) mass = 1e-4f;
        if (kin) {
            rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
            rb->setMassProps(0, btVector3(0, 0, 0));
            rb->setActivationState(DISABLE_DEACTIVATION);
        } else {
            rb->setCollisionFlags(flags);
            btVector3 inertia(0, 0, 0);
            if (b.compound->getNumChildShapes() > 0) {
                b.compound->calculateLocalInertia(mass, inertia);
            } else {
                float s = 0.4f * mass * 0.25f;  // a ball of radius 0.5
                inertia.setValue(s, s, s);
            }
            rb->setMassProps(mass, inertia);
            if (rb->getActivationState() == DISABLE_DEACTIVATION) rb->forceActivationState(ACTIVE_TAG);
        }
        rb->updateInertiaTensor();
        rb->setDamping(DampingFor(r->drag(), lastDt), DampingFor(0.05f, lastDt));
        if (r->freezeRotation()) {
            rb->setAngularFactor(btVector3(0, 0, 0));
            rb->setAngularVelocity(btVector3(0, 0, 0));
        } else {
            rb->setAngularFactor(btVector3(1, 1, 1));
        }
        if (reinsert || !b.inWorld) {
            bool empty = b.compound->getNumChildShapes() == 0;
            int group = empty ? 0 : (kin ? kKinematicGroup : kDynamicGroup);
            int mask = empty ? 0 : (kin ? (kAll ^ kStaticGroup ^ kKinematicGroup) : kAll);
            world.addRigidBody(rb, group, mask);
            b.inWorld = true;
        }
        ApplyGravity(i);
        rb->activate(true);
    }

    void ApplyGravity(int i) {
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

    BodyEntry* BodyOf(const Rigidbody& r) {
        int i = r.physicsIndex_;
        if (i < 0 || i >= static_cast<int>(bodies.size()) || !bodies[i].live) return nullptr;
        return &bodies[i];
    }

    // ---- sync ---------------------------------------------------------------------------------
    void Sync() {
        // Entries whose component vanished without saying goodbye.
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].live && !bodies[i].ref.get()) RemoveBodyEntry(static_cast<int>(i));
        for (size_t i = 0; i < colliders.size(); ++i)
            if (colliders[i].live && !colliders[i].ref.get()) RemoveColliderEntry(static_cast<int>(i));

        // Bodies: code moves, MovePosition.
        for (size_t i = 0; i < bodies.size(); ++i) {
            BodyEntry& b = bodies[i];
            if (!b.live) continue;
            Rigidbody* r = b.ref.get();
            Transform& t = r->transform();
            uint64_t sig = ChainSig(&t, &b.depth);
            bool moved = sig != b.sig;
            btTransform pose = b.rb->getWorldTransform();
            if (moved) {
                pose = ObjectPose(t);
                b.sig = sig;
            }
            if (b.hasMovePos) pose.setOrigin(B(b.movePos));
            if (b.hasMoveRot) pose.setRotation(B(b.moveRot));
            if (moved || b.hasMovePos || b.hasMoveRot) {
                if (b.kinematic) {
                    b.rb->setWorldTransform(pose);  // Bullet derives the kinematic velocity
                } else {
                    b.rb->setWorldTransform(pose);
                    b.rb->setInterpolationWorldTransform(pose);
                    b.rb->activate(true);
                }
                if (b.inWorld) world.updateSingleAabb(b.rb.get());
                if (b.hasMovePos || b.hasMoveRot) {
                    // Show the new pose on the transform now; the step writes it again.
                    if (!b.kinematic) {
                        t.SetPosition(V(pose.getOrigin()));
                        t.SetRotation(Q(pose.getRotation()));
                        b.sig = ChainSig(&t);
                    }
                }
                b.hasMovePos = b.hasMoveRot = false;
            }
        }

        // Colliders: owner, role, shape, pose.
        for (size_t i = 0; i < colliders.size(); ++i) {
            ColliderEntry& e = colliders[i];
            if (!e.live) continue;
            Collider* c = e.ref.get();
            Transform& t = c->transform();
            uint64_t sig = ChainSig(&t);
            bool chainChanged = sig != e.sig || !e.placed;
            int owner = OwnerOf(*c);
            bool trig = c->isTrigger();
            Vec3 scale = chainChanged ? t.lossyScale() : e.key.scale;
            ShapeKey key = KeyOf(e.key.kind ? e.key.kind : KindOf(*c), *c, scale);
            bool rebuildShape = !e.shape || !(key == e.key);
            bool roleChanged = owner != e.body || trig != e.builtTrigger || !e.placed;
            if (trig != e.builtTrigger && e.placed) EndPairsOf(e.id);
            if (rebuildShape || roleChanged) {
                Detach(static_cast<int>(i));
                if (rebuildShape) {
                    if (e.shape) oldShapes.push_back(std::move(e.shape));
                    e.shape = MakeShape(key, *c);
                    e.key = key;
                }
                e.builtTrigger = trig;
                e.body = owner;
                if (owner >= 0) {
                    BodyEntry& b = bodies[owner];
                    e.local = b.rb->getWorldTransform().inverse() * ShapePose(*c);
                    if (trig) {
                        b.triggers.push_back(static_cast<int>(i));
                        InsertOwnObject(static_cast<int>(i), *c);
                    } else {
                        b.children.push_back(static_cast<int>(i));
                        b.dirty = true;
                    }
                } else {
                    InsertOwnObject(static_cast<int>(i), *c);
                }
                e.placed = true;
                e.sig = sig;
                e.lastPos = t.position();
                e.lastRot = t.rotation();
                continue;
            }
            if (!chainChanged) continue;
            e.sig = sig;
            if (e.body >= 0) {
                // Moved relative to its body (animated limbs): update the compound child.
                BodyEntry& b = bodies[e.body];
                btTransform bodyPose = ObjectPose(b.ref->transform());
                btTransform local = bodyPose.inverse() * ShapePose(*c);
                if (!(local.getOrigin() == e.local.getOrigin()) || !(local.getRotation() == e.local.getRotation())) {
                    e.local = local;
                    if (!e.builtTrigger && !b.dirty && e.childIndex >= 0)
                        b.compound->updateChildTransform(e.childIndex, local, true);
                }
                if (e.builtTrigger) PlaceRider(static_cast<int>(i));
            } else {
                Vec3 p = t.position();
                Quat q = t.rotation();
                if (p == e.lastPos && q == e.lastRot) continue;
                e.lastPos = p;
                e.lastRot = q;
                if (!e.kinematic) {
                    // Moved by code: from now on it follows its transform as a kinematic collider.
                    e.kinematic = true;
                    if (!e.builtTrigger) {
                        InsertOwnObject(static_cast<int>(i), *c);
                        continue;
                    }
                }
                btTransform pose = ShapePose(*c);
                e.object->setWorldTransform(pose);
                if (e.builtTrigger) e.object->setInterpolationWorldTransform(pose);
                world.updateSingleAabb(e.object.get());
            }
        }

        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].live && bodies[i].dirty) RebuildBody(static_cast<int>(i));
        oldShapes.clear();
        topologyDirty = false;
        FlushExits();
    }

    // Puts a trigger that rides on a body at the body's pose.
    void PlaceRider(int i) {
        ColliderEntry& e = colliders[i];
        if (!e.object || e.body < 0) return;
        btTransform pose = bodies[e.body].rb->getWorldTransform() * e.local;
        e.object->setWorldTransform(pose);
        e.object->setInterpolationWorldTransform(pose);
        world.updateSingleAabb(e.object.get());
    }

    // ---- step ---------------------------------------------------------------------------------
    void Step(float dt) {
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

    void WriteBack() {
        // Parents before children, so a nested body keeps the pose physics gave it.
        std::vector<int> order;
        order.reserve(bodies.size());
        for (size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].live) order.push_back(static_cast<int>(i));
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return bodies[a].depth < bodies[b].depth; });
        for (int i : order) {
            BodyEntry& b = bodies[i];
            if (b.kinematic || !b.rb->isActive()) continue;
            Rigidbody* r = b.ref.get();
            const btTransform& tr = b.rb->getWorldTransform();
            r->transform().SetPosition(V(tr.getOrigin()));
            r->transform().SetRotation(Q(tr.getRotation()));
        }
        for (int i : order) {
            BodyEntry& b = bodies[i];
            b.sig = ChainSig(&b.ref->transform(), &b.depth);
            for (int c : b.children) colliders[c].sig = ChainSig(&colliders[c].ref->transform());
            for (int c : b.triggers) {
                PlaceRider(c);
                colliders[c].sig = ChainSig(&colliders[c].ref->transform());
            }
        }
    }

    // Which collider entry a Bullet object (and compound child index) stands for.
    int ColliderAt(const btCollisionObject* o, int childIndex) const {
        int idx = o->getUserIndex();
        if (o->getUserIndex2() == kKindCollider) return idx;
        if (o->getUserIndex2() != kKindBody || idx < 0 || idx >= static_cast<int>(bodies.size())) return -1;
        const BodyEntry& b = bodies[idx];
        if (!b.live || b.children.empty()) return -1;
        if (childIndex < 0 || childIndex >= static_cast<int>(b.children.size())) childIndex = 0;
        return b.children[childIndex];
    }
    // Whether a collider can move (on a body, or a collider moved by code).
    bool Moving(int c) const { return colliders[c].body >= 0 || colliders[c].kinematic; }
    bool Dynamic(int c) const { return colliders[c].body >= 0 && !bodies[colliders[c].body].kinematic; }
    Vec3 VelocityOf(int c, bool pre) const {
        const ColliderEntry& e = colliders[c];
        if (e.body >= 0) {
            const BodyEntry& b = bodies[e.body];
            return pre && !b.kinematic ? b.preVel : V(b.rb->getLinearVelocity());
        }
        if (e.kinematic && e.object)
            if (auto* rb = btRigidBody::upcast(e.object.get())) return V(rb->getLinearVelocity());
        return Vec3(0);
    }

    struct TriggerCallback : btCollisionWorld::ContactResultCallback {
        const btCollisionObject* self;
        std::vector<std::pair<const btCollisionObject*, int>> hits;
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            if (cp.getDistance() > 0) return 0;
            if (w0->getCollisionObject() == self)
                hits.emplace_back(w1->getCollisionObject(), index1);
            else
                hits.emplace_back(w0->getCollisionObject(), index0);
            return 0;
        }
    };

    // Marks a pair found this step; returns the new-pair record to fill, or null if it is already
    // known (active, or found earlier this step).
    Found* Mark(int c0, int c1, bool trigger) {
        uint64_t ia = colliders[c0].id, ib = colliders[c1].id;
        Key key = ia < ib ? Key{ia, ib} : Key{ib, ia};
        auto it = active.find(key);
        if (it != active.end()) {
            if (it->second.trigger == trigger) it->second.seenStep = steps;
            return nullptr;
        }
        for (size_t k = 0; k < fresh.size(); ++k)
            if (fresh[k].key == key) return &fresh[k];
        fresh.emplace_back();
        Found& f = fresh.back();
        f.key = key;
        f.trigger = trigger;
        f.ca = ia < ib ? c0 : c1;
        f.cb = ia < ib ? c1 : c0;
        return &f;
    }

    void FindAndDeliver() {
        fresh.clear();

        // Solid pairs from the manifolds.
        int n = dispatcher.getNumManifolds();
        for (int m = 0; m < n; ++m) {
            btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
            int np = man->getNumContacts();
            if (np == 0) continue;
            const btCollisionObject* o0 = man->getBody0();
            const btCollisionObject* o1 = man->getBody1();
            const btManifoldPoint& p0 = man->getContactPoint(0);
            int c0 = ColliderAt(o0, p0.m_index0), c1 = ColliderAt(o1, p0.m_index1);
            if (c0 < 0 || c1 < 0 || c0 == c1) continue;
            if (!Dynamic(c0) && !Dynamic(c1)) continue;
            if (colliders[c0].body >= 0 && colliders[c0].body == colliders[c1].body) continue;
            Found* f = Mark(c0, c1, false);
            if (!f) continue;
            // A new pair: re-measure its points at the poses after the step.
            const btTransform& t0 = o0->getWorldTransform();
            const btTransform& t1 = o1->getWorldTransform();
            bool zeroIsA = f->ca == c0;
            if (f->pointsForA.empty() && f->pointsForB.empty()) {
                f->velA = VelocityOf(f->ca, true);
                f->velB = VelocityOf(f->cb, true);
            }
            for (int k = 0; k < np; ++k) {
                const btManifoldPoint& p = man->getContactPoint(k);
                btVector3 pa = t0 * p.m_localPointA, pb = t1 * p.m_localPointB;
                float d = (pa - pb).dot(p.m_normalWorldOnB);
                if (d <= kTouchSlop) f->touching = true;
                Vec3 n1 = V(p.m_normalWorldOnB);  // on object 1, pointing to object 0
                // Object 0's side hears of the point on object 1 with object 1's normal, and back.
                ContactPoint for0{V(pb), n1, nullptr, nullptr};
                ContactPoint for1{V(pa), -n1, nullptr, nullptr};
                (zeroIsA ? f->pointsForA : f->pointsForB).push_back(for0);
                (zeroIsA ? f->pointsForB : f->pointsForA).push_back(for1);
            }
        }

        // Triggers by an exact contact test.
        for (size_t i = 0; i < colliders.size(); ++i) {
            ColliderEntry& e = colliders[i];
            if (!e.live || !e.builtTrigger || !e.inWorld) continue;
            TriggerCallback cb;
            cb.self = e.object.get();
            cb.m_collisionFilterGroup = kQueryGroup;
            cb.m_collisionFilterMask = kSolidGroups | kTriggerGroup;
            world.contactTest(e.object.get(), cb);
            int self = static_cast<int>(i);
            for (auto& [obj, index] : cb.hits) {
                int other = ColliderAt(obj, index);
                if (other < 0 || other == self) continue;
                if (!Moving(self) && !Moving(other)) continue;
                if (e.body >= 0 && e.body == colliders[other].body) continue;
                if (Found* f = Mark(self, other, true)) f->touching = true;
            }
        }

        // Ends first (pairs not seen this step), then begins, each in key order.
        for (auto it = active.begin(); it != active.end();) {
            PairState& ps = it->second;
            bool still = ps.seenStep == steps;
            if (still) ps.missing = 0;
            if (still || (!ps.trigger && ++ps.missing < kSolidGraceSteps && Usable(ps.a) && Usable(ps.b))) {
                ++it;
                continue;
            }
            if (ps.trigger && ps.entered) pendingExits.push_back({ps.a, ps.b});
            it = active.erase(it);
        }
        std::vector<Found*> begins;
        for (auto& f : fresh)
            if (f.touching) begins.push_back(&f);
        std::sort(begins.begin(), begins.end(), [](const Found* x, const Found* y) { return x->key < y->key; });
        // Record all begins before any handler runs, so removals in handlers end them cleanly.
        for (Found* f : begins) {
            PairState s;
            s.a = Ref<Collider>(colliders[f->ca].ref.get());
            s.b = Ref<Collider>(colliders[f->cb].ref.get());
            s.trigger = f->trigger;
            s.seenStep = steps;
            active[f->key] = s;
        }
        delivering = true;
        DrainExits();
        for (Found* f : begins) {
            auto it = active.find(f->key);
            if (it == active.end()) continue;  // ended by an earlier handler
            it->second.entered = true;
            Ref<Collider> a = it->second.a, b = it->second.b;
            if (f->trigger)
                DeliverTrigger(a, b, true);
            else
                DeliverCollision(a, b, *f);
            DrainExits();
        }
        delivering = false;
    }

    // ---- delivery -----------------------------------------------------------------------------
    static bool Usable(const Ref<Collider>& c) {
        Collider* p = c.get();
        return p && p->gameObject().activeInHierarchy();
    }
    // The scene object whose components hear about a solid contact of this collider.
    static GameObject* Reporter(Collider& c) {
        Rigidbody* r = c.attachedRigidbody();
        return r ? &r->gameObject() : &c.gameObject();
    }
    static std::vector<Ref<Component>> ComponentsOf(GameObject& g) {
        std::vector<Ref<Component>> out;
        out.reserve(g.components().size());
        for (auto& c : g.components()) out.emplace_back(c.get());
        return out;
    }

    // Calls fn(component) on every component of go while both colliders still exist.
    template <class Fn>
    static bool CallAll(GameObject* go, const Ref<Collider>& a, const Ref<Collider>& b, Fn&& fn) {
        if (!go) return true;
        Ref<GameObject> g(go);
        if (!go->activeInHierarchy() || go->IsDestroying()) return true;
        for (auto& cr : ComponentsOf(*go)) {
            Component* c = cr.get();
            if (!c || c->IsDestroying()) continue;
            fn(*c);
            // The handler may have removed anything: check every handle again.
            if (!a.get() || !b.get()) return false;
            if (!g.get() || !g->activeInHierarchy()) return true;
        }
        return true;
    }

    void DeliverCollision(const Ref<Collider>& a, const Ref<Collider>& b, const Found& f) {
        if (!Usable(a) || !Usable(b)) return;
        auto build = [&](Collider& self, Collider& other, const std::vector<ContactPoint>& pts, const Vec3& vSelf,
                         const Vec3& vOther) {
            Collision col;
            col.gameObject = Reporter(other);
            col.collider = &other;
            col.rigidbody = other.attachedRigidbody();
            col.contacts = pts;
            for (auto& p : col.contacts) {
                p.thisCollider = &self;
                p.otherCollider = &other;
            }
            col.relativeVelocity = vOther - vSelf;
            return col;
        };
        {
            Collision col = build(*a, *b, f.pointsForA, f.velA, f.velB);
            if (!CallAll(Reporter(*a), a, b, [&](Component& c) { c.OnCollisionEnter(col); })) return;
        }
        if (!Usable(a) || !Usable(b)) return;
        Collision col = build(*b, *a, f.pointsForB, f.velB, f.velA);
        CallAll(Reporter(*b), a, b, [&](Component& c) { c.OnCollisionEnter(col); });
    }

    // Trigger calls go to the collider's own object and to its body's object.
    static void TriggerReceivers(Collider& c, GameObject* out[2]) {
        out[0] = &c.gameObject();
        Rigidbody* r = c.attachedRigidbody();
        out[1] = r && &r->gameObject() != out[0] ? &r->gameObject() : nullptr;
    }

    void DeliverTrigger(const Ref<Collider>& a, const Ref<Collider>& b, bool enter) {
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

    void DrainExits() {
        while (!pendingExits.empty()) {
            Exit e = pendingExits.front();
            pendingExits.erase(pendingExits.begin());
            DeliverTrigger(e.a, e.b, false);
        }
    }
    void FlushExits() {
        if (delivering || pendingExits.empty()) return;
        delivering = true;
        DrainExits();
        delivering = false;
    }

    // ---- rays ---------------------------------------------------------------------------------
    struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
        using ClosestRayResultCallback::ClosestRayResultCallback;
        int child = -1;
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            btScalar f = ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
            child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            return f;
        }
    };

    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitTriggers) {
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

    size_t ActiveCount() const { return active.size(); }
};

// ---- PhysicsWorld ---------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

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

void PhysicsWorld::OnSceneUnloaded() {
    impl_->pendingExits.clear();
}

// ---- components (the parts that talk to Bullet) ---------------------------------------------------

static PhysicsWorld* ExistingWorld() {
    return Engine::Running() ? Engine::Get().FindModule<PhysicsWorld>() : nullptr;
}

void Collider::OnEnable() { PhysicsWorld::Get().impl().AddCollider(*this); }
void Collider::OnDisable() {
    if (auto* w = ExistingWorld()) w->impl().RemoveCollider(*this);
}
void Collider::OnDestroy() {
    if (auto* w = ExistingWorld()) w->impl().RemoveCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (auto* w = ExistingWorld(); w && physicsIndex_ >= 0) {
        auto& m = w->impl();
        auto& e = m.colliders[physicsIndex_];
        if (e.live && e.placed) return e.body >= 0 ? m.bodies[e.body].ref.get() : nullptr;
    }
    for (const Transform* t = &transform(); t; t = t->parent())
        for (auto* r : t->gameObject().GetComponents<Rigidbody>())
            if (r->physicsIndex_ >= 0) return r;
    return nullptr;
}

void Rigidbody::OnEnable() { PhysicsWorld::Get().impl().AddBody(*this); }
void Rigidbody::OnDisable() {
    if (auto* w = ExistingWorld()) w->impl().RemoveBody(*this);
}
void Rigidbody::OnDestroy() {
    if (auto* w = ExistingWorld()) w->impl().RemoveBody(*this);
}

namespace {
PhysicsWorld::Impl::BodyEntry* Entry(const Rigidbody& r) {
    if (r.physicsIndex_ < 0) return nullptr;
    auto* w = ExistingWorld();
    return w ? w->impl().BodyOf(r) : nullptr;
}
void Reapply(Rigidbody& r, bool reinsert) {
    if (r.physicsIndex_ < 0) return;
    if (auto* w = ExistingWorld())
        if (w->impl().BodyOf(r)) w->impl().ApplySettings(r.physicsIndex_, reinsert);
}
}  // namespace

void Rigidbody::SetMass(float m) {
    if (!(m > 0)) {
        Log::Error("Rigidbody on '" + gameObject().Name() + "': mass must be above 0 (got " + std::to_string(m) + ")");
        return;
    }
    mass_ = m;
    Reapply(*this, false);
}
void Rigidbody::SetUseGravity(bool g) {
    useGravity_ = g;
    Reapply(*this, false);
}
void Rigidbody::SetKinematic(bool k) {
    isKinematic_ = k;
    Reapply(*this, false);
}
void Rigidbody::SetFreezeRotation(bool f) {
    freezeRotation_ = f;
    Reapply(*this, false);
}
void Rigidbody::SetDrag(float d) {
    drag_ = std::max(d, 0.0f);
    Reapply(*this, false);
}

Vec3 Rigidbody::velocity() const {
    auto* e = Entry(*this);
    return e ? V(e->rb->getLinearVelocity()) : velocity_;
}
void Rigidbody::SetVelocity(const Vec3& v) {
    velocity_ = v;
    if (auto* e = Entry(*this)) {
        if (e->kinematic) return;
        e->rb->setLinearVelocity(B(v));
        if (!IsZero(v)) e->rb->activate(true);
    }
}
Vec3 Rigidbody::angularVelocity() const {
    auto* e = Entry(*this);
    return e ? V(e->rb->getAngularVelocity()) : angularVelocity_;
}
void Rigidbody::SetAngularVelocity(const Vec3& w) {
    angularVelocity_ = freezeRotation_ ? Vec3(0) : w;
    if (auto* e = Entry(*this)) {
        if (e->kinematic) return;
        e->rb->setAngularVelocity(B(angularVelocity_));
        if (!IsZero(w)) e->rb->activate(true);
    }
}
void Rigidbody::AddForce(const Vec3& f, ForceMode mode) {
    auto* e = Entry(*this);
    if (!e || e->kinematic) return;
    btRigidBody& rb = *e->rb;
    switch (mode) {
        case ForceMode::Force: rb.applyCentralForce(B(f)); break;
        case ForceMode::Acceleration: rb.applyCentralForce(B(f * mass_)); break;
        case ForceMode::Impulse: rb.setLinearVelocity(rb.getLinearVelocity() + B(f / mass_)); break;
        case ForceMode::VelocityChange: rb.setLinearVelocity(rb.getLinearVelocity() + B(f)); break;
    }
    rb.activate(true);
}
void Rigidbody::MovePosition(const Vec3& p) {
    if (auto* e = Entry(*this)) {
        e->hasMovePos = true;
        e->movePos = p;
    } else {
        transform().SetPosition(p);
    }
}
void Rigidbody::MoveRotation(const Quat& q) {
    if (auto* e = Entry(*this)) {
        e->hasMoveRot = true;
        e->moveRot = q;
    } else {
        transform().SetRotation(q);
    }
}
Vec3 Rigidbody::position() const {
    auto* e = Entry(*this);
    return e ? V(e->rb->getWorldTransform().getOrigin()) : transform().position();
}
Quat Rigidbody::rotation() const {
    auto* e = Entry(*this);
    return e ? Q(e->rb->getWorldTransform().getRotation()) : transform().rotation();
}
bool Rigidbody::IsSleeping() const {
    auto* e = Entry(*this);
    return e && e->rb->getActivationState() == ISLAND_SLEEPING;
}
void Rigidbody::WakeUp() {
    if (auto* e = Entry(*this)) e->rb->activate(true);
}

}  // namespace pf
