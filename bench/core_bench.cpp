// Engine-core costs: creating and destroying scene objects, the update loop, pending timed
// routines plus running tweens advanced by one frame (with heap allocations per frame counted),
// and the visibility pass over moving renderers.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/tween.h"

#include "count_allocations.h"

using namespace pf;

namespace {
class A : public Component {
    PF_TYPE(A)
public:
    int x = 0;
    void Describe(Fields& f) override { f("x", x); }
};
class B : public Component {
    PF_TYPE(B)
public:
    float y = 0;
};
class Ticker : public Component {
    PF_TYPE(Ticker)
public:
    int ticks = 0;
    void Update() override { ++ticks; }
    Routine Wait(float s) {
        for (;;) co_await Seconds(s);
    }
};
// Turns its object a little every frame, as a spinning bonus or a walking enemy's limb does.
class Spinner : public Component {
    PF_TYPE(Spinner)
public:
    void Update() override { transform().SetLocalEulerAngles({0, angle += 1.0f, 0}); }
    float angle = 0;
};
// Hears OnBecameInvisible, as a loose piece does.
class Hearer : public Component {
    PF_TYPE(Hearer)
public:
    void OnBecameInvisible() override { ++told; }
    int told = 0;
};
PF_REGISTER_COMPONENT(A);
PF_REGISTER_COMPONENT(Spinner);
PF_REGISTER_COMPONENT(Hearer);
PF_REGISTER_COMPONENT(B);
PF_REGISTER_COMPONENT(Ticker);

void Boot() {
    EngineOptions o;
    o.headless = true;
    Engine::Boot(o);
}
}  // namespace

static void BM_CreateDestroy10kObjectsWithThreeComponents(benchmark::State& st) {
    Boot();
    for (auto _ : st) {
        std::vector<GameObject*> made;
        made.reserve(10000);
        for (int i = 0; i < 10000; ++i) {
            GameObject* g = CreateGameObject("o");
            g->AddComponent<A>();
            g->AddComponent<B>();
            g->AddComponent<Ticker>();
            made.push_back(g);
        }
        for (auto* g : made) Destroy(g);
        Engine::Get().FrameFixed();
    }
    Engine::Shutdown();
}
BENCHMARK(BM_CreateDestroy10kObjectsWithThreeComponents)->Unit(benchmark::kMillisecond);

static void BM_FrameOf2000UpdateComponents(benchmark::State& st) {
    Boot();
    for (int i = 0; i < 2000; ++i) CreateGameObject("o")->AddComponent<Ticker>();
    Engine::Get().FrameFixed();
    for (auto _ : st) Engine::Get().FrameFixed();
    Engine::Shutdown();
}
BENCHMARK(BM_FrameOf2000UpdateComponents)->Unit(benchmark::kMicrosecond);

static void BM_Frame10kRoutines1kTweens(benchmark::State& st) {
    Boot();
    for (int i = 0; i < 10000; ++i) {
        auto* t = CreateGameObject("r")->AddComponent<Ticker>();
        t->SetEnabled(false);
        t->StartRoutine(t->Wait(1000.0f + static_cast<float>(i % 7)));
    }
    std::vector<GameObject*> tw;
    for (int i = 0; i < 1000; ++i) {
        GameObject* g = CreateGameObject("t");
        Tweens::Scale(g->transform(), Vec3(2), 1e6f);
    }
    Engine::Get().FrameFixed();
    Engine::Get().FrameFixed();
    long allocs = 0, frames = 0;
    for (auto _ : st) {
        long before = g_allocs.load();
        Engine::Get().FrameFixed();
        allocs += g_allocs.load() - before;
        ++frames;
    }
    st.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
    st.counters["pending_routines"] = static_cast<double>(Routines::PendingCount());
    st.counters["running_tweens"] = static_cast<double>(Tweens::ActiveCount());
    Engine::Shutdown();
}
BENCHMARK(BM_Frame10kRoutines1kTweens)->Unit(benchmark::kMicrosecond);

// A frame of 500 turning cubes in view of a moving camera. Argument: whether every cube's object
// hears OnBecameInvisible (each is then tested against the camera every frame; otherwise only
// when isVisible() asks).
static void BM_FrameOf500TurningRenderers(benchmark::State& st) {
    Boot();
    Mesh cube;
    cube.positions = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}};
    cube.indices = {0, 1, 2};
    cube.RecalculateBounds();
    GameObject* cam = CreateGameObject("camera");
    cam->transform().SetPosition({0, 0, -30});
    cam->AddComponent<Camera>();
    cam->AddComponent<Spinner>();
    for (int i = 0; i < 500; ++i) {
        GameObject* g = CreateGameObject("cube");
        g->transform().SetPosition({float(i % 25) - 12.0f, float(i / 25) - 10.0f, 0});
        g->AddComponent<MeshRenderer>()->SetMesh(&cube);
        g->AddComponent<Spinner>();
        if (st.range(0)) g->AddComponent<Hearer>();
    }
    Engine::Get().FrameFixed();
    for (auto _ : st) Engine::Get().FrameFixed();
    Engine::Shutdown();
}
BENCHMARK(BM_FrameOf500TurningRenderers)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
