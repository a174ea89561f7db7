// Rendering benchmarks:
//  - ArenaFrame: one whole engine frame of a test arena (floor, walls, 30 props, 3 characters,
//    100 particles) drawn at 1080 x 1920 through the machine's GL (SDL offscreen driver unless
//    SDL_VIDEODRIVER says otherwise). A frame counts once the GPU has finished it (glFinish), and
//    times are wall time. Counters: draw calls and 3D triangles per frame, and the main thread's
//    CPU time per frame and per draw call (what the engine and the driver spend on the calling
//    thread). With a software driver (llvmpipe) most of it is the driver's work on the vertices
//    and triangles sent, which fewer draws do not reduce: merging draws raises cpu_us_draw.
//  - GameSceneFrame: the same for the real "Game" scene (the first arena behind the level's start
//    screen), two seconds after it loaded, so that still level geometry has settled.
//  - StartupToFirstFrame: the whole partforge process, from spawn to exit after writing the
//    screenshot of frame 1 (`--screenshot FILE --at-frame 1`), timed from outside.
// Run with --benchmark_repetitions=N --benchmark_report_aggregates_only=true for medians.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/particles.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/scene_manager.h"

extern char** environ;

namespace pf {
namespace {

MeshRenderer* Place(const char* model, Vec3 pos, Vec3 euler = Vec3(0), Vec3 scale = Vec3(1), Transform* parent = nullptr) {
    GameObject* g = CreateGameObject(model, parent);
    if (parent) g->transform().SetLocalPosition(pos);
    else g->transform().SetPosition(pos);
    g->transform().SetLocalEulerAngles(euler);
    g->transform().SetLocalScale(scale);
    auto* r = g->AddComponent<MeshRenderer>();
    r->SetMesh(&Assets::Load<Mesh>(std::string("models/") + model + ".gltf"));
    return r;
}

void BuildArena() {
    GameObject* camGo = CreateGameObject("Main Camera");
    camGo->transform().SetPosition({0, 14, -12});
    camGo->transform().LookAt({0, 0, 2});
    camGo->AddComponent<Camera>();
    for (int x = -6; x <= 6; ++x)
        for (int z = -6; z <= 10; ++z) Place("floor_tile", {float(x), 0, float(z)});
    for (int z = -6; z <= 10; ++z) {
        Place("wall", {-7, 0.5f, float(z)});
        Place("wall", {7, 0.5f, float(z)});
    }
    for (int x = -6; x <= 6; ++x) Place("wall", {float(x), 0.5f, 11});
    const char* props[] = {"crate", "barrel", "bomb", "bonus_sign", "rock"};
    for (int i = 0; i < 30; ++i) Place(props[i % 5], {-5.0f + float(i % 6) * 2.0f, 0, -3.0f + float(i / 6) * 2.5f}, {0, i * 37.0f, 0});
    const char* heroes[] = {"ironman", "spider", "batman"};
    for (int h = 0; h < 3; ++h) {
        GameObject* root = CreateGameObject("hero");
        root->transform().SetPosition({-3.0f + 3.0f * h, 0.85f, 6});
        Transform* t = &root->transform();
        std::string n = heroes[h];
        Place((n + "_legs").c_str(), {0, 0, 0}, Vec3(0), Vec3(1), t)->SetCastShadow(true);
        Place((n + "_leg").c_str(), {-0.2f, 0, 0}, Vec3(0), Vec3(1), t);
        Place((n + "_leg").c_str(), {0.2f, 0, 0}, Vec3(0), Vec3(1), t);
        Place((n + "_body").c_str(), {0, 0.15f, 0}, Vec3(0), Vec3(1), t);
        Place((n + "_arm").c_str(), {-0.5f, 1.0f, 0}, Vec3(0), Vec3(1), t);
        Place((n + "_arm").c_str(), {0.5f, 1.0f, 0}, Vec3(0), Vec3(1), t);
        Place((n + "_head").c_str(), {0, 1.1f, 0}, Vec3(0), Vec3(1), t);
    }
    for (int i = 0; i < 4; ++i) {
        GameObject* fx = CreateGameObject("fx");
        fx->transform().SetPosition({-4.0f + 2.5f * i, 1, 0});
        auto* ps = fx->AddComponent<ParticleSystem>();
        ps->loop = true;
        ps->burst = 0;
        ps->rate = 25;
        ps->lifetime = 1.0f;
        ps->startColor = Color(1, 0.8f, 0.2f, 1);
    }
}

double ThreadCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Boots a windowed engine at phone size on the machine's GL; false (and the benchmark skipped)
// without a GL context.
bool BootWindowed(benchmark::State& state, const char* dataName) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string data = (std::filesystem::temp_directory_path() / dataName).string();
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    EngineOptions o;
    o.headless = false;
    o.dataDir = data;
    o.windowWidth = 1080;
    o.windowHeight = 1920;
    Engine::Boot(o);
    RunBootHooks();
    if (!RenderModule::Get().hasGL()) {
        state.SkipWithError("no GL context");
        Engine::Shutdown();
        return false;
    }
    return true;
}

// Runs the timed frames: each one counts once the GPU has finished it.
void TimeFrames(benchmark::State& state) {
    using FinishFn = void (*)();
    auto glFinish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
    Engine& e = Engine::Get();
    glFinish();
    double cpu = 0;
    long draws = 0;
    for (auto _ : state) {
        double c0 = ThreadCpuSeconds();
        e.Frame(1.0 / 60);
        glFinish();
        cpu += ThreadCpuSeconds() - c0;
        draws += RenderModule::Get().stats().drawCalls;
    }
    const RenderStats& s = RenderModule::Get().stats();
    double frames = double(state.iterations());
    state.counters["draws"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["cpu_ms_frame"] = cpu * 1e3 / frames;
    state.counters["cpu_us_draw"] = draws > 0 ? cpu * 1e6 / double(draws) : 0.0;
    state.counters["meshes"] = s.meshesDrawn;
    state.counters["particles"] = s.billboards;
    state.counters["ui_draws"] = s.uiCommands;
    state.SetLabel(RenderModule::Get().glDescription());
}

void BM_ArenaFrame(benchmark::State& state) {
    if (!BootWindowed(state, "partforge-render-bench")) return;
    BuildArena();
    for (int i = 0; i < 60; ++i) Engine::Get().Frame(1.0 / 60);  // particles reach their steady count
    TimeFrames(state);
    Engine::Shutdown();
}
BENCHMARK(BM_ArenaFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

void BM_GameSceneFrame(benchmark::State& state) {
    if (!BootWindowed(state, "partforge-game-bench")) return;
    SceneManager::LoadNow("Game");
    for (int i = 0; i < 120; ++i) Engine::Get().Frame(1.0 / 60);
    TimeFrames(state);
    Engine::Shutdown();
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

std::string ProgramPath() {
    // bench/<this> sits beside the program in the build folder.
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "partforge").string();
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    std::string prog = ProgramPath();
    if (!std::filesystem::exists(prog)) {
        state.SkipWithError(("no program at " + prog).c_str());
        return;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "partforge-startup-bench").string();
    std::filesystem::create_directories(dir);
    std::string shot = dir + "/first.png", dataArg = dir + "/data";
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    for (auto _ : state) {
        std::vector<std::string> args = {prog, "--screenshot", shot, "--at-frame", "1", "--data-dir", dataArg};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::filesystem::remove(shot);
        auto t0 = std::chrono::steady_clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, prog.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start the program");
            return;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        auto t1 = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
        if (!std::filesystem::exists(shot)) {
            state.SkipWithError("the program wrote no screenshot (did it run headless?)");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace pf

BENCHMARK_MAIN();
