#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/pool.h"
#include "platform/scene_manager.h"
#include "platform/serialize.h"

namespace pf {

namespace {

struct Pending {
    Component* comp;
    const nlohmann::json* fields;
    std::string scope;
    std::string objectLabel;
    bool overrides;
};

struct BuildCtx {
    std::string file;
    bool inScene = true;
    std::map<std::string, GameObject*> ids;
    std::vector<Pending> pending;
    std::vector<GameObject*>* tops = nullptr;  // when set, each top-level object as soon as it exists
};

[[noreturn]] void Fail(const BuildCtx& c, const std::string& object, const std::string& what) {
    throw AssetError(c.file + ": object '" + object + "': " + what);
}

Vec3 ReadVec3(const BuildCtx& c, const std::string& label, const nlohmann::json& j, const char* key) {
    const auto& v = j.at(key);
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        Fail(c, label, std::string("'") + key + "' must be three numbers, found " + v.dump());
    for (size_t i = 0; i < 3; ++i)
        if (!InFileRange(v[i].get<double>()))
            Fail(c, label, std::string("'") + key + "'[" + std::to_string(i) + "]: " + OutOfRangeText(v[i]));
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

void ApplyObjectProps(BuildCtx& c, GameObject& go, const nlohmann::json& j, const std::string& label) {
    if (j.contains("name")) {
        if (!j["name"].is_string()) Fail(c, label, "'name' must be a string");
        go.SetName(j["name"].get<std::string>());
    }
    if (j.contains("position")) go.transform().SetLocalPosition(ReadVec3(c, label, j, "position"));
    if (j.contains("rotation")) go.transform().SetLocalEulerAngles(ReadVec3(c, label, j, "rotation"));
    if (j.contains("scale")) go.transform().SetLocalScale(ReadVec3(c, label, j, "scale"));
    if (j.contains("active")) {
        if (!j["active"].is_boolean()) Fail(c, label, "'active' must be true or false");
        go.SetActive(j["active"].get<bool>());
    }
}

const std::set<std::string> kObjectKeys = {"id", "name", "position", "rotation", "scale", "active",
                                            "components", "children", "template", "overrides"};

GameObject* Build(BuildCtx& c, const nlohmann::json& j, Transform* parent, const std::string& scope);

void AddComponents(BuildCtx& c, GameObject& go, const nlohmann::json& j, const std::string& scope,
                   const std::string& label) {
    if (!j.contains("components")) return;
    if (!j["components"].is_array()) Fail(c, label, "'components' must be a list");
    for (auto& cj : j["components"]) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string())
            Fail(c, label, "a component needs a \"type\"");
        std::string type = cj["type"].get<std::string>();
        const TypeInfo* ti = FindType(type);
        if (!ti) Fail(c, label, "unknown component type '" + type + "'");
        Component* comp = go.AddComponentByType(*ti);
        if (cj.contains("enabled")) {
            if (!cj["enabled"].is_boolean()) Fail(c, label, type + ": 'enabled' must be true or false");
            comp->SetEnabled(cj["enabled"].get<bool>());
        }
        c.pending.push_back({comp, &cj, scope, label, false});
    }
}

GameObject* Build(BuildCtx& c, const nlohmann::json& j, Transform* parent, const std::string& scope) {
    if (!j.is_object()) throw AssetError(c.file + ": an object entry must be a JSON object");
    std::string id = j.contains("id") && j["id"].is_string() ? j["id"].get<std::string>() : "";
    std::string label = id.empty() ? (j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "?")
                                   : id;
    for (auto& [k, v] : j.items())
        if (!kObjectKeys.count(k)) Fail(c, label, "unknown key '" + k + "'");
    std::string fullId = id.empty() ? "" : scope + id;
    if (!fullId.empty() && c.ids.count(fullId)) Fail(c, label, "id used twice");

    GameObject* go = nullptr;
    if (j.contains("template")) {
        if (!j["template"].is_string()) Fail(c, label, "'template' must be a path");
        std::string path = j["template"].get<std::string>();
        const Template* t = nullptr;
        try {
            t = &AssetStore::Get().Load<Template>(path);
        } catch (const AssetError& e) {
            Fail(c, label, std::string("template: ") + e.what());
        }
        std::string innerPrefix = fullId.empty() ? "" : fullId + ".";
        go = CopyTree(t->prototype(), parent, c.inScene, fullId.empty() ? nullptr : &innerPrefix);
        if (!parent && c.tops) c.tops->push_back(go);
        if (!fullId.empty()) {
            // Register the copied inner objects under the instance's id.
            std::vector<Transform*> st{&go->transform()};
            while (!st.empty()) {
                Transform* tr = st.back();
                st.pop_back();
                const std::string& sid = tr->gameObject().sceneId();
                if (&tr->gameObject() != go && !sid.empty()) c.ids[sid] = &tr->gameObject();
                for (auto* k : tr->children()) st.push_back(k);
            }
        }
        if (j.contains("overrides")) {
            if (!j["overrides"].is_object()) Fail(c, label, "'overrides' must be an object");
            for (auto& [key, val] : j["overrides"].items()) {
                std::string objPath = key, type;
                auto slash = key.find('/');
                if (slash != std::string::npos) {
                    objPath = key.substr(0, slash);
                    type = key.substr(slash + 1);
                }
                GameObject* target = go;
                if (!objPath.empty()) {
                    auto it = c.ids.find(innerPrefix + objPath);
                    if (fullId.empty() || it == c.ids.end())
                        Fail(c, label, "override '" + key + "': no object '" + objPath + "' in " + path);
                    target = it->second;
                }
                if (!val.is_object()) Fail(c, label, "override '" + key + "' must be an object");
                if (type.empty()) {
                    ApplyObjectProps(c, *target, val, label + "." + objPath);
                } else {
                    Component* comp = target->GetComponentByTypeName(type);
                    if (!comp) Fail(c, label, "override '" + key + "': no " + type + " on '" + objPath + "'");
                    if (val.contains("enabled") && val["enabled"].is_boolean()) comp->SetEnabled(val["enabled"].get<bool>());
                    c.pending.push_back({comp, &val, scope, label + "." + objPath, true});
                }
            }
        }
    } else {
        go = Engine::Get().NewObject(j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : id,
                                     parent, c.inScene);
        if (!parent && c.tops) c.tops->push_back(go);
    }
    if (!fullId.empty()) {
        c.ids[fullId] = go;
        go->SetSceneId(fullId);
    }
    if (go->Name().empty() || go->Name() == "GameObject") go->SetName(id.empty() ? go->Name() : id);
    ApplyObjectProps(c, *go, j, label);
    AddComponents(c, *go, j, scope, label);
    if (j.contains("children")) {
        if (!j["children"].is_array()) Fail(c, label, "'children' must be a list");
        for (auto& ch : j["children"]) Build(c, ch, &go->transform(), scope);
    }
    return go;
}

Object* ResolveRef(BuildCtx& c, const std::string& scope, const nlohmann::json& v, TypeCheck check,
                   const char* typeName) {
    if (!v.is_string()) throw FieldError("", "expected a reference \"#id\" or \"#id/Type\", found " + v.dump());
    std::string s = v.get<std::string>();
    if (s.empty() || s[0] != '#') throw FieldError("", "a reference must start with '#', found \"" + s + "\"");
    std::string idPart = s.substr(1), type;
    auto slash = idPart.find('/');
    if (slash != std::string::npos) {
        type = idPart.substr(slash + 1);
        idPart = idPart.substr(0, slash);
    }
    auto it = c.ids.find(scope + idPart);
    if (it == c.ids.end()) throw FieldError("", "no object with id '" + idPart + "'");
    GameObject* go = it->second;
    Object* found = nullptr;
    if (!type.empty()) {
        found = go->GetComponentByTypeName(type);
        if (!found) throw FieldError("", "object '" + idPart + "' has no " + type);
    } else if (check(go)) {
        found = go;
    } else {
        found = go->FindComponent(check);
        if (!found) throw FieldError("", "object '" + idPart + "' has no " + typeName);
    }
    if (!check(found)) throw FieldError("", s + " is a " + found->TypeName() + ", not a " + typeName);
    return found;
}

void ApplyPending(BuildCtx& c) {
    for (auto& p : c.pending) {
        JsonReader r(*p.fields, [&](const nlohmann::json& v, TypeCheck check, const char* tn) {
            return ResolveRef(c, p.scope, v, check, tn);
        });
        try {
            p.comp->Describe(r);
        } catch (const FieldError& e) {
            Fail(c, p.objectLabel, std::string(p.comp->TypeName()) + ": field '" + e.field + "': " + e.what());
        }
        std::set<std::string> seen(r.seen.begin(), r.seen.end());
        for (auto& [k, v] : p.fields->items()) {
            if (k == "type" || k == "enabled") continue;
            if (!seen.count(k))
                Fail(c, p.objectLabel, std::string(p.comp->TypeName()) + ": unknown field '" + k + "'");
        }
    }
    c.pending.clear();
}

// A look at described fields that changes nothing: what a reader does not override it passes
// over (records are looked into, lists are not).
class FieldLook : public Fields {
public:
    void Bool(const char*, bool&) override {}
    void Int(const char*, int&) override {}
    void Float(const char*, float&) override {}
    void String(const char*, std::string&) override {}
    void Floats(const char*, float*, FloatKind) override {}
    void ObjectRef(const char*, RefBase&, TypeCheck, const char*) override {}
    void AssetField(const char*, AssetRefBase&, TypeCheck, const char*) override {}
    void List(const char*, ListAccess&) override {}
    void Record(const char*, RecordAccess& rec) override { rec.Describe(*this); }
};

// Collects the required references of one component that are unset.
class MissingRequired : public FieldLook {
public:
    std::vector<std::string> missing;
    void RequiredRef(const char* name, RefBase& r, TypeCheck, const char* typeName) override {
        if (!r.GetObject()) missing.push_back(std::string("field '") + name + "': a required reference to a " + typeName + " is not set");
    }
};

// The objects of trees in hierarchy order (an object, then each child's tree in turn): the
// order a build makes them in.
std::vector<GameObject*> InTreeOrder(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> out;
    std::vector<Transform*> st;
    for (GameObject* r : roots) {
        st.push_back(&r->transform());
        while (!st.empty()) {
            Transform* t = st.back();
            st.pop_back();
            out.push_back(&t->gameObject());
            const auto& kids = t->children();
            for (auto k = kids.rbegin(); k != kids.rend(); ++k) st.push_back(*k);
        }
    }
    return out;
}

// Frees trees that were built out of the scene (they never woke), children first.
void DeleteTrees(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> all = InTreeOrder(roots);
    for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
}

// Every component of the objects a scene load built has its required references: template
// content after the scene's overrides, so an instance may supply what its template leaves out.
void CheckRequired(const BuildCtx& c, const std::vector<GameObject*>& built) {
    for (GameObject* g : built) {
        if (!g) continue;
        for (size_t i = 1; i < g->components().size(); ++i) {
            Component* comp = g->components()[i].get();
            MissingRequired check;
            comp->Describe(check);
            if (!check.missing.empty())
                Fail(c, g->sceneId().empty() ? g->Name() : g->sceneId(),
                     std::string(comp->TypeName()) + ": " + check.missing.front());
        }
    }
}

// The booted engine's scene list, active scene, scene-loaded event and config.json, read on
// first use.
struct SceneState : EngineState<SceneState> {
    std::string active;
    std::vector<std::string> sceneList;
    bool listLoaded = false;
    Event<std::string> sceneLoaded;
    nlohmann::json config;
    bool configLoaded = false;
    // Scene files parsed once per run: every later load of a scene builds from the kept tree.
    std::map<std::string, nlohmann::json> sceneFiles;
    // The templates whose prototypes are being built, outermost first: one that is already on
    // it when it is reached again includes itself.
    std::vector<std::string> templatesBuilding;
};
PF_ENGINE_STATE(SceneState, 40);
SceneState& Scenes() { return SceneState::Get("the scene list"); }

// Copies described fields from one component to another of its type without going through text:
// the source's Describe records every value on a tape, the copy's Describe plays it back, and
// references to objects of the copied tree are turned into references to their copies.
struct TapeEntry {
    enum Kind : uint8_t { kBool, kInt, kFloat, kString, kFloats, kRef, kAsset, kList, kRecord } kind;
    const char* name;
    union {
        bool b;
        int i;
        float f[4];
        const std::string* s;
        Object* o;
        Asset* a;
        size_t n;
    };
};

// What copying the same unchanging trees again can reuse: the order that sorts the table of
// copied things by original, and the recorded fields of every component, one after another.
struct CopyCache {
    std::vector<uint32_t> remapOrder;
    std::vector<TapeEntry> tapes;
    std::vector<uint32_t> tapeEnds;  // where each component's fields end on `tapes`
};

// Each scene's objects as its file builds them, kept out of the scene for the life of the
// engine, the way a template keeps its prototype: every load of a scene copies them, ids, fields
// and references included, instead of building the file and resolving its references again.
// NOTE: they end before the loaded assets (a higher order ends sooner), as templates' do.
struct KeptScene {
    std::vector<GameObject*> roots;
    // NOTE: the kept objects are never changed (nothing else can reach them), so what one copy
    // of them recorded serves every later copy.
    CopyCache copies;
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

// The pooled lists among described fields, as a copy's fields take them.
class ListStorage final : public FieldLook {
public:
    explicit ListStorage(pool::Demand& d) : d_(d) {}
    void List(const char*, ListAccess& list) override {
        if (size_t bytes = list.PooledBytes()) d_.Add(bytes);
        for (size_t i = 0, n = list.Size(); i < n; ++i) list.Element(i, *this);
    }

private:
    pool::Demand& d_;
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

// Copies a kept scene into the scene, ids kept, references between its trees kept between the
// copies; roots[i] is the copy of kept.roots[i], not yet awake.
void CopyScene(KeptScene& kept, std::vector<GameObject*>& roots);

// The scene's objects as its file builds them, out of the scene; built on the scene's first load.
// A file that does not build throws, naming the file, and leaves nothing built.
KeptScene& ScenePrototype(const std::string& name) {
    auto& kept = ScenePrototypes::Get("the scene prototypes").scenes;
    if (auto it = kept.find(name); it != kept.end()) return it->second;
    const nlohmann::json& j = SceneFile(name);
    Engine& eng = Engine::Get();
    BuildCtx c;
    c.file = ScenePath(name);
    c.inScene = false;
    std::vector<GameObject*> roots;
    c.tops = &roots;
    eng.buildDepth++;
    try {
        for (auto& o : j.at("objects")) Build(c, o, nullptr, "");
        ApplyPending(c);
        CheckRequired(c, InTreeOrder(roots));
    } catch (...) {
        eng.buildDepth--;
        DeleteTrees(roots);
        throw;
    }
    eng.buildDepth--;
    KeptScene& k = kept[name];
    k.roots = std::move(roots);
    return k;
}

void BuildScene(const std::string& name) {
    KeptScene& kept = ScenePrototype(name);
    Engine& eng = Engine::Get();
    std::vector<GameObject*> roots;
    const size_t before = eng.scene().objects().size();
    eng.buildDepth++;
    try {
        CopyScene(kept, roots);
    } catch (...) {
        eng.buildDepth--;
        // Never run half a scene: take down everything this load built.
        std::vector<GameObject*> built(eng.scene().objects().begin() + static_cast<long>(before),
                                       eng.scene().objects().end());
        for (auto* g : built)
            if (g && !g->transform().parent()) Destroy(g);
        eng.ProcessDestroys();
        throw;
    }
    eng.buildDepth--;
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


GameObject* BuildFromJson(const nlohmann::json& obj, const std::string& file, Transform* parent, bool inScene) {
    BuildCtx c;
    c.file = file;
    c.inScene = inScene;
    std::vector<GameObject*> top;
    if (!inScene && !parent) c.tops = &top;
    Engine::Get().buildDepth++;
    GameObject* g = nullptr;
    try {
        g = Build(c, obj, parent, "");
        ApplyPending(c);
    } catch (...) {
        Engine::Get().buildDepth--;
        DeleteTrees(top);  // a tree out of the scene that never woke: nothing else holds it
        throw;
    }
    Engine::Get().buildDepth--;
    return g;
}

namespace {

class TapeRecorder final : public Fields {
public:
    explicit TapeRecorder(std::vector<TapeEntry>& tape) : tape_(tape) {}
    void Bool(const char* n, bool& v) override { Put(TapeEntry::kBool, n).b = v; }
    void Int(const char* n, int& v) override { Put(TapeEntry::kInt, n).i = v; }
    void Float(const char* n, float& v) override { Put(TapeEntry::kFloat, n).f[0] = v; }
    void String(const char* n, std::string& v) override { Put(TapeEntry::kString, n).s = &v; }
    void Floats(const char* n, float* v, FloatKind k) override {
        auto& e = Put(TapeEntry::kFloats, n);
        for (int i = 0; i < Count(k); ++i) e.f[i] = v[i];
    }
    void ObjectRef(const char* n, RefBase& r, TypeCheck, const char*) override {
        Put(TapeEntry::kRef, n).o = r.GetObject();
    }
    void AssetField(const char* n, AssetRefBase& r, TypeCheck, const char*) override {
        Put(TapeEntry::kAsset, n).a = r.GetAsset();
    }
    void List(const char* n, ListAccess& list) override {
        size_t size = list.Size();
        Put(TapeEntry::kList, n).n = size;
        for (size_t i = 0; i < size; ++i) list.Element(i, *this);
    }
    void Record(const char* n, RecordAccess& rec) override {
        Put(TapeEntry::kRecord, n);
        rec.Describe(*this);
    }
    static int Count(FloatKind k) { return k == FloatKind::Vec2 ? 2 : k == FloatKind::Vec3 ? 3 : 4; }

private:
    TapeEntry& Put(TapeEntry::Kind k, const char* n) {
        tape_.push_back(TapeEntry{k, n, {}});
        return tape_.back();
    }
    std::vector<TapeEntry>& tape_;
};

// Plays a tape back into a component; false when its Describe asked for something else (a
// description that depends on the values), and the caller copies that component through JSON.
class TapePlayer final : public Fields {
public:
    using Remap = Object* (*)(Object*, void*);
    TapePlayer(const TapeEntry* tape, size_t size, Remap remap, void* ctx)
        : tape_(tape), size_(size), remap_(remap), ctx_(ctx) {}
    bool ok() const { return ok_ && pos_ == size_; }
    void Bool(const char* n, bool& v) override {
        if (auto* e = Next(TapeEntry::kBool, n)) v = e->b;
    }
    void Int(const char* n, int& v) override {
        if (auto* e = Next(TapeEntry::kInt, n)) v = e->i;
    }
    void Float(const char* n, float& v) override {
        if (auto* e = Next(TapeEntry::kFloat, n)) v = e->f[0];
    }
    void String(const char* n, std::string& v) override {
        if (auto* e = Next(TapeEntry::kString, n)) v = *e->s;
    }
    void Floats(const char* n, float* v, FloatKind k) override {
        if (auto* e = Next(TapeEntry::kFloats, n))
            for (int i = 0; i < TapeRecorder::Count(k); ++i) v[i] = e->f[i];
    }
    void ObjectRef(const char* n, RefBase& r, TypeCheck, const char*) override {
        if (auto* e = Next(TapeEntry::kRef, n)) r = RefBase(e->o ? remap_(e->o, ctx_) : nullptr);
    }
    void AssetField(const char* n, AssetRefBase& r, TypeCheck, const char*) override {
        if (auto* e = Next(TapeEntry::kAsset, n)) r.SetAsset(e->a);
    }
    void List(const char* n, ListAccess& list) override {
        auto* e = Next(TapeEntry::kList, n);
        if (!e) return;
        list.Resize(e->n);
        for (size_t i = 0; i < e->n && ok_; ++i) list.Element(i, *this);
    }
    void Record(const char* n, RecordAccess& rec) override {
        if (Next(TapeEntry::kRecord, n)) rec.Describe(*this);
    }

private:
    const TapeEntry* Next(TapeEntry::Kind k, const char* n) {
        if (!ok_ || pos_ >= size_) return ok_ = false, nullptr;
        const TapeEntry& e = tape_[pos_];
        if (e.kind != k || (e.name != n && std::strcmp(e.name, n) != 0)) return ok_ = false, nullptr;
        ++pos_;
        return &e;
    }
    const TapeEntry* tape_;
    size_t size_;
    Remap remap_;
    void* ctx_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Scratch of CopyTree, kept between copies so that a copy allocates only the new objects.
struct CopyScratch {
    std::vector<std::pair<const Object*, Object*>> remap;  // sorted by source
    std::vector<std::pair<const Object*, Object*>> sorted;
    std::vector<std::pair<Component*, Component*>> comps;
    struct Item { const GameObject* s; Transform* parent; int top; };  // top: which tree, at its root
    std::vector<Item> stack;
    std::vector<TapeEntry> tape;
    bool busy = false;
};

Object* Remapped(Object* o, void* ctx) {
    auto& m = static_cast<CopyScratch*>(ctx)->remap;
    auto it = std::lower_bound(m.begin(), m.end(), o, [](const auto& p, const Object* k) { return p.first < k; });
    return it != m.end() && it->first == o ? it->second : o;
}

// The former way of copying fields, for a description that depends on its values.
void CopyFieldsThroughJson(Component& sc, Component& dc, CopyScratch& s) {
    ojson snap = ojson::object();
    JsonWriter w(snap);
    sc.Describe(w);
    nlohmann::json plain = nlohmann::json::parse(snap.dump());
    JsonReader r(plain, [&](const nlohmann::json& v, TypeCheck, const char*) -> Object* {
        return Remapped(Object::FromHandle(v[0].get<uint32_t>(), v[1].get<uint32_t>()), &s);
    });
    dc.Describe(r);
}

}  // namespace

// What one copy of the tree takes from the pool: its objects, components and lists as CopyTree
// makes them, and what its components take as they wake.
void AddCopyStorage(const GameObject& g, pool::Demand& d) {
    d.Add(sizeof(GameObject));
    d.Add(sizeof(Transform));
    d.Add(g.components().size() * sizeof(ComponentList::value_type));
    if (g.transform().childCount()) d.Add(g.transform().childCount() * sizeof(ChildList::value_type));
    for (size_t i = 1; i < g.components().size(); ++i) {
        const Component& c = *g.components()[i];
        if (c.typeInfo()) d.Add(c.typeInfo()->size);
        ListStorage lists(d);
        const_cast<Component&>(c).Describe(lists);
        c.AddWakeStorage(d);
    }
    for (auto* k : g.transform().children()) AddCopyStorage(k->gameObject(), d);
}

namespace {

// Copies n trees as one: a reference from one of them into another points at the copy. out[i]
// receives the copy of srcs[i].
// A copy of trees that never change may pass a cache: filled at the first copy, it spares the
// next ones sorting the table of copied things and recording the originals' fields.
void CopyForest(const GameObject* const* srcs, size_t n, Transform* parent, bool inScene,
                const std::string* keepIdsPrefix, bool exactPose, GameObject** out,
                CopyCache* cache = nullptr) {
    static CopyScratch shared;
    // A copy made while another is being made (never seen in the game) gets its own scratch.
    CopyScratch own;
    CopyScratch& s = shared.busy ? own : shared;
    Engine& eng = Engine::Get();
    struct Busy {
        CopyScratch& s;
        Engine& eng;
        Busy(CopyScratch& x, Engine& e) : s(x), eng(e) {
            s.busy = true;
            eng.buildDepth++;
            s.remap.clear();
            s.comps.clear();
            s.stack.clear();
        }
        ~Busy() {
            s.busy = false;
            eng.buildDepth--;
        }
    } busy(s, eng);
    // Objects first, in hierarchy order, tree after tree.
    for (size_t i = n; i-- > 0;) s.stack.push_back({srcs[i], parent, static_cast<int>(i)});
    while (!s.stack.empty()) {
        CopyScratch::Item it = s.stack.back();
        s.stack.pop_back();
        GameObject* d = eng.NewObject(it.s->Name(), it.parent, inScene);
        d->ReserveComponents(it.s->components().size());
        if (it.top >= 0) out[it.top] = d;
        if (keepIdsPrefix && !it.s->sceneId().empty()) d->SetSceneId(*keepIdsPrefix + it.s->sceneId());
        Transform& dt = d->transform();
        const Transform& stf = it.s->transform();
        if (exactPose) {
            dt.SetLocalPose(stf.localPosition(), stf.localRotation(), stf.localScale());
        } else {
            dt.SetLocalPosition(stf.localPosition());
            dt.SetLocalRotation(stf.localRotation());
            dt.SetLocalScale(stf.localScale());
        }
        d->SetActive(it.s->activeSelf());
        s.remap.emplace_back(it.s, d);
        s.remap.emplace_back(&stf, &dt);
        for (size_t i = 1; i < it.s->components().size(); ++i) {
            Component* sc = it.s->components()[i].get();
            Component* dc = d->AddComponentByType(*sc->typeInfo());
            dc->SetEnabled(sc->enabled());
            s.remap.emplace_back(sc, dc);
            s.comps.emplace_back(sc, dc);
        }
        const auto& kids = stf.children();
        d->ReserveChildren(kids.size());
        for (auto k = kids.rbegin(); k != kids.rend(); ++k) s.stack.push_back({&(*k)->gameObject(), &dt, -1});
    }
    if (!cache) {
        std::sort(s.remap.begin(), s.remap.end());
    } else {
        std::vector<uint32_t>* order = &cache->remapOrder;
        // The things copied, in the order made, are the same at every copy of these trees.
        if (order->size() != s.remap.size()) {
            order->resize(s.remap.size());
            for (uint32_t i = 0; i < order->size(); ++i) (*order)[i] = i;
            std::sort(order->begin(), order->end(),
                      [&](uint32_t a, uint32_t b) { return s.remap[a].first < s.remap[b].first; });
        }
        s.sorted.resize(s.remap.size());
        for (size_t i = 0; i < order->size(); ++i) s.sorted[i] = s.remap[(*order)[i]];
        s.remap.swap(s.sorted);
    }
    // Then fields; references into the copied tree point at the copies.
    const bool taped = cache && cache->tapeEnds.size() == s.comps.size();
    if (cache && !taped) {
        cache->tapes.clear();
        cache->tapeEnds.clear();
    }
    for (size_t i = 0; i < s.comps.size(); ++i) {
        auto [sc, dc] = s.comps[i];
        const TapeEntry* tape;
        size_t size;
        if (taped) {
            size_t begin = i ? cache->tapeEnds[i - 1] : 0;
            tape = cache->tapes.data() + begin;
            size = cache->tapeEnds[i] - begin;
        } else {
            s.tape.clear();
            TapeRecorder rec(s.tape);
            sc->Describe(rec);
            tape = s.tape.data();
            size = s.tape.size();
            if (cache) {
                cache->tapes.insert(cache->tapes.end(), s.tape.begin(), s.tape.end());
                cache->tapeEnds.push_back(static_cast<uint32_t>(cache->tapes.size()));
            }
        }
        TapePlayer play(tape, size, &Remapped, &s);
        dc->Describe(play);
        if (!play.ok()) CopyFieldsThroughJson(*sc, *dc, s);
    }
}

void CopyScene(KeptScene& kept, std::vector<GameObject*>& roots) {
    static const std::string sameIds;
    roots.resize(kept.roots.size());
    CopyForest(kept.roots.data(), kept.roots.size(), nullptr, true, &sameIds, true, roots.data(), &kept.copies);
}

}  // namespace

GameObject* CopyTree(const GameObject& src, Transform* parent, bool inScene, const std::string* keepIdsPrefix,
                     bool exactPose) {
    const GameObject* one = &src;
    GameObject* root = nullptr;
    CopyForest(&one, 1, parent, inScene, keepIdsPrefix, exactPose, &root);
    return root;
}

static GameObject* Finish(GameObject* g, Transform* parent) {
    Engine& eng = Engine::Get();
    (void)parent;
    eng.UpdateActiveState(*g);
    if (g->activeInHierarchy()) eng.WakeTree(*g);
    return g;
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    GameObject* g = CopyTree(original, parent, true, nullptr);
    if (!parent) {
        g->transform().SetPosition(original.transform().position());
        g->transform().SetRotation(original.transform().rotation());
    }
    return Finish(g, parent);
}

GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
    GameObject* g = CopyTree(original, parent, true, nullptr);
    g->transform().SetPosition(position);
    g->transform().SetRotation(rotation);
    return Finish(g, parent);
}

GameObject* Instantiate(const Template& t, Transform* parent) {
    GameObject* g = CopyTree(t.prototype(), parent, true, nullptr);
    return Finish(g, parent);
}

GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent) {
    GameObject* g = CopyTree(t.prototype(), parent, true, nullptr);
    g->transform().SetPosition(position);
    g->transform().SetRotation(rotation);
    return Finish(g, parent);
}

GameObject* Instantiate(const AssetRef<Template>& t, const Vec3& position, const Quat& rotation, Transform* parent) {
    return Instantiate(*t, position, rotation, parent);
}

// ---- Template ------------------------------------------------------------------------------

Template::~Template() {
    if (prototype_) DeleteTrees({prototype_});
}

GameObject& Template::prototype() const {
    if (!prototype_) {
        if (!json_.contains("root")) throw AssetError(path() + ": a template needs a \"root\" object");
        std::vector<std::string>& building = Scenes().templatesBuilding;
        if (auto at = std::find(building.begin(), building.end(), path()); at != building.end()) {
            std::string chain;
            for (auto it = at; it != building.end(); ++it) chain += *it + " → ";
            throw AssetError(path() + ": the template includes itself: " + chain + path());
        }
        building.push_back(path());
        struct Leave {
            std::vector<std::string>& b;
            ~Leave() { b.pop_back(); }
        } leave{building};
        prototype_ = BuildFromJson(json_["root"], path(), nullptr, false);
    }
    return *prototype_;
}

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
