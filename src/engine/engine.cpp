/*
 * Keeps the booted engine, its facilities and modules, and the life cycle of scene objects from
 * waking to being freed. A component enters the update lists through Wake and leaves them through
 * RemoveFromLists, which empties its slot instead of erasing it, so that loops over the lists can
 * go on while handlers run. Destruction is queued by MarkDestroy and carried out by
 * ProcessDestroys, and Compact closes the gaps afterwards. Frame ties this together in a fixed
 * order, with the scene change near its end, when the update loops are over.
 */
#include "engine/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "engine/assets.h"
#include "engine/assets_in.h"
#include "engine/check.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/scratch.h"
#include "engine/tween.h"
#ifdef __EMSCRIPTEN__
#include "engine/web/page.h"
#endif

namespace pf {

namespace {
std::unique_ptr<Engine> g_engine;
// With steps of 20 ms, one frame simulates at most 100 ms of fixed time.
constexpr int kMaxFixedSteps = 5;
constexpr size_t kScratchDepth = 8;
}  // namespace

namespace {
// A static inside a function is built on first use, so registrations made by static initialisers
// in other source files work whatever order those files are initialised in.
std::vector<std::pair<int, BootHook>>& Hooks() {
    static std::vector<std::pair<int, BootHook>> h;
    return h;
}
std::vector<std::pair<int, FacilityFactory>>& Facilities() {
    static std::vector<std::pair<int, FacilityFactory>> f;
    return f;
}
}  // namespace

void RegisterFacility(int order, FacilityFactory make) { Facilities().emplace_back(order, make); }

void FacilityNotBooted(const char* facility) {
    throw std::logic_error(std::string("no engine is booted: ") + facility +
                           " exist only between Engine::Boot and Engine::Shutdown");
}

void RegisterBootHook(int order, BootHook hook) { Hooks().emplace_back(order, hook); }

void RunBootHooks() {
    // Sorting and walking a copy lets a hook register another without disturbing this loop; the
    // stable sort runs hooks of equal order as they were registered.
    auto h = Hooks();
    std::stable_sort(h.begin(), h.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [o, fn] : h) fn(Engine::Get());
}

Engine& Engine::Get() {
    if (!g_engine) FacilityNotBooted("the engine and its scene, clock and modules");
    return *g_engine;
}

bool Engine::Running() { return g_engine != nullptr; }

Engine& Engine::Boot(const EngineOptions& options) {
    Shutdown();
    // The global is set before the facilities are made, so their constructors can already call
    // Engine::Get. It stays set until the last line of Shutdown for the same reason.
    g_engine.reset(new Engine());
    g_engine->options_ = options;
    auto order = Facilities();
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [o, make] : order) g_engine->facilities_.push_back(make(*g_engine));
    return *g_engine;
}

void Engine::Shutdown() {
    if (!g_engine) return;
    Engine& e = *g_engine;
    // Objects go first: their components may still talk to the modules while they end.
    for (auto* g : e.scene_.objects_)
        if (g) g->persistent_ = false;
    // Clearing the persistent flags above makes this take the objects that would outlive a scene
    // change as well.
    e.UnloadSceneObjects();
    e.ProcessDestroys();
    // Facilities in reverse start order (routines and tweens first, the data folder last).
    while (!e.facilities_.empty()) e.facilities_.pop_back();
    // Modules in reverse creation order.
    for (auto it = e.moduleOrder_.rbegin(); it != e.moduleOrder_.rend(); ++it) {
        // The slot is emptied before the module dies, so a FindModule call made while it is being
        // destroyed gives null instead of a half-destroyed module. moduleOrder_ is sorted by
        // Order(), so the highest order ends first and, among equals, the latest created.
        std::replace(e.bySlot_.begin(), e.bySlot_.end(), *it, static_cast<EngineModule*>(nullptr));
        for (auto& [k, v] : e.modules_)
            if (v.get() == *it) { v.reset(); break; }
    }
    e.modules_.clear();
    e.moduleOrder_.clear();
    e.bySlot_.clear();
    g_engine.reset();
}

size_t Engine::NextModuleSlot() {
    // Slots belong to module classes, not to an engine: a number given once stays for the life of
    // the process, so a later engine can have null entries in bySlot_.
    static std::atomic<size_t> next{0};
    return next++;
}

