// The engine: owns the world, the clock and the facility modules, and runs the frame:
//  1 input, 2 pending Start, 3 fixed steps (FixedUpdate, physics, contacts), 4 Update,
//  5 timed routines, 6 tweens, 7 LateUpdate, 8 visibility, 9 draw, 10 destroys then scene load.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/scene.h"

namespace pf {

class Engine;

struct EngineOptions {
    bool headless = true;
    std::string assetsDir;   // where scenes, templates and data assets live
    std::string extraAssetsDir;  // build-time assets (the font)
    std::string dataDir;     // saves, preferences, analytics
    uint64_t seed = 1;
    bool seedGiven = false;
    double fixedFrameTime = 1.0 / 60.0;  // headless frame time
    int windowWidth = 540;
    int windowHeight = 960;
    bool safeAreaGiven = false;
    float safeArea[4] = {0, 0, 0, 0};
    std::string recordFile, replayFile;
    std::string screenshotFile;
    int screenshotFrame = 1;
    bool stats = false;      // the frame-time readout from the start (F3 switches it)
    // A headless run builds and plans every frame as a window would (the UI's lists, particles,
    // the null backend's draws, for tests to read); off, it draws nothing, which is faster.
    bool drawHeadless = false;
    // The share of the screen's width and height the 3D scene is drawn at (the UI always at full
    // size): fixed, or automatic (renderScale unused) to hold the frame rate; a page holds it by
    // default.
    float renderScale = 1;
#ifdef __EMSCRIPTEN__
    bool renderScaleAuto = true;
#else
    bool renderScaleAuto = false;
#endif
};

// State that lives exactly as long as one booted engine: timed routines, tweens, loaded assets and
// models, randomness, the data folder, preferences, the scene list, the screen. Engine::Boot makes
// every registered facility, lower order first; Engine::Shutdown ends them in reverse, after the
// scene objects and before the modules.
class Facility {
public:
    virtual ~Facility() = default;
};
using FacilityFactory = std::unique_ptr<Facility> (*)(Engine&);
void RegisterFacility(int order, FacilityFactory make);
[[noreturn]] void FacilityNotBooted(const char* facility);

// The state of one facility, declared as `struct Prefs : EngineState<Prefs> {...};` and
// registered with PF_ENGINE_STATE(Prefs, order). A constructor taking Engine& sees the options.
template <class T>
struct EngineState : Facility {
    ~EngineState() override { instance = nullptr; }
    // The booted engine's state, or an error naming the facility when no engine is booted.
    static T& Get(const char* facility) {
        if (!instance) FacilityNotBooted(facility);
        return *instance;
    }
    static inline T* instance = nullptr;  // for hot paths that run only inside a booted engine
};
template <class T>
std::unique_ptr<Facility> MakeEngineState(Engine& e) {
    std::unique_ptr<T> state;
    if constexpr (std::is_constructible_v<T, Engine&>) state = std::make_unique<T>(e);
    else state = std::make_unique<T>();
    T::instance = state.get();
    return state;
}
#define PF_ENGINE_STATE(T, order) \
    static const bool pf_engine_state_##T [[maybe_unused]] = (::pf::RegisterFacility(order, &::pf::MakeEngineState<T>), true)

// Facilities (rendering, input, audio...) hook their start-up here; the program and the test
// fixture run the hooks right after Engine::Boot. Lower order runs first.
using BootHook = void (*)(Engine&);
void RegisterBootHook(int order, BootHook hook);
void RunBootHooks();
#define PF_BOOT_HOOK(name, order, fn) \
    static const bool pf_boot_hook_##name [[maybe_unused]] = (::pf::RegisterBootHook(order, fn), true)

// A facility of the engine (physics, rendering, input, audio, UI). Created on first use through
// Engine::Module<T>(), destroyed with the engine. Lower order runs first within a phase.
class EngineModule {
public:
    virtual ~EngineModule() = default;
    virtual int Order() const { return 0; }
    virtual void PollInput() {}
    virtual void PhysicsStep(float /*dt*/) {}
    virtual void AfterLateUpdate() {}  // visibility
    virtual void Draw() {}
    virtual void EndFrame() {}
    // The first of the module's own invariants that does not hold, or "" (tests, after a step).
    virtual std::string Validate() const { return ""; }
    // Called for each scene object just before it is freed.
    virtual void OnObjectFreed(GameObject&) {}
    // Called after a scene has been unloaded, before the next is built.
    virtual void OnSceneUnloaded() {}
    // Called once a scene has loaded: make room in per-object lists for `extra` more objects,
    // so that objects made during play do not grow them.
    virtual void KeepRoom(size_t /*extra*/) {}
    // Return false to ask the frame loop to quit (window closed).
    virtual bool KeepRunning() { return true; }
};

class Engine {
public:
    // The booted engine; an error that says so when none is booted.
    static Engine& Get();
    // Starts a fresh engine (tests call this for each case); the previous one is torn down.
    static Engine& Boot(const EngineOptions& options);
    static void Shutdown();
    static bool Running();

    const EngineOptions& options() const { return options_; }
    EngineOptions& mutableOptions() { return options_; }
    Scene& scene() { return scene_; }

