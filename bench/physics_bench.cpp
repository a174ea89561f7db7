// One fixed physics step of an arena-sized world (a hero capsule, two enemy capsules, floor, four
// walls, twenty props, fifty loose debris boxes): our world (sync, step, write-back, contact
// finding and delivery) against bare Bullet stepping the same bodies. Both run the same cycle of
// states: the world is rebuilt (untimed) every kCycle steps and the walkers are driven the same way.
// The "allocs" counter is heap allocations per timed step (malloc, calloc and realloc, which
// operator new and Bullet's allocator both end in), counted by the hooks below; "allocs_steady"
// counts only the steps from kSettled on in each cycle, once the debris has landed (the first
// steps of a new world grow its lists and Bullet's pair tables).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/physics/bullet_world.h"
#include "engine/scene.h"

using namespace pf;

// ---- allocation hooks (glibc: the real functions under their __libc_ names) -------------------

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<long> g_allocations{0};
}

extern "C" {
void* malloc(size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

namespace {

constexpr int kCycle = 250;
constexpr int kSettled = 50;
constexpr float kStep = 0.02f;

struct Item {
    enum Kind { Box, Capsule } kind;
    Vec3 pos;
    Vec3 size;  // box size, or (radius, height, 0)
    float mass;  // 0 = static
};

// The arena: everything in one list so both worlds get identical bodies.
std::vector<Item> Arena() {
    std::vector<Item> v;
    v.push_back({Item::Box, {0, -0.5f, 0}, {30, 1, 30}, 0});
    v.push_back({Item::Box, {15.5f, 1.5f, 0}, {1, 3, 30}, 0});
    v.push_back({Item::Box, {-15.5f, 1.5f, 0}, {1, 3, 30}, 0});
    v.push_back({Item::Box, {0, 1.5f, 15.5f}, {30, 3, 1}, 0});
    v.push_back({Item::Box, {0, 1.5f, -15.5f}, {30, 3, 1}, 0});
    for (int i = 0; i < 20; ++i)
        v.push_back({Item::Box, {-12.0f + (i % 5) * 6.0f, 0.5f, -12.0f + (i / 5) * 6.0f}, {1.2f, 1, 1.2f}, 0});
    // Walkers: capsules with their centre 1 m above their feet.
    v.push_back({Item::Capsule, {0, 0, 0}, {0.5f, 2, 0}, 2});
    v.push_back({Item::Capsule, {5, 0, 5}, {0.5f, 2, 0}, 2});
    v.push_back({Item::Capsule, {-5, 0, -5}, {0.5f, 2, 0}, 2});
    for (int i = 0; i < 50; ++i) {
        float a = i * 0.7f, r = 2.0f + (i % 10) * 0.9f;
        v.push_back({Item::Box, {std::cos(a) * r, 0.2f + (i / 10) * 0.45f, std::sin(a) * r}, {0.4f, 0.4f, 0.4f}, 0.5f});
    }
    return v;
}

Vec3 WalkVelocity(int walker, int step) {
    float t = step * kStep * 0.8f + walker * 2.1f;
    return Vec3(std::cos(t) * 4.0f, 0, std::sin(t) * 4.0f);
}

class HitCounter : public Component {
    PF_TYPE(HitCounter)
public:
    long hits = 0;
    void OnCollisionEnter(const Collision& c) override { hits += static_cast<long>(c.contacts.size()); }
    void OnTriggerEnter(Collider&) override { ++hits; }
};

struct OurWorld {
    std::vector<Rigidbody*> walkers;
    void Build() {
        Engine::Boot(EngineOptions{});
        for (const Item& it : Arena()) {
            GameObject* g = CreateGameObject("item");
            g->transform().SetPosition(it.pos);
            if (it.kind == Item::Box) {
                g->AddComponent<BoxCollider>()->size = it.size;
            } else {
                auto* c = g->AddComponent<CapsuleCollider>();
                c->radius = it.size.x;
                c->height = it.size.y;
                c->center = Vec3(0, 1, 0);
            }
            if (it.mass > 0) {
                auto* r = g->AddComponent<Rigidbody>();
                r->SetMass(it.mass);
                if (it.kind == Item::Capsule) {
                    r->SetFreezeRotation(true);
                    walkers.push_back(r);
                }
                g->AddComponent<HitCounter>();
            }
        }
        PhysicsWorld::Get().Sync();
    }
    void Step(int step) {
        for (size_t i = 0; i < walkers.size(); ++i) {
            Vec3 v = WalkVelocity(static_cast<int>(i), step);
            v.y = walkers[i]->velocity().y;
            walkers[i]->SetVelocity(v);
        }
        PhysicsWorld::Get().PhysicsStep(kStep);
    }
    ~OurWorld() { Engine::Shutdown(); }
};

struct BareWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody*> walkers;
    void Build() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // The settings our world runs Bullet with (sleep time, boxes refreshed only when moving).
        gDeactivationTime = bullet::kSleepAfterSeconds;
        world.setForceUpdateAllAabbs(false);
        for (const Item& it : Arena()) {
            btTransform tr = btTransform::getIdentity();
            if (it.kind == Item::Box) {
                shapes.push_back(std::make_unique<btBoxShape>(btVector3(it.size.x, it.size.y, it.size.z) * 0.5f));
                tr.setOrigin(btVector3(it.pos.x, it.pos.y, it.pos.z));
            } else {
                shapes.push_back(std::make_unique<btCapsuleShape>(it.size.x, it.size.y - 2 * it.size.x));
                tr.setOrigin(btVector3(it.pos.x, it.pos.y + 1, it.pos.z));
            }
            btVector3 inertia(0, 0, 0);
            if (it.mass > 0) shapes.back()->calculateLocalInertia(it.mass, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(it.mass, nullptr, shapes.back().get(), inertia);
            info.m_startWorldTransform = tr;
            bodies.push_back(std::make_unique<btRigidBody>(info));
            btRigidBody* b = bodies.back().get();
            if (it.kind == Item::Capsule) {
                b->setAngularFactor(btVector3(0, 0, 0));
                walkers.push_back(b);
            }
            world.addRigidBody(b);
        }
    }
    void Step(int step) {
        for (size_t i = 0; i < walkers.size(); ++i) {
            Vec3 v = WalkVelocity(static_cast<int>(i), step);
            walkers[i]->setLinearVelocity(btVector3(v.x, walkers[i]->getLinearVelocity().y(), v.z));
            walkers[i]->activate(true);
        }
        world.stepSimulation(kStep, 0);
    }
    ~BareWorld() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
};

template <class W>
void RunCycles(benchmark::State& state) {
    std::unique_ptr<W> w;
    int step = kCycle;
    long untimed = 0, steady = 0, steadySteps = 0;
    long before = g_allocations.load();
    for (auto _ : state) {
        if (step == kCycle) {
            state.PauseTiming();
            long t0 = g_allocations.load();
            w.reset();
            w = std::make_unique<W>();
            w->Build();
            step = 0;
            untimed += g_allocations.load() - t0;
            state.ResumeTiming();
        }
        long a0 = g_allocations.load();
        bool settled = step >= kSettled;
        w->Step(step++);
        if (settled) {
            steady += g_allocations.load() - a0;
            ++steadySteps;
        }
    }
    long timed = g_allocations.load() - before - untimed;
    state.counters["allocs"] = benchmark::Counter(double(timed) / double(state.iterations()));
    state.counters["allocs_steady"] = benchmark::Counter(double(steady) / double(std::max(steadySteps, 1L)));
    w.reset();
}

void BM_ArenaStep_OurWorld(benchmark::State& state) { RunCycles<OurWorld>(state); }
void BM_ArenaStep_BareBullet(benchmark::State& state) { RunCycles<BareWorld>(state); }

}  // namespace

BENCHMARK(BM_ArenaStep_BareBullet)->Iterations(kCycle * 12)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArenaStep_OurWorld)->Iterations(kCycle * 12)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