void Engine::AddModule(std::type_index t, size_t slot, EngineModule* m) {
    // The map owns the module; bySlot_ and moduleOrder_ hold plain pointers to it. If the first
    // module made has slot 3, bySlot_ grows to four entries, the first three null.
    modules_[t].reset(m);
    if (bySlot_.size() <= slot) bySlot_.resize(slot + 1, nullptr);
    bySlot_[slot] = m;
    moduleOrder_.push_back(m);
    std::stable_sort(moduleOrder_.begin(), moduleOrder_.end(),
                     [](EngineModule* a, EngineModule* b) { return a->Order() < b->Order(); });
}

std::string Engine::Validate() const {
    std::string broken = scene_.Validate();
    const std::vector<Component*>* lists[3] = {&updaters_, &fixedUpdaters_, &lateUpdaters_};
    for (int li = 0; li < 3 && broken.empty(); ++li)
        for (size_t i = 0; i < lists[li]->size() && broken.empty(); ++i) {
            const Component* c = (*lists[li])[i];
            // A null at or after the recorded hole is normal until Compact runs; one before it
            // would never be closed, because Compact starts at the hole.
            if (!c && i < listHole_[li]) broken = "an update list has a gap before the first it knows of";
            else if (c && c->listIdx_[li] != static_cast<int>(i))
                broken = std::string("a ") + c->TypeName() + " in an update list does not know its place there";
        }
    for (const EngineModule* m : moduleOrder_)
        if (broken.empty()) broken = m->Validate();
    return broken;
}

// ---- objects -------------------------------------------------------------------------------

GameObject* Engine::NewObject(const std::string& name, Transform* parent, bool inScene) {
    auto* go = new GameObject(name);
    if (inScene) {
        go->inScene_ = true;
        go->sceneIndex_ = scene_.objects_.size();
        scene_.objects_.push_back(go);
        ++scene_.liveObjects_;
    }
    // A child of a persistent object becomes persistent too.
    if (parent) {
        go->transform_->parent_ = parent;
        go->transform_->Touch();
        parent->children_.push_back(go->transform_);
        if (parent->gameObject().persistent_) go->persistent_ = true;
    }
    go->activeInHierarchy_ = go->activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
    // An object outside the scene stays inactive whatever its parent is, so attaching components
    // to it wakes nothing.
    if (!inScene) go->activeInHierarchy_ = false;
    return go;
}

bool Engine::Wake(Component& c) {
    if (!c.awoken_) {
        // Set before the call, so that Awake runs once even if the handler leads back here, for
        // instance by toggling its own object.
        c.awoken_ = true;
        c.Awake();
    }
    if (!c.go_->activeInHierarchy_) return false;  // Awake may deactivate its own object
    if (c.enabled_ && !c.onEnabled_) {
        c.onEnabled_ = true;
        c.OnEnable();
        AddToLists(c);
    }
    return true;
}

void Engine::Attached(Component& c) {
    // While a scene is being built the component just waits; a later WakeTree over the active tree
    // wakes it.
    if (buildDepth > 0 || !c.go_->activeInHierarchy_) return;
    Wake(c);
}

void Engine::WakeTree(GameObject& go) {
    if (!go.activeInHierarchy_) return;
    // Walks by index because Awake may attach components and make the vector reallocate. Those are
    // then visited here as well, which is harmless since Wake skips the hooks that have already
    // run.
    for (size_t i = 0; i < go.components_.size(); ++i) {
        Component* c = go.components_[i].get();
        if (i == 0) continue;  // the transform has no hooks
        if (!Wake(*c)) return;
    }
    Scratch<Transform*> kids;  // a handler may re-parent while we walk
    kids->assign(go.transform_->children_.begin(), go.transform_->children_.end());
    for (auto* k : *kids)
        if (Object::FromHandle(k->Slot(), k->Generation())) WakeTree(k->gameObject());
}

static void SetHierarchyFlag(GameObject& go, bool parentActive, std::vector<GameObject*>& changed) {
    // Only collects the objects whose flag would change and alters nothing, parents before
    // children. A child switched off itself passes `now` as false to its whole subtree.
    bool now = parentActive && go.activeSelf();
    if (now != go.activeInHierarchy()) changed.push_back(&go);
    for (auto* k : go.transform().children()) SetHierarchyFlag(k->gameObject(), now, changed);
}

