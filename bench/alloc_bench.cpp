// Heap allocations per frame in a real fight: the game played headless by the built-in player,
// counted through a replaced operator new, over frames 300-900 after a load of the Game scene
// (the fight is on by then), taking the first fight that lasts that long so that no scene loads
// in between. Reports the mean, the median and the maximum per frame.
//
// PF_ALLOC_TRACE=N prints the N call sites that allocated most in those frames (addresses and
// symbols; resolve the rest with addr2line -e bench/alloc_bench).
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "data/game_options.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene_manager.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<long> g_allocs{0};
bool g_trace = false;
thread_local bool t_inTrace = false;

// Call sites of traced allocations: a fixed table, so that tracing itself never allocates.
constexpr int kDepth = 10;
struct Site {
    void* frames[kDepth];
    int depth;
    long count;
};
constexpr size_t kSites = 8192;
Site g_sites[kSites];

__attribute__((always_inline)) inline void Trace() {
    if (t_inTrace) return;
    t_inTrace = true;
    void* bt[kDepth + 1];
    int n = backtrace(bt, kDepth + 1) - 1;
    void** f = bt + 1;  // skip operator new (Allocate and Trace are inlined into it)
    if (n > 0) {
        size_t h = 1469598103934665603ull;
        for (int i = 0; i < n; ++i) h = (h ^ reinterpret_cast<size_t>(f[i])) * 1099511628211ull;
        for (size_t k = 0; k < kSites; ++k) {
            Site& s = g_sites[(h + k) % kSites];
            if (s.count == 0) {
                std::memcpy(s.frames, f, sizeof(void*) * static_cast<size_t>(n));
                s.depth = n;
            } else if (s.depth != n || std::memcmp(s.frames, f, sizeof(void*) * static_cast<size_t>(n)) != 0) {
                continue;
            }
            ++s.count;
            break;
        }
    }
    t_inTrace = false;
}

__attribute__((always_inline)) inline void* Allocate(size_t n) {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    if (g_trace) Trace();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

using namespace pf;

static void BM_GameFightAllocationsPerFrame(benchmark::State& st) {
    const int first = 300, last = 900;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    const char* traceEnv = std::getenv("PF_ALLOC_TRACE");
    int traceTop = traceEnv ? std::atoi(traceEnv) : 0;
    std::vector<long> perFrame;
    for (auto _ : st) {
        std::string dir = (std::filesystem::temp_directory_path() / "partforge-alloc-XXXXXX").string();
        if (!mkdtemp(dir.data())) {
            st.SkipWithError("no temporary folder");
            return;
        }
        EngineOptions o;
        o.headless = st.range(0) == 0;
        o.dataDir = dir;
        o.seed = 7;
        o.seedGiven = true;
        Engine& eng = Engine::Boot(o);
        GameOptions::Current().autoplay = true;
        RunBootHooks();
        long sinceLoad = -1;  // frames since the Game scene was last loaded; -1 elsewhere
        SceneManager::sceneLoaded().Add([&](std::string name) {
            sinceLoad = name == "Game" ? 0 : -1;  // the frame that loads counts as frame 0
            perFrame.clear();
            std::memset(g_sites, 0, sizeof g_sites);
        });
        SceneManager::LoadNow("Game");
        sinceLoad = 1;
        for (long f = 0; f < 200000 && !eng.quitRequested(); ++f) {
            bool measured = sinceLoad >= first && sinceLoad <= last;
            g_trace = traceTop > 0 && measured;
            long before = g_allocs.load(std::memory_order_relaxed);
            eng.FrameFixed();
            long n = g_allocs.load(std::memory_order_relaxed) - before;
            g_trace = false;
            if (sinceLoad < 0) continue;  // not in a fight, or this frame loaded a scene
            if (measured) perFrame.push_back(n);
            if (++sinceLoad > last) break;
        }
        if (perFrame.size() != static_cast<size_t>(last - first + 1)) st.SkipWithError("no fight lasted 900 frames");
        Engine::Shutdown();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::vector<long> sorted = perFrame;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    long zero = 0;
    for (long n : perFrame) {
        sum += static_cast<double>(n);
        zero += n == 0;
    }
    st.counters["mean"] = sum / static_cast<double>(perFrame.size());
    st.counters["median"] = static_cast<double>(sorted[sorted.size() / 2]);
    st.counters["max"] = static_cast<double>(sorted.back());
    st.counters["max_at_frame"] =
        static_cast<double>(first + (std::max_element(perFrame.begin(), perFrame.end()) - perFrame.begin()));
    st.counters["frames_without"] = static_cast<double>(zero);
    st.counters["frames"] = static_cast<double>(perFrame.size());
    if (traceTop > 0) {
        std::vector<const Site*> sites;
        for (auto& s : g_sites)
            if (s.count) sites.push_back(&s);
        std::sort(sites.begin(), sites.end(), [](auto* a, auto* b) { return a->count > b->count; });
        for (size_t i = 0; i < sites.size() && i < static_cast<size_t>(traceTop); ++i) {
            std::fprintf(stderr, "---- %ld allocations\n", sites[i]->count);
            std::fflush(stderr);
            backtrace_symbols_fd(const_cast<void* const*>(sites[i]->frames), sites[i]->depth, STDERR_FILENO);
        }
    }
}
BENCHMARK(BM_GameFightAllocationsPerFrame)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
