// Scene loading and copying: a load of the Game scene (its file parsed once per run), and a copy
// of the enemy template (Instantiate, awake when it returns; destroyed in an untimed frame), with
// heap allocations per operation counted through a replaced operator new.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/prefs.h"
#include "engine/scene_manager.h"

#include "count_allocations.h"
#include "headless_boot.h"

using namespace pf;

namespace {
void Boot() { BootHeadlessBench("partforge-scene"); }
}  // namespace

static void BM_LoadGameScene(benchmark::State& st) {
    Boot();
    SceneManager::LoadNow("Game");  // assets and the parsed file are in memory from here on
    long allocs = 0, n = 0;
    for (auto _ : st) {
        st.PauseTiming();
        Engine::Get().FrameFixed();  // the scene starts, as it would before the next load
        st.ResumeTiming();
        long before = g_allocs.load();
        SceneManager::LoadNow("Game");
        allocs += g_allocs.load() - before;
        ++n;
    }
    st.counters["allocs_per_load"] = double(allocs) / double(n);
    st.counters["objects"] = double(Engine::Get().scene().objectCount());
    Engine::Shutdown();
}
BENCHMARK(BM_LoadGameScene)->Unit(benchmark::kMillisecond);

static void BM_InstantiateEnemyTemplate(benchmark::State& st) {
    Boot();
    SceneManager::LoadNow("Game");
    const Template& t = Assets::Load<Template>("templates/enemies/simple_enemy.json");
    Destroy(Instantiate(t, Vec3(0, 0, 30), Quat(1, 0, 0, 0)));
    Engine::Get().ProcessDestroys();
    long allocs = 0, n = 0;
    for (auto _ : st) {
        long before = g_allocs.load();
        GameObject* g = Instantiate(t, Vec3(0, 0, 30), Quat(1, 0, 0, 0));
        allocs += g_allocs.load() - before;
        ++n;
        st.PauseTiming();
        Destroy(g);
        Engine::Get().FrameFixed();
        st.ResumeTiming();
    }
    st.counters["allocs_per_copy"] = double(allocs) / double(n);
    Engine::Shutdown();
}
BENCHMARK(BM_InstantiateEnemyTemplate)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