void Engine::UpdateActiveState(GameObject& go) {
    Transform* p = go.transform_->parent_;
    bool parentActive = !p || p->gameObject().activeInHierarchy_;
    bool now = parentActive && go.activeSelf_;
    if (now == go.activeInHierarchy_) return;
    if (now) {
        Scratch<GameObject*> changed;
        SetHierarchyFlag(go, parentActive, *changed);
        // The flags of the whole subtree are set before the first handler runs, so an Awake that
        // looks at a child or sibling in it sees the final state. Nothing here can be turning off,
        // since everything under an inactive object is inactive already.
        for (auto* g : *changed) g->activeInHierarchy_ = true;
        if (buildDepth == 0) WakeTree(go);
    } else {
        Deactivate(go);
    }
}

void Engine::Deactivate(GameObject& go) {
    // An inactive object has no active descendants, so the walk can stop here; this also ends a
    // second visit caused by a handler.
    if (!go.activeInHierarchy_) return;
    go.activeInHierarchy_ = false;
    // Slot 0 is the transform, which has no hooks.
    for (size_t i = 1; i < go.components_.size(); ++i) {
        Component* c = go.components_[i].get();
        if (c->onEnabled_) CallOnDisable(*c);
        // Deactivating an object ends its components' timed routines.
        if (c->routineCount_) Routines::StopAll(*c);
    }
    Scratch<Transform*> kids;
    kids->assign(go.transform_->children_.begin(), go.transform_->children_.end());
    for (auto* k : *kids) Deactivate(k->gameObject());
}

void Engine::CallOnDisable(Component& c) {
    // The flag and the list places go before the handler is called, so an OnDisable that disables
    // or destroys its own component does not trigger a second call.
    c.onEnabled_ = false;
    RemoveFromLists(c);
    c.OnDisable();
}

void Engine::ComponentEnabledChanged(Component& c) {
    if (c.enabled_) {
        // On an inactive object or during building only the flag changes; WakeTree reads it later.
        // Enabling can also be what brings the first Awake, since Wake handles both.
        if (!c.go_->activeInHierarchy_ || buildDepth > 0) return;
        Wake(c);
    } else if (c.onEnabled_) {
        CallOnDisable(c);
    }
}

void Engine::AddToLists(Component& c) {
    // An index of -1 means "not in this list", which prevents double entries. New entries go to
    // the end, so a component that is disabled and enabled again loses its earlier place in the
    // update order.
    if (c.hooks_ & kHookUpdate && c.listIdx_[0] < 0) {
        c.listIdx_[0] = static_cast<int>(updaters_.size());
        updaters_.push_back(&c);
    }
    if (c.hooks_ & kHookFixedUpdate && c.listIdx_[1] < 0) {
        c.listIdx_[1] = static_cast<int>(fixedUpdaters_.size());
        fixedUpdaters_.push_back(&c);
    }
    if (c.hooks_ & kHookLateUpdate && c.listIdx_[2] < 0) {
        c.listIdx_[2] = static_cast<int>(lateUpdaters_.size());
        lateUpdaters_.push_back(&c);
    }
    if (!c.started_ && !c.pendingStart_) {
        c.pendingStart_ = true;
        c.pendingIdx_ = static_cast<int>(pendingStart_.size());
        pendingStart_.push_back(&c);
    }
}

void Engine::RemoveFromLists(Component& c) {
    std::vector<Component*>* lists[3] = {&updaters_, &fixedUpdaters_, &lateUpdaters_};
    for (int i = 0; i < 3; ++i) {
        if (c.listIdx_[i] >= 0) {
            PF_CHECK(static_cast<size_t>(c.listIdx_[i]) < lists[i]->size() && (*lists[i])[c.listIdx_[i]] == &c,
                     "a component's place in an update list holds it");
            (*lists[i])[c.listIdx_[i]] = nullptr;
            // Keeps the lowest gap: after losing slot 7 and then slot 3 it holds 3, and Compact
            // starts there.
            listHole_[i] = std::min(listHole_[i], static_cast<size_t>(c.listIdx_[i]));
            c.listIdx_[i] = -1;
        }
    }
    if (c.pendingStart_) {
        PF_CHECK(c.pendingIdx_ >= 0 && static_cast<size_t>(c.pendingIdx_) < pendingStart_.size() &&
                     pendingStart_[static_cast<size_t>(c.pendingIdx_)] == &c,
                 "a component waiting for Start holds its place in the pending list");
        pendingStart_[static_cast<size_t>(c.pendingIdx_)] = nullptr;
        c.pendingStart_ = false;
    }
}

