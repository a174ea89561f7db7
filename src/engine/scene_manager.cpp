// Loading scenes: a scene's file is built once per run into objects kept out of the scene
// (as a template keeps its prototype), and every load copies those into the scene, tops the
// pools up for the fight to come and says the scene has loaded.
#include <algorithm>
#include <map>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/pool.h"
#include "engine/scene_build.h"
#include "engine/scene_manager.h"
#include "engine/serialize.h"

namespace pf {

namespace {

// The booted engine's scene list, active scene, scene-loaded event and config.json, read on
// first use.
struct SceneState : EngineState<SceneState> {
    std::string active;
    std::vector<std::string> sceneList;
    bool listLoaded = false;
    Event<std::string> sceneLoaded;
    nlohmann::json config;
    bool configLoaded = false;
    // Cache: scene files parsed once per run (never invalidated): a file edited on disk is read
    // again by the next run only. Every later load of a scene copies its kept objects.
    std::map<std::string, nlohmann::json> sceneFiles;
};
PF_ENGINE_STATE(SceneState, 40);
SceneState& Scenes() { return SceneState::Get("the scene list"); }

// Each scene's objects as its file builds them, kept out of the scene for the life of the
// engine, the way a template keeps its prototype: every load of a scene copies them, ids, fields
// and references included, instead of building the file and resolving its references again.
// NOTE: they end before the loaded assets (a higher order ends sooner), as templates' do.
struct KeptScene {
    std::vector<GameObject*> roots;
    // NOTE: the kept objects are never changed (nothing else can reach them), so what the first
    // copy of them recorded serves every later copy.
    CopyRecord copies;
    // What the scene's first load found that copies made during play take (see below).
    bool storageKnown = false;
    pool::Demand templateCopies, playCopies;
};
struct ScenePrototypes : EngineState<ScenePrototypes> {
    std::map<std::string, KeptScene> scenes;
    ~ScenePrototypes() override {
        for (auto& [name, kept] : scenes) DeleteTrees(kept.roots);
    }
};
PF_ENGINE_STATE(ScenePrototypes, 55);

std::string ScenePath(const std::string& name) { return "scenes/" + name + ".scene.json"; }

const nlohmann::json& SceneFile(const std::string& name) {
    auto found = Scenes().sceneFiles.find(name);
    if (found != Scenes().sceneFiles.end()) return found->second;
    std::string path = ScenePath(name);
    AssetStore& store = AssetStore::Get();
    if (!store.Exists(path)) throw AssetError("unknown scene '" + name + "' (no " + path + ")");
    std::string text = ReadAssetFile(store.FullPath(path), path);
    nlohmann::json j;
    try {
        j = ParseAssetJson(text);
    } catch (const std::exception& e) {
        throw AssetError(path + ": not valid JSON: " + e.what());
    }
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array())
        throw AssetError(path + ": a scene file needs an \"objects\" list");
    return Scenes().sceneFiles.emplace(name, std::move(j)).first->second;
}

// ---- storage kept ready for a scene ---------------------------------------------------------
// A fight copies templates all the time (enemies, effects, debris, boss shots). When a scene
// loads, the pool is filled with what copies of every template the scene can reach take, for a
// few copies of each at once, with what the copies that components make of scene objects take,
// and with a few blocks of every small size for what the game makes on its own (routine frames);
// frames after the load then make those copies without a heap allocation. The pool keeps what
// it once held, so a later load only tops it up.
// NOTE: what the scene's objects lead to is looked for once, at the scene's first load, once they
// have woken: every load copies the same objects, which wake the same way, so later loads top
// the pool up by what the first one found.

constexpr size_t kTemplateCopiesKept = 8;
constexpr size_t kSmallBlocksKept = 64;
constexpr size_t kSmallBlockBytes = 512;
constexpr size_t kLargeBlocksKept = 16;
constexpr size_t kLargeBlockBytes = 2048;
constexpr size_t kObjectRoom = 512;  // more objects and components than the scene has

// Finds the templates that the described fields of objects and assets lead to, through data
// assets and other templates.
class TemplateFinder final : public FieldLook {
public:
    std::vector<const Template*> found;

