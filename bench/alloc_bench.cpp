// Heap allocations per frame in a real fight: the game played headless by the built-in player,
// counted through a replaced operator new, over frames 300-900 after a load of the Game scene
// (the fight is on by then), taking the first fight that lasts that long so that no scene loads
// in between. Reports the mean, the median and the maximum per frame.
//
// Beside those (the C++ allocations, the game's own), c_mean and c_max count the C allocations
// (malloc, calloc, realloc, the aligned ones) made on the main thread in the same frames: what the
// GL driver and SDL allocate for the game's draws and window. The game itself makes none.
// draws is the mean number of draw calls per measured frame.
//
// PF_ALLOC_TRACE=N prints the N call sites that allocated most in those frames (addresses and
// symbols; resolve the rest with addr2line -e bench/alloc_bench); with PF_ALLOC_TRACE_C=1 the
// sites of the C allocations instead.
#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "data/game_options.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/scene_manager.h"

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {
std::atomic<long> g_allocs{0};
std::atomic<long> g_cAllocs{0};  // C allocations on the main thread
bool g_trace = false;
bool g_traceC = false;  // trace the C allocations rather than the C++ ones
thread_local bool t_inTrace = false;
thread_local bool t_main = false;

// Call sites of traced allocations: a fixed table, so that tracing itself never allocates.
constexpr int kDepth = 24;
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
    if (g_trace && !g_traceC) Trace();
    if (void* p = __libc_malloc(n ? n : 1)) return p;  // not counted again as a C allocation
    throw std::bad_alloc();
}

__attribute__((always_inline)) inline void CountC() {
    if (!t_main) return;
    g_cAllocs.fetch_add(1, std::memory_order_relaxed);
    if (g_trace && g_traceC) Trace();
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    CountC();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    CountC();
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    CountC();
    return __libc_realloc(p, n);
}
void* memalign(size_t align, size_t n) {
    CountC();
    return __libc_memalign(align, n);
}
void* aligned_alloc(size_t align, size_t n) {
    CountC();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, size_t align, size_t n) {
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    CountC();
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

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
    g_traceC = std::getenv("PF_ALLOC_TRACE_C") != nullptr;
    t_main = true;
    std::vector<long> perFrame, perFrameC;
    double draws = 0;  // draw calls over the measured frames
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
            draws = 0;
            perFrameC.clear();
            std::memset(g_sites, 0, sizeof g_sites);
        });
        SceneManager::LoadNow("Game");
        sinceLoad = 1;
        for (long f = 0; f < 200000 && !eng.quitRequested(); ++f) {
            bool measured = sinceLoad >= first && sinceLoad <= last;
            g_trace = traceTop > 0 && measured;
            long before = g_allocs.load(std::memory_order_relaxed);
            long beforeC = g_cAllocs.load(std::memory_order_relaxed);
            eng.FrameFixed();
            long n = g_allocs.load(std::memory_order_relaxed) - before;
            long nC = g_cAllocs.load(std::memory_order_relaxed) - beforeC;
            g_trace = false;
            if (sinceLoad < 0) continue;  // not in a fight, or this frame loaded a scene
            if (measured) {
                perFrame.push_back(n);
                perFrameC.push_back(nC);
                draws += RenderModule::Get().stats().drawCalls;
            }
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
    double sumC = 0;
    long maxC = 0;
    for (long n : perFrameC) {
        sumC += static_cast<double>(n);
        maxC = std::max(maxC, n);
    }
    st.counters["c_mean"] = sumC / static_cast<double>(perFrameC.size());
    st.counters["c_max"] = static_cast<double>(maxC);
    st.counters["frames"] = static_cast<double>(perFrame.size());
    st.counters["draws"] = draws / static_cast<double>(perFrame.size());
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
