// The cost of a fight against the number of enemies: the Game scene with 1, 200 and 1,000 simple
// enemies walking (spawned in layers over the arena, so that they fall and crowd it), timed per
// headless frame; and the respawn of the level-up bonuses, where every enemy looks for the
// bonuses again, timed alone. Both are reported per enemy: a cost that grows no faster than the
// enemy count keeps its per-enemy figure flat from 200 to 1,000.
//
// A frame's figures: "us_per_enemy", the whole frame; "bullet_ms", Bullet's own share (the time
// inside Bullet's profile zones: its step, with the broadphase pairs that grow as the enemies
// crowd, and its ray tests); "rest_us_per_enemy", everything else (the game's updates, routines,
// labels, drawing, and the mirroring of the scene into Bullet and of the contacts out of it);
// "labels_ms", the arena's label layout alone, which places at most its first 160 labels and so
// costs about the same from 160 enemies on; "other_us_per_enemy", the rest less the labels.
#include <LinearMath/btQuickprof.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <vector>

#include "arena/level_up_bonus.h"
#include "enemies/enemies_spawner.h"
#include "game/label_layout.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "headless_boot.h"

using namespace pf;

namespace {

// The figures are this thread's processor time, not wall time: on a machine shared with other
// work the wall time also counts the waits for a processor.
double Now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Time inside Bullet's outermost profile zones (zones nest: only the outermost is timed).
double g_zoneStart = 0;
int g_zoneDepth = 0;
double g_bulletSeconds = 0;
void EnterZone(const char*) {
    if (g_zoneDepth++ == 0) g_zoneStart = Now();
}
void LeaveZone() {
    if (--g_zoneDepth == 0) g_bulletSeconds += Now() - g_zoneStart;
}

// The Game scene with n enemies walking, its first frames played.
EnemiesSpawner* Fight(int n) {
    BootHeadlessBench("partforge-enemies");
    SceneManager::LoadNow("Game");
    Engine::Get().FrameFixed();
    auto* spawner = Engine::Get().scene().FindFirst<EnemiesSpawner>();
    const Template& enemy = Assets::Load<Template>("templates/enemies/simple_enemy.json");
    GameObject* point = CreateGameObject("benchSpawnPoint");
    for (int i = 0; i < n; ++i) {
        // Rows of 15 a little more than an enemy apart, 15 rows a layer, layers 2.5 m apart.
        int layer = i / 225, row = (i / 15) % 15, col = i % 15;
        point->transform().SetPosition(Vec3((col - 7) * 1.1f, 1.0f + layer * 2.5f, (row - 7) * 1.1f));
        spawner->SpawnEnemy(point, enemy);
    }
    spawner->EnableEnemyMovement();
    for (int f = 0; f < 30; ++f) Engine::Get().FrameFixed();
    return spawner;
}

}  // namespace

static void BM_FightFrame(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Fight(n);
    btEnterProfileZoneFunc* enterBefore = btGetCurrentEnterProfileZoneFunc();
    btLeaveProfileZoneFunc* leaveBefore = btGetCurrentLeaveProfileZoneFunc();
    btSetCustomEnterProfileZoneFunc(&EnterZone);
    btSetCustomLeaveProfileZoneFunc(&LeaveZone);
    g_bulletSeconds = 0;
    const double start = Now();
    for (auto _ : st) Engine::Get().FrameFixed();
    const double all = Now() - start;
    btSetCustomEnterProfileZoneFunc(enterBefore);
    btSetCustomLeaveProfileZoneFunc(leaveBefore);
    // The label layout of the last frame again, alone: it places the labels where they are.
    auto* layout = Engine::Get().scene().FindFirst<ArenaLabelLayout>();
    constexpr int kLayouts = 40;
    const double labelStart = Now();
    for (int i = 0; i < kLayouts && layout; ++i) layout->LateUpdate();
    const double labels = (Now() - labelStart) / kLayouts;
    const double frames = double(st.iterations());
    const double rest = (all - g_bulletSeconds) / frames;
    st.counters["enemies"] = n;
    st.counters["us_per_enemy"] = all / frames / n * 1e6;
    st.counters["bullet_ms"] = g_bulletSeconds / frames * 1e3;
    st.counters["rest_us_per_enemy"] = rest / n * 1e6;
    st.counters["labels_ms"] = labels * 1e3;
    st.counters["other_us_per_enemy"] = (rest - labels) / n * 1e6;
    Engine::Shutdown();
}
// Five runs of each: on a shared machine other work only ever adds to a run, so the least of
// them ("_min") is the one to compare.
BENCHMARK(BM_FightFrame)
    ->Arg(1)
    ->Arg(200)
    ->Arg(1000)
    ->Iterations(120)
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

static void BM_BonusRespawn(benchmark::State& st) {
    const int n = static_cast<int>(st.range(0));
    Fight(n);
    auto* keeper = Engine::Get().scene().FindFirst<ArenaObjects>();
    for (auto _ : st) keeper->OnSpawnNewBonuses.Raise();
    st.counters["enemies"] = n;
    st.counters["us_per_enemy"] =
        benchmark::Counter(double(st.iterations()) * n * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Engine::Shutdown();
}
BENCHMARK(BM_BonusRespawn)->Arg(1)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