    void Visit(GameObject& go) {
        for (auto& c : go.components()) c->Describe(*this);
        for (auto* k : go.transform().children()) Visit(k->gameObject());
    }
    void AssetField(const char*, AssetRefBase& r, TypeCheck, const char*) override {
        Asset* a = r.GetAsset();
        if (!a || std::find(seen_.begin(), seen_.end(), a) != seen_.end()) return;
        seen_.push_back(a);
        if (auto* t = dynamic_cast<const Template*>(a)) {
            GameObject* proto = nullptr;
            try {
                proto = &t->prototype();
            } catch (const AssetError&) {
                return;  // a broken template says so when it is first copied, as before
            }
            found.push_back(t);
            Visit(*proto);
        } else {
            a->Describe(*this);
        }
    }
    void List(const char*, ListAccess& list) override {
        for (size_t i = 0, n = list.Size(); i < n; ++i) list.Element(i, *this);
    }

private:
    std::vector<const Asset*> seen_;
};

void PlayCopies(const GameObject& g, pool::Demand& d) {
    for (auto& c : g.components()) c->AddPlayCopies(d);
    for (auto* k : g.transform().children()) PlayCopies(k->gameObject(), d);
}

void KeepStorageReady(const std::vector<GameObject*>& roots, KeptScene& kept) {
    if (!kept.storageKnown) {
        TemplateFinder finder;
        for (auto* r : roots) finder.Visit(*r);
        for (const Template* t : finder.found) AddCopyStorage(t->prototype(), kept.templateCopies);
        for (auto* r : roots) PlayCopies(*r, kept.playCopies);
        kept.storageKnown = true;
    }
    kept.templateCopies.Reserve(kTemplateCopiesKept);
    kept.playCopies.Reserve(1);
    pool::ReserveSmall(kSmallBlockBytes, kSmallBlocksKept);
    pool::ReserveSmall(kLargeBlockBytes, kLargeBlocksKept);
    Engine::Get().KeepRoom(kObjectRoom);
}

// The scene's objects as its file builds them, out of the scene; built on the scene's first load.
// A file that does not build throws, naming the file, and leaves nothing built.
KeptScene& ScenePrototype(const std::string& name) {
    auto& kept = ScenePrototypes::Get("the scene prototypes").scenes;
    if (auto it = kept.find(name); it != kept.end()) return it->second;
    std::vector<GameObject*> roots = BuildSceneObjects(SceneFile(name).at("objects"), ScenePath(name));
    KeptScene& k = kept[name];
    k.roots = std::move(roots);
    return k;
}

void BuildScene(const std::string& name) {
    KeptScene& kept = ScenePrototype(name);
    Engine& eng = Engine::Get();
    std::vector<GameObject*> roots(kept.roots.size());
    const size_t before = eng.scene().objects().size();
    try {
        // Ids kept as they are, references between the kept trees kept between their copies.
        const std::string sameIds;
        BuildingScope building;
        CopyForest(kept.roots, {.keepIdsPrefix = &sameIds, .exactPose = true, .record = &kept.copies}, roots.data());
    } catch (...) {
        // Never run half a scene: take down everything this load built.
        std::vector<GameObject*> built(eng.scene().objects().begin() + static_cast<long>(before),
                                       eng.scene().objects().end());
        for (auto* g : built)
            if (g && !g->transform().parent()) Destroy(g);
        eng.ProcessDestroys();
        throw;
    }
    Scenes().active = name;
    eng.scene().SetName(name);
    for (auto* r : roots) {
        eng.UpdateActiveState(*r);
        eng.WakeTree(*r);
    }
    KeepStorageReady(roots, kept);
    SceneManager::sceneLoaded().Raise(name);
}

}  // namespace

// ---- SceneManager --------------------------------------------------------------------------

const nlohmann::json& Config() {
    if (!Scenes().configLoaded) {
        Scenes().configLoaded = true;
        if (!AssetStore::Get().Exists("config.json")) throw AssetError("config.json: missing from the assets folder");
        std::string text = ReadAssetFile(AssetStore::Get().FullPath("config.json"), "config.json");
        try {
            Scenes().config = ParseAssetJson(text);
        } catch (const std::exception& e) {
            throw AssetError(std::string("config.json: not valid JSON: ") + e.what());
        }
        CheckConfig(Scenes().config);
    }
    return Scenes().config;
}

namespace SceneManager {

Event<std::string>& sceneLoaded() {
    return Scenes().sceneLoaded;
}

const std::vector<std::string>& SceneList() {
    if (!Scenes().listLoaded) {
        Scenes().listLoaded = true;
        const auto& cfg = Config();
        if (cfg.contains("scenes"))
            for (auto& s : cfg["scenes"]) Scenes().sceneList.push_back(s.get<std::string>());
    }
    return Scenes().sceneList;
}

bool SceneExists(const std::string& name) { return AssetStore::Get().Exists(ScenePath(name)); }

static void InstallLoader() { Engine::Get().sceneLoader = [](const std::string& n) { BuildScene(n); }; }

void Load(const std::string& name) {
    InstallLoader();
    Engine::Get().RequestSceneLoad(name);
}
void LoadAsync(const std::string& name) { Load(name); }
void Load(int index) {
    const auto& l = SceneList();
    if (index < 0 || index >= static_cast<int>(l.size())) {
        Log::Error("no scene with index " + std::to_string(index));
        return;
    }
    Load(l[static_cast<size_t>(index)]);
}

void LoadNow(const std::string& name) {
    InstallLoader();
    Engine& eng = Engine::Get();
    eng.UnloadSceneObjects();
    for (auto* m : eng.modules()) m->OnSceneUnloaded();
    BuildScene(name);
}

const std::string& ActiveSceneName() { return Scenes().active; }

}  // namespace SceneManager
}  // namespace pf
