// A fight allocates nothing: the built-in player plays real levels of the Game scene headless,
// and every frame between one scene load and the next is counted through this test program's
// own operator new and malloc. Enemies, bonuses, effects and debris made during the fight come
// from storage kept since the scene loaded, and so do Bullet's contact records, the built-in
// player's lists and the sound's voices (played through the real OpenAL path where a loopback
// device can open). What the OpenAL library allocates inside its own calls (queueing a music
// stream's buffers) is out of the game's hands, like a GL driver's: it is reported, not failed.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>

#include "engine/audio.h"
#include "engine/scene_manager.h"
#include "engine/ui.h"
#include "support/headless_game.h"
#include "ui/autoplay/autoplay.h"
#include "engine/prefs.h"
#include "ui/game/fight_hint_ui.h"
#include "ui/game/finish_ui.h"
#include "ui/game/game_ui.h"

#if !defined(__SANITIZE_ADDRESS__)

// ---- the counting hook: operator new and malloc of this program ------------------------------

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

constexpr int kDepth = 24;
constexpr int kKept = 8192;  // call stacks kept per frame
struct Stack {
    void* frames[kDepth];
    int depth;
};

// Counted on the thread that plays the game only, while armed. The stacks live in a fixed table
// so that taking one never allocates.
thread_local bool t_armed = false;
thread_local bool t_inHook = false;
long g_counted = 0;
int g_kept = 0;
Stack g_stacks[kKept];

inline void Count() {
    if (!t_armed || t_inHook) return;
    t_inHook = true;
    ++g_counted;
    if (g_kept < kKept) {
        Stack& s = g_stacks[g_kept++];
        s.depth = backtrace(s.frames, kDepth);
    }
    t_inHook = false;
}