    // One frame of the given length in seconds.
    void Frame(double dt);
    void FrameFixed() { Frame(options_.fixedFrameTime); }
    // The first broken invariant of the scene or of a module, named, or "" (tests, after a step).
    std::string Validate() const;
    bool quitRequested() const { return quit_; }
    void RequestQuit() { quit_ = true; }
    // Quits as a failed run: the program ends with this non-zero status.
    void RequestQuitWithFailure(int exitStatus) {
        quit_ = true;
        exitStatus_ = exitStatus;
    }
    int exitStatus() const { return exitStatus_; }

    template <class T>
    T& Module() {
        if (T* found = FindModule<T>()) return *found;
        auto* m = new T();
        AddModule(std::type_index(typeid(T)), ModuleSlot<T>(), m);
        return *m;
    }
    // NOTE: each module class has a slot number of its own, so that the many lookups of a frame
    // (a particle system asking for the renderer, a collider for its body) read one array entry.
    template <class T>
    T* FindModule() {
        size_t slot = ModuleSlot<T>();
        return slot < bySlot_.size() ? static_cast<T*>(bySlot_[slot]) : nullptr;
    }
    const std::vector<EngineModule*>& modules() const { return moduleOrder_; }

    // Clock, kept in integer nanoseconds so that waits never drift.
    int64_t nowTicks() const { return nowTicks_; }
    double time() const { return nowTicks_ * 1e-9; }
    float deltaTime() const { return inFixed_ ? kFixedStep : deltaTime_; }
    uint64_t frameCount() const { return frame_; }
    static constexpr float kFixedStep = 0.02f;
    static constexpr int64_t kFixedStepTicks = 20'000'000;
    // A paused game stands still: frames go on (input, the UI, drawing) but no time passes, so no
    // fixed step, routine wait, tween or clock moves until it is resumed. A scene load resumes.
    void SetPaused(bool paused) { paused_ = paused; }
    bool paused() const { return paused_; }

    // Scene objects and lifetime (used by the free functions of scene.h).
    GameObject* NewObject(const std::string& name, Transform* parent, bool inScene = true);
    void MarkDestroy(Object* thing, float delay);
    void ProcessDestroys();
    void RunPendingStarts();
    void WakeTree(GameObject& go);          // Awake/OnEnable for an active subtree
    void UpdateActiveState(GameObject& go);  // after SetActive or re-parenting
    void ComponentEnabledChanged(Component& c);
    void Attached(Component& c);
    // While > 0, new objects and components do not wake (scene building).
    int buildDepth = 0;

    // Room in the engine's and modules' lists for `extra` more objects and components, made
    // when a scene has loaded so that play does not grow them.
    void KeepRoom(size_t extra);

    // Scene loading at the end of the frame.
    void RequestSceneLoad(const std::string& name);
    std::function<void(const std::string&)> sceneLoader;  // set by the scene manager
    void UnloadSceneObjects();

private:
    void AddModule(std::type_index t, size_t slot, EngineModule* m);
    static size_t NextModuleSlot();
    template <class T>
    static size_t ModuleSlot() {
        static const size_t slot = NextModuleSlot();
        return slot;
    }
    // The one wake path of a component on an active object: Awake once, then, while it is
    // enabled, OnEnable and the update lists. False when Awake deactivated the object.
    bool Wake(Component& c);
    void RemoveFromLists(Component& c);
    void AddToLists(Component& c);
    void CallOnDisable(Component& c);
    void Deactivate(GameObject& go);
    void FreeObject(GameObject* go);
    void FreeComponent(Component* c);
    void DestroyNow(Object* thing);
    void Compact();

    EngineOptions options_;
    Scene scene_;
    std::vector<std::unique_ptr<Facility>> facilities_;  // in start order
    std::unordered_map<std::type_index, std::unique_ptr<EngineModule>> modules_;
    std::vector<EngineModule*> moduleOrder_;
    std::vector<EngineModule*> bySlot_;  // the modules by their class's slot (null: none)

    std::vector<Component*> updaters_, fixedUpdaters_, lateUpdaters_, pendingStart_;
    // The first null slot of each update list (left by a component that went; npos: none): the
    // frame's end closes the gaps from there on and leaves the places before it untouched.
    size_t listHole_[3] = {std::string::npos, std::string::npos, std::string::npos};
    struct Delayed { RefBase ref; int64_t at; };
    std::vector<Delayed> delayed_;
    std::vector<RefBase> toDestroy_;
    std::string pendingScene_;
    bool hasPendingScene_ = false;
    static bool SceneAssetsReady();

    int64_t nowTicks_ = 0;
    int64_t fixedAccumulator_ = 0;
    float deltaTime_ = 0;
    uint64_t frame_ = 0;
    bool inFixed_ = false;
    bool paused_ = false;
    bool quit_ = false;
    int exitStatus_ = 0;
};

namespace Time {
inline float deltaTime() { return Engine::Get().deltaTime(); }
inline float fixedDeltaTime() { return Engine::kFixedStep; }
inline float time() { return static_cast<float>(Engine::Get().time()); }
inline uint64_t frameCount() { return Engine::Get().frameCount(); }
}  // namespace Time

}  // namespace pf