void Engine::RunPendingStarts() {
    // Start may create objects whose own Start then runs in this same pass.
    for (size_t i = 0; i < pendingStart_.size(); ++i) {
        Component* c = pendingStart_[i];
        if (!c) continue;
        // The slot and flag are cleared before Start, so a component that disables itself inside
        // Start is not looked up in this list again.
        pendingStart_[i] = nullptr;
        c->pendingStart_ = false;
        // A component skipped as inactive keeps started_ false, so AddToLists can queue it again
        // when it is next enabled.
        if (c->started_ || !c->isActiveAndEnabled()) continue;
        c->started_ = true;
        c->Start();
    }
    pendingStart_.clear();
}

void Engine::MarkDestroy(Object* thing, float delay) {
    if (!dynamic_cast<GameObject*>(thing) && !dynamic_cast<Component*>(thing)) return;
    if (delay > 0) {
        // The delay runs on the game clock in nanoseconds: 0.5 s is now plus 500,000,000, and a
        // paused game does not bring it closer. destroying_ stays unset until then, so an
        // immediate destroy can still come first, after which the handle yields nothing.
        delayed_.push_back({RefBase(thing), nowTicks_ + static_cast<int64_t>(std::llround(delay * 1e9))});
        return;
    }
    // Several requests for the same thing in one frame queue it once.
    if (thing->destroying_) return;
    thing->destroying_ = true;
    toDestroy_.push_back(RefBase(thing));
}

static void Subtree(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (auto* k : go.transform().children()) Subtree(k->gameObject(), out);
}

void Engine::DestroyNow(Object* thing) {
    if (auto* go = dynamic_cast<GameObject*>(thing)) {
        Scratch<GameObject*> allList;
        Scratch<RefBase> refsList;
        std::vector<GameObject*>& all = *allList;
        std::vector<RefBase>& refs = *refsList;
        // A tree goes in passes: all objects are marked, then OnDisable runs throughout, then
        // OnDestroy, and only then is memory freed. Handlers therefore find the rest of the tree
        // still allocated, unless another handler freed part of it.
        Subtree(*go, all);
        for (auto* g : all) {
            g->destroying_ = true;
            refs.emplace_back(g);
        }
        for (auto* g : all)
            for (size_t i = 1; i < g->components_.size(); ++i)
                if (g->components_[i]->onEnabled_) CallOnDisable(*g->components_[i]);
        for (auto* g : all) {
            for (size_t i = 1; i < g->components_.size(); ++i) {
                Component* c = g->components_[i].get();
                c->destroying_ = true;
                if (c->routineCount_) Routines::StopAll(*c);
                if (c->awoken_) {
                    // Cleared first, so that OnDestroy is called once even if the handler destroys
                    // this thing again. A component that never woke gets no OnDestroy.
                    c->awoken_ = false;
                    c->OnDestroy();
                }
            }
        }
        // A handler above may have freed part of the tree already; re-check every handle.
        if (!refs[0].GetObject()) return;
        Transform* p = go->transform_->parent_;
        if (p && !p->gameObject().destroying_) {
            auto& s = p->children_;
            s.erase(std::find(s.begin(), s.end(), go->transform_));
        }
        for (size_t i = 0; i < all.size(); ++i)
            if (refs[i].GetObject()) FreeObject(all[i]);
    } else if (auto* c = dynamic_cast<Component*>(thing)) {
        // An object cannot exist without its transform, so destroying the transform destroys the
        // object.
        if (c == c->go_->transform_) {
            DestroyNow(c->go_);
            return;
        }
        if (c->onEnabled_) CallOnDisable(*c);
        if (c->routineCount_) Routines::StopAll(*c);
        if (c->awoken_) {
            c->awoken_ = false;
            c->OnDestroy();
        }
        FreeComponent(c);
    }
}

void Engine::FreeComponent(Component* c) {
    // The lists and the scene must let go first, because erasing the owning pointer below deletes
    // the component. The list removal does nothing if CallOnDisable has already done it.
    RemoveFromLists(*c);
    scene_.Forget(*c);
    auto& v = c->go_->components_;
    for (auto it = v.begin(); it != v.end(); ++it)
        if (it->get() == c) {
            if (c->hooks_ & kHookBecameInvisible) --c->go_->invisibleHearers_;
            v.erase(it);
            break;
        }
}