void* NewBlock(size_t n) {
    Count();
    if (void* p = __libc_malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* NewAligned(size_t n, std::align_val_t a) {
    Count();
    if (void* p = __libc_memalign(static_cast<size_t>(a), n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

extern "C" {
void* malloc(size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
    Count();
    return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
    Count();
    return __libc_realloc(p, n);
}
void* memalign(size_t a, size_t n) {
    Count();
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
    Count();
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
    Count();
    void* p = __libc_memalign(a, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) { __libc_free(p); }
}

void* operator new(size_t n) { return NewBlock(n); }
void* operator new[](size_t n) { return NewBlock(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return t_armed ? (Count(), __libc_malloc(n ? n : 1)) : __libc_malloc(n ? n : 1); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return t_armed ? (Count(), __libc_malloc(n ? n : 1)) : __libc_malloc(n ? n : 1); }
void* operator new(size_t n, std::align_val_t a) { return NewAligned(n, a); }
void* operator new[](size_t n, std::align_val_t a) { return NewAligned(n, a); }
void operator delete(void* p) noexcept { __libc_free(p); }
void operator delete[](void* p) noexcept { __libc_free(p); }
void operator delete(void* p, size_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t) noexcept { __libc_free(p); }
void operator delete(void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { __libc_free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { __libc_free(p); }

namespace pf::test {
namespace {

// Whose allocation a call stack shows, for the message: the built-in player's, the physics
// backend's (Bullet's included), or the game's and the engine's own.
enum class Share { Ours, Player, Physics, SoundLibrary };
const char* NameOf(Share s) {
    switch (s) {
        case Share::Player: return "the built-in player";
        case Share::Physics: return "the physics backend";
        case Share::SoundLibrary: return "the OpenAL library";
        case Share::Ours: break;
    }
    return "the game or the engine";
}

std::string SymbolOf(void* addr, const char** file = nullptr) {
    Dl_info info{};
    if (!dladdr(addr, &info)) return "?";
    if (file) *file = info.dli_fname ? info.dli_fname : "";
    if (!info.dli_sname) return std::string("? in ") + (info.dli_fname ? info.dli_fname : "?");
    return info.dli_sname;
}

std::string Demangled(const std::string& mangled) {
    int status = 0;
    char* d = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : mangled;
    std::free(d);
    return out.size() > 140 ? out.substr(0, 140) + "..." : out;
}

// The library's own helpers (containers, strings, operator new, the hook) say nothing about who
// allocated: the first frame past them does.
bool IsHelper(const std::string& sym, const char* file) {
    if (file && std::strstr(file, "libstdc++")) return true;
    if (file && std::strstr(file, "libc.so")) return true;
    static const char* kHelpers[] = {"_ZNSt", "_ZSt", "_ZN9__gnu_cxx", "_Znw", "_Zna", "malloc", "calloc", "realloc",
                                     "memalign", "posix_memalign", "aligned_alloc", "_ZN2pf4pool", "?"};
    for (const char* h : kHelpers)
        if (sym.rfind(h, 0) == 0) return true;
    return false;
}

Share ShareOf(const Stack& s) {
    int first = -1;
    bool player = false;
    for (int i = 1; i < s.depth; ++i) {  // frame 0 is the hook itself
        const char* file = nullptr;
        std::string sym = SymbolOf(s.frames[i], &file);
        if (sym.find("10AutoPlayer") != std::string::npos) player = true;
        if (first < 0 && !IsHelper(sym, file)) first = i;
    }
    if (player) return Share::Player;
    if (first < 0) return Share::Ours;
    const char* file = nullptr;
    std::string sym = SymbolOf(s.frames[first], &file);
    if (file && std::strstr(file, "libopenal")) return Share::SoundLibrary;
    if ((file && std::strstr(file, "libBullet")) || sym.find("12PhysicsWorld4Impl") != std::string::npos ||
        sym.find("N2pf6bullet") != std::string::npos)
        return Share::Physics;
    return Share::Ours;
}

std::string Describe(const Stack& s) {
    std::ostringstream out;
    int shown = 0;
    for (int i = 1; i < s.depth && shown < 8; ++i) {
        const char* file = nullptr;
        std::string sym = SymbolOf(s.frames[i], &file);
        if (IsHelper(sym, file) && shown == 0) continue;
        Dl_info info{};
        dladdr(s.frames[i], &info);
        // The offset resolves to a line: addr2line -e <file> <offset>
        out << "\n      " << Demangled(sym) << "  [" << (file ? std::strrchr(file, '/') ? std::strrchr(file, '/') + 1 : file : "?")
            << "+0x" << std::hex
            << (reinterpret_cast<uintptr_t>(s.frames[i]) - reinterpret_cast<uintptr_t>(info.dli_fbase) - 1) << std::dec
            << "]";
        ++shown;
    }
    return out.str();
}

bool Shown(BaseUI* panel) {
    Canvas* c = panel ? panel->parentCanvas() : nullptr;
    return c && c->enabled() && panel->gameObject().activeInHierarchy();
}

// The fight is on while the game panel is up and the finish panel is not.
bool FightOn() {
    Scene& s = Engine::Get().scene();
    return Shown(s.FindFirst<GameUI>()) && !Shown(s.FindFirst<FinishUI>());
}

class FightAllocations : public HeadlessGame {};

TEST_F(FightAllocations, EveryFrameOfAFightBetweenSceneLoadsAllocatesNothing) {
    // The hook counts: one allocation on this thread while armed is seen, with its call stack.
    void* warm[2];
    backtrace(warm, 2);  // the unwinder loads itself on first use
    t_armed = true;
    g_counted = 0;
    g_kept = 0;
    void* probe = std::malloc(24);
    t_armed = false;
    std::free(probe);
    ASSERT_EQ(g_counted, 1) << "the counting hook is not in place";
    ASSERT_GT(g_stacks[0].depth, 1);

    // Counted: every frame that starts and ends with the fight on, in fights on the Game scene
    // as the built-in player plays them. The frame that presses play and the one that ends the
    // fight (analytics, saves, the finish panel) are events, not fight frames.
    constexpr int kLevels = 12;  // boss fights among them
    EngineOptions o = DefaultOptions();
    o.seed = 7;
    GameOptions game;
    game.autoplay = true;
    game.autoplayLevels = kLevels;
    Reboot(o, game);
    // The fight plays its sounds through the real OpenAL path where it can (a loopback device,
    // rendered in step with the engine clock).
    if (auto sound = MakeOpenALBackend(true)) AudioSystem::Get().SetBackend(std::move(sound));
    // The player has seen the hint to move: dismissing it saves the preferences, and a save is
    // an event of the game, not a fight frame.
    Prefs::SetInt(FightHintUI::kPrefKey, 1);
    ASSERT_NE(AutoPlayer::Instance(), nullptr);
    AutoPlayer::Instance()->SetPrintResults(false);

    int loads = 0, fights = 0;
    SceneManager::sceneLoaded().Add([&](std::string) { ++loads; });
    LoadScene("Game");

    long counted = 0, sinceStart = 0, bySoundLibrary = 0;
    std::string firstSoundSite;
    bool wasOn = false;
    for (long f = 0; f < 60 * 60 * 10 && !engine().quitRequested(); ++f) {
        const int loadsBefore = loads;
        const bool on = wasOn && SceneManager::ActiveSceneName() == "Game";
        g_counted = 0;
        g_kept = 0;
        t_armed = on;
        engine().FrameFixed();
        t_armed = false;
        const bool nowOn = loads == loadsBefore && SceneManager::ActiveSceneName() == "Game" && FightOn();
        if (nowOn && !wasOn) {
            ++fights;
            sinceStart = 0;
        }
        wasOn = nowOn;
        ++sinceStart;
        if (!on || !nowOn) continue;
        ++counted;
        long game = 0;
        std::ostringstream sites;
        for (int i = 0; i < g_kept; ++i) {
            if (ShareOf(g_stacks[i]) == Share::SoundLibrary) {
                if (bySoundLibrary++ == 0) firstSoundSite = Describe(g_stacks[i]);
                continue;
            }
            if (++game <= 4)
                sites << "\n  allocation " << game << ", by " << NameOf(ShareOf(g_stacks[i])) << ":" << Describe(g_stacks[i]);
        }
        if (g_counted > g_kept) game += g_counted - g_kept;  // stacks past the table: counted as the game's
        ASSERT_EQ(game, 0) << "fight " << fights << ", frame " << sinceStart << " of the fight: " << game
                           << " heap allocation(s)" << sites.str();
    }
    if (bySoundLibrary > 0)
        std::printf("note: the OpenAL library allocated %ld times in %ld fight frames, inside its own calls:%s\n",
                    bySoundLibrary, counted, firstSoundSite.c_str());
    EXPECT_GE(fights, kLevels) << "the built-in player did not play " << kLevels << " levels";
    EXPECT_GT(counted, 1000) << "too few fight frames were counted to say anything";
}

}  // namespace
}  // namespace pf::test

#endif
