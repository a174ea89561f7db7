// The cost of a fight against the number of enemies: the Game scene with 1, 200 and 1,000 simple
// enemies walking (spawned in layers over the arena, so that they fall and crowd it), timed per
// headless frame, with the physics steps' share apart; and the respawn of the level-up bonuses, where every enemy looks for the
// bonuses again, timed alone. Both are reported per enemy: a cost that grows no faster than the
// enemy count keeps its per-enemy figure flat from 200 to 1,000.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "arena/level_up_bonus.h"
#include "enemies/enemies_spawner.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/scene_manager.h"

using namespace pf;

namespace {

std::string g_dir;

// Wall time of the physics steps (Bullet and the contacts it reports), from a module just before
// the physics world's step to one just after it.
std::chrono::steady_clock::time_point g_stepStart;
double g_physicsSeconds = 0;
struct PhysicsStart final : EngineModule {
    int Order() const override { return -1; }
    void PhysicsStep(float) override { g_stepStart = std::chrono::steady_clock::now(); }
};
struct PhysicsEnd final : EngineModule {
    int Order() const override { return 1; }
    void PhysicsStep(float) override {
        g_physicsSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - g_stepStart).count();
    }
};

// The Game scene with n enemies walking, its first frames played.
EnemiesSpawner* Fight(int n) {
    if (g_dir.empty()) {
        g_dir = (std::filesystem::temp_directory_path() / "partforge-enemies-XXXXXX").string();
        if (!mkdtemp(g_dir.data())) g_dir = "/tmp";
    }
    EngineOptions o;
    o.headless = true;
    o.dataDir = g_dir;
    o.seedGiven = true;
    Engine::Boot(o);
    RunBootHooks();
    Engine::Get().Module<PhysicsStart>();
    Engine::Get().Module<PhysicsEnd>();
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
    g_physicsSeconds = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : st) Engine::Get().FrameFixed();
    double all = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double frames = double(st.iterations());
    st.counters["enemies"] = n;
    st.counters["physics_ms"] = g_physicsSeconds / frames * 1e3;
    st.counters["rest_us_per_enemy"] = (all - g_physicsSeconds) / frames / n * 1e6;
    st.counters["us_per_enemy"] =
        benchmark::Counter(double(st.iterations()) * n * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    Engine::Shutdown();
}
BENCHMARK(BM_FightFrame)->Arg(1)->Arg(200)->Arg(1000)->Iterations(120)->Unit(benchmark::kMillisecond);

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