void Engine::FreeObject(GameObject* go) {
    // Modules are told while the object and its components are still whole, so they can look up
    // what they hold for it.
    for (auto* m : moduleOrder_) m->OnObjectFreed(*go);
    for (auto& c : go->components_) {
        RemoveFromLists(*c);
        scene_.Forget(*c);
    }
    if (go->inScene_) {
        // The slot is emptied rather than erased, which keeps the sceneIndex_ of the other objects
        // valid until Compact rewrites them.
        scene_.objects_[go->sceneIndex_] = nullptr;
        scene_.firstHole_ = std::min(scene_.firstHole_, go->sceneIndex_);
        --scene_.liveObjects_;
    }
    // Children are freed by the same pass; unlink so no dangling parent pointers remain.
    for (auto* k : go->transform_->children_) {
        k->parent_ = nullptr;
        ++Transform::s_parentChanges;
        k->Touch();
    }
    delete go;
}

void Engine::ProcessDestroys() {
    if (!delayed_.empty()) {
        for (size_t i = 0; i < delayed_.size();) {
            if (delayed_[i].at <= nowTicks_) {
                if (Object* o = delayed_[i].ref.GetObject()) MarkDestroy(o, 0);
                // The index stays put after an erase, because the next entry has moved into this
                // place.
                delayed_.erase(delayed_.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    // OnDisable and OnDestroy may mark more things; these land in the emptied toDestroy_ and are
    // handled in another round, so on return only delays not yet due remain.
    while (!toDestroy_.empty()) {
        Scratch<RefBase> batch;  // swapping in a kept list leaves both lists their capacity
        batch->swap(toDestroy_);
        for (auto& r : *batch)
            if (Object* o = r.GetObject()) DestroyNow(o);
    }
}

void Engine::UnloadSceneObjects() {
    // Only the roots are asked: a persistent root keeps its whole tree, while a persistent object
    // below an ordinary root goes with that root.
    for (auto* g : scene_.RootObjects())
        if (!g->persistent_) MarkDestroy(g, 0);
    ProcessDestroys();
    Compact();
}

void Engine::Compact() {
    // NOTE: only what lies after the first gap moves. The things that go are mostly young (effects,
    // debris, pieces) and sit near the ends of the lists, so a frame touches those, not the whole
    // scene's objects.
    if (scene_.firstHole_ != std::string::npos) {
        auto& v = scene_.objects_;
        // Slides the survivors down in order and renumbers them. With [A, null, B, null, C] and
        // the hole at 1, B moves to 1, C to 2, and the list shrinks to three. The write place
        // never passes the read place, so nothing unread is overwritten.
        size_t w = scene_.firstHole_;
        for (size_t r = w; r < v.size(); ++r) {
            if (!v[r]) continue;
            v[r]->sceneIndex_ = w;
            v[w++] = v[r];
        }
        v.resize(w);
        scene_.firstHole_ = std::string::npos;
    }
    std::vector<Component*>* lists[3] = {&updaters_, &fixedUpdaters_, &lateUpdaters_};
    for (int li = 0; li < 3; ++li) {
        if (listHole_[li] == std::string::npos) continue;
        auto& v = *lists[li];
        // Same closing as for the objects. It must not run inside an update loop, which would then
        // skip or repeat components; Frame calls it after those loops.
        size_t w = listHole_[li];
        for (size_t r = w; r < v.size(); ++r) {
            if (!v[r]) continue;
            v[r]->listIdx_[li] = static_cast<int>(w);
            v[w++] = v[r];
        }
        v.resize(w);
        listHole_[li] = std::string::npos;
    }
}

void Engine::KeepRoom(size_t extra) {
    auto keep = [extra](auto& v) {
        // With 100 entries, room for 128 and `extra` 50, this reserves 150; a list that already
        // has the room is left alone.
        if (v.capacity() < v.size() + extra) v.reserve(v.size() + extra);
    };
    keep(updaters_);
    keep(fixedUpdaters_);
    keep(lateUpdaters_);
    keep(pendingStart_);
    keep(delayed_);
    keep(toDestroy_);
    keep(scene_.objects_);
    scene_.KeepRoom(extra);
    Object::KeepRoom(extra);
    Routines::KeepRoom(extra);
    Tweens::KeepRoom(extra);
    // Destroying and waking nest these lists a few deep (a handler destroying what it touched).
    Scratch<RefBase>::KeepReady(kScratchDepth);
    Scratch<GameObject*>::KeepReady(kScratchDepth);
    Scratch<Transform*>::KeepReady(kScratchDepth);
    Scratch<Component*>::KeepReady(kScratchDepth);
    for (auto* m : moduleOrder_) m->KeepRoom(extra);
}

// In a browser the arena's assets stream in behind the first scene: a load waits for them.
bool Engine::SceneAssetsReady() {
#ifdef __EMSCRIPTEN__
    const bool ready = web::AssetsReady();
    // Told on each check, so the page learns both that a load is waiting and that the wait is
    // over. AllAssetsIn asks the same question without telling the page.
    web::WaitingForAssets(!ready);
    return ready;
#else
    return true;
#endif
}

bool AllAssetsIn() {
#ifdef __EMSCRIPTEN__
    return web::AssetsReady();
#else
    return true;
#endif
}

void Engine::RequestSceneLoad(const std::string& name) {
    // Nothing is loaded yet: Frame acts on it near its end. A second request before then replaces
    // the first.
    pendingScene_ = name;
    hasPendingScene_ = true;
}

// ---- the frame -----------------------------------------------------------------------------

void Engine::Frame(double dt) {
    // Zeroing dt here is the whole pause: the clock, the fixed steps and the tweens below are all
    // fed from it.
    if (paused_) dt = 0;
    int64_t ticks = static_cast<int64_t>(std::llround(dt * 1e9));
    if (ticks < 0) ticks = 0;
    nowTicks_ += ticks;
    deltaTime_ = static_cast<float>(dt);
    ++frame_;

    for (auto* m : moduleOrder_) m->PollInput();
    RunPendingStarts();

    // Time short of a full step carries over. At 60 frames a second a frame adds about 16.7 ms:
    // the first runs no step, the second reaches 33.3 and runs one, leaving 13.3, the third
    // reaches 30 and leaves 10.
    fixedAccumulator_ += ticks;
    int steps = 0;
    while (fixedAccumulator_ >= kFixedStepTicks && steps < kMaxFixedSteps) {
        inFixed_ = true;
        // The count is taken up front, so components added during the pass wait for the next one.
        // The list cannot shrink meanwhile, as removal only leaves nulls.
        size_t n = fixedUpdaters_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = fixedUpdaters_[i];
            // A component enabled after this frame's RunPendingStarts is in the list but not
            // started, so it gets no update before its Start.
            if (c && c->started_) c->FixedUpdate();
        }
        for (auto* m : moduleOrder_) m->PhysicsStep(kFixedStep);
        inFixed_ = false;
        fixedAccumulator_ -= kFixedStepTicks;
        ++steps;
    }
    // A long hitch slows the game down instead of spiralling.
    if (fixedAccumulator_ >= kFixedStepTicks) fixedAccumulator_ = 0;

    {
        size_t n = updaters_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = updaters_[i];
            if (c && c->started_) c->Update();
        }
    }
    Routines::Advance();
    Tweens::Advance(deltaTime_);
    {
        size_t n = lateUpdaters_.size();
        for (size_t i = 0; i < n; ++i) {
            Component* c = lateUpdaters_[i];
            if (c && c->started_) c->LateUpdate();
        }
    }
    for (auto* m : moduleOrder_) m->AfterLateUpdate();
    for (auto* m : moduleOrder_) m->Draw();

    // Comes after Draw, so things destroyed during this frame's updates are still there to be
    // drawn in it.
    ProcessDestroys();
    for (auto* m : moduleOrder_) m->EndFrame();
    // While assets are still coming in, the request stays set and the current scene plays on; the
    // check is made again next frame.
    if (hasPendingScene_ && SceneAssetsReady()) {
        // Cleared before the unload and the loader run, so a scene requested from within them is
        // kept for a later frame. The name is copied below for the same reason: such a request
        // overwrites pendingScene_.
        hasPendingScene_ = false;
        paused_ = false;
        std::string name = pendingScene_;
        UnloadSceneObjects();
        for (auto* m : moduleOrder_) m->OnSceneUnloaded();
        if (sceneLoader) sceneLoader(name);
    }
    Compact();
    for (auto* m : moduleOrder_)
        if (!m->KeepRunning()) quit_ = true;
}

}  // namespace pf
