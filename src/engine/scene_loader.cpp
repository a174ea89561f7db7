// Building scene objects from scene and template files: objects, template instances and their
// overrides, components and their fields, references by id, required references.
#include <algorithm>
#include <map>
#include <set>

#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/scene_build.h"
#include "engine/scene_manager.h"
#include "engine/serialize.h"

namespace pf {

namespace {

// Turns parsed JSON object entries into GameObject trees in two passes. Build creates objects,
// registers their ids and adds components, but only queues the components' fields in the BuildCtx;
// ApplyPending reads them once the whole input is built, so a reference may name an object that
// comes later in the file. Siblings are looked up after that, and for scenes the required
// references are checked last. Templates run through the same path: Build copies a template's
// prototype, which is itself built here on first use, so templates can nest. A failed build
// throws, and the entry points delete top-level trees recorded for them.
struct Pending {
    Component* comp;
    // Points into the caller's JSON rather than holding a copy, so that document must stay alive
    // and unchanged until ApplyPending has run.
    const nlohmann::json* fields;
    // Prefix put before an id when one of these fields holds a reference. An override keeps the
    // scope of the entry that wrote it, so its references name objects of that file.
    std::string scope;
    std::string objectLabel;
    bool overrides;
};

struct BuildCtx {
    std::string file;
    bool inScene = true;
    // Full id to object, without ownership. Inner objects of a template instance are here too,
    // under the instance's id: "arm" inside "boss" is "boss.arm".
    std::map<std::string, GameObject*> ids;
    std::vector<Pending> pending;
    std::vector<GameObject*>* tops = nullptr;  // when set, each top-level object as soon as it exists
};

[[noreturn]] void Fail(const BuildCtx& c, const std::string& object, const std::string& what) {
    throw AssetError(c.file + ": object '" + object + "': " + what);
}

// The key must be present, which callers test first. A list such as [1, 2] fails on its size, and
// [1, 2, "3"] on its third entry.
Vec3 ReadVec3(const BuildCtx& c, const std::string& label, const nlohmann::json& j, const char* key) {
    const auto& v = j.at(key);
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number())
        Fail(c, label, std::string("'") + key + "' must be three numbers, found " + v.dump());
    // The range is tested on the double, before the narrowing to float below, so the message can
    // still quote the number as written.
    for (size_t i = 0; i < 3; ++i)
        if (!InFileRange(v[i].get<double>()))
            Fail(c, label, std::string("'") + key + "'[" + std::to_string(i) + "]: " + OutOfRangeText(v[i]));
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// A key that is absent leaves the object's present value alone. That lets the same function serve
// new objects, template copies and overrides.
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

// Build rejects an entry with a key outside this set, so a new object key has to be added here as
// well as read.
const std::set<std::string> kObjectKeys = {"id", "name", "position", "rotation", "scale", "active",
                                            "components", "children", "template", "overrides"};

GameObject* Build(BuildCtx& c, const nlohmann::json& j, Transform* parent, const std::string& scope);

// Creates the components at once but leaves their fields queued, because a field may refer to an
// object that Build has not reached yet.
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

// A template instance's overrides: "innerId" sets an inner object's properties, "innerId/Type"
// (or "/Type" for the instance's root) a component's fields.
void ApplyOverrides(BuildCtx& c, GameObject& go, const nlohmann::json& overrides, const std::string& label,
                    const std::string& fullId, const std::string& path, const std::string& scope) {
    if (!overrides.is_object()) Fail(c, label, "'overrides' must be an object");
    const std::string innerPrefix = fullId.empty() ? "" : fullId + ".";
    for (auto& [key, val] : overrides.items()) {
        std::string objPath = key, type;
        auto slash = key.find('/');
        if (slash != std::string::npos) {
            objPath = key.substr(0, slash);
            type = key.substr(slash + 1);
        }
        GameObject* target = &go;
        if (!objPath.empty()) {
            auto it = c.ids.find(innerPrefix + objPath);
            // An instance without an id has no registered inner objects. Its prefix would be empty
            // and the lookup could hit an unrelated object of the file, so inner overrides are
            // refused for it.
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
            // Applied here because ApplyPending skips the "enabled" key.
            if (val.contains("enabled") && val["enabled"].is_boolean()) comp->SetEnabled(val["enabled"].get<bool>());
            c.pending.push_back({comp, &val, scope, label + "." + objPath, true});
        }
    }
}

GameObject* Build(BuildCtx& c, const nlohmann::json& j, Transform* parent, const std::string& scope) {
    if (!j.is_object()) throw AssetError(c.file + ": an object entry must be a JSON object");
    std::string id = j.contains("id") && j["id"].is_string() ? j["id"].get<std::string>() : "";
    // Name used in error messages: the id, else the name, else "?".
    std::string label = id.empty() ? (j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "?")
                                   : id;
    for (auto& [k, v] : j.items())
        if (!kObjectKeys.count(k)) Fail(c, label, "unknown key '" + k + "'");
    // Ids share one map for the whole input, so two entries under different parents cannot use the
    // same id either.
    std::string fullId = id.empty() ? "" : scope + id;
    if (!fullId.empty() && c.ids.count(fullId)) Fail(c, label, "id used twice");

    GameObject* go = nullptr;
    if (j.contains("template")) {
        if (!j["template"].is_string()) Fail(c, label, "'template' must be a path");
        std::string path = j["template"].get<std::string>();
        const Template* t = nullptr;
        try {
            // Only the load is wrapped, to add this file and object to the message. An error while
            // the prototype is being built comes from the copy below and already names the
            // template's own file.
            t = &AssetStore::Get().Load<Template>(path);
        } catch (const AssetError& e) {
            Fail(c, label, std::string("template: ") + e.what());
        }
        std::string innerPrefix = fullId.empty() ? "" : fullId + ".";
        go = CopyTree(t->prototype(),
                      {.parent = parent, .inScene = c.inScene, .keepIdsPrefix = fullId.empty() ? nullptr : &innerPrefix});
        // Recorded before anything else can throw, so the entry point can delete a half-built
        // tree. Children are not recorded, since deletion walks down from the top.
        if (!parent && c.tops) c.tops->push_back(go);
        if (!fullId.empty()) {
            // Register the copied inner objects under the instance's id.
            std::vector<Transform*> st{&go->transform()};
            while (!st.empty()) {
                Transform* tr = st.back();
                st.pop_back();
                const std::string& sid = tr->gameObject().sceneId();
                // The instance's root is passed over: it gets the instance's own id further down.
                if (&tr->gameObject() != go && !sid.empty()) c.ids[sid] = &tr->gameObject();
                for (auto* k : tr->children()) st.push_back(k);
            }
        }
        // Has to follow the registration above, since override keys are looked up among the inner
        // ids.
        if (j.contains("overrides")) ApplyOverrides(c, *go, j["overrides"], label, fullId, path, scope);
    } else {
        go = Engine::Get().NewObject(j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : id,
                                     parent, c.inScene);
        if (!parent && c.tops) c.tops->push_back(go);
    }
    if (!fullId.empty()) {
        c.ids[fullId] = go;
        go->SetSceneId(fullId);
    }
    // An object left with an empty or default name takes its id. This comes before the entry's own
    // properties, so an explicit "name" still wins, even "GameObject".
    if (go->Name().empty() || go->Name() == "GameObject") go->SetName(id.empty() ? go->Name() : id);
    // Runs after the overrides, so a "position" written beside "template" wins over one that an
    // override sets on the instance's root.
    ApplyObjectProps(c, *go, j, label);
    AddComponents(c, *go, j, scope, label);
    if (j.contains("children")) {
        if (!j["children"].is_array()) Fail(c, label, "'children' must be a list");
        for (auto& ch : j["children"]) Build(c, ch, &go->transform(), scope);
    }
    return go;
}

// "#boss.arm/Gun" gives id "boss.arm" and type "Gun". Without a type, the object itself is taken
// if the field accepts it, otherwise a component of it that the field accepts.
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
    // Matters when the type was written out: the component may exist on the object and still be
    // the wrong kind for this field.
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
        // Describe has to run first, as it makes the reader note the names it asks for. A key
        // nobody asked for, such as a misspelt field, then fails instead of being ignored.
        std::set<std::string> seen(r.seen.begin(), r.seen.end());
        for (auto& [k, v] : p.fields->items()) {
            if (k == "type" || k == "enabled") continue;
            if (!seen.count(k))
                Fail(c, p.objectLabel, std::string(p.comp->TypeName()) + ": unknown field '" + k + "'");
        }
    }
    c.pending.clear();
}

// The templates whose prototypes are being built, outermost first: one that is already on the
// chain when it is reached again includes itself.
struct TemplateChain : EngineState<TemplateChain> {
    std::vector<std::string> building;
};
PF_ENGINE_STATE(TemplateChain, 41);

// Collects the required references of one component that are unset.
class MissingRequired : public FieldLook {
public:
    std::vector<std::string> missing;
    void RequiredRef(const char* name, RefBase& r, TypeCheck, const char* typeName) override {
        if (!r.GetObject()) missing.push_back(std::string("field '") + name + "': a required reference to a " + typeName + " is not set");
    }
};

// Finds each declared sibling on the component's object, and says which one it lacks.
class SiblingFinder : public FieldLook {
public:
    explicit SiblingFinder(const GameObject& go) : go_(go) {}
    // Holds the first lack only; empty means that each declared sibling was found.
    std::string missing;
    void SiblingRef(RefBase& r, TypeCheck check, const char* typeName) override {
        Component* found = go_.FindComponent(check);
        // Assigned even when nothing was found, so the reference ends up empty rather than keeping
        // an earlier target.
        r = RefBase(found);
        if (!found && missing.empty()) missing = std::string("needs a ") + typeName + " on its object";
    }

private:
    const GameObject& go_;
};

// Every component of built objects finds the siblings it declares on its object.
void CheckSiblings(const BuildCtx& c, const std::vector<GameObject*>& built) {
    for (GameObject* g : built)
        for (size_t i = 1; i < g->components().size(); ++i) {
            Component* comp = g->components()[i].get();
            // This call also sets the sibling references; the returned text is only its failure
            // report.
            if (std::string missing = FindSiblings(*comp); !missing.empty())
                Fail(c, g->sceneId().empty() ? g->Name() : g->sceneId(), std::string(comp->TypeName()) + ": " + missing);
        }
}

// Every component of the objects a scene load built has its required references: template
// content after the scene's overrides, so an instance may supply what its template leaves out.
void CheckRequired(const BuildCtx& c, const std::vector<GameObject*>& built) {
    for (GameObject* g : built) {
        if (!g) continue;
        for (size_t i = 1; i < g->components().size(); ++i) {
            Component* comp = g->components()[i].get();
            // A fresh collector for each component, so the first message belongs to the component
            // named beside it.
            MissingRequired check;
            comp->Describe(check);
            if (!check.missing.empty())
                Fail(c, g->sceneId().empty() ? g->Name() : g->sceneId(),
                     std::string(comp->TypeName()) + ": " + check.missing.front());
        }
    }
}

}  // namespace

std::string FindSiblings(Component& c) {
    SiblingFinder finder(c.gameObject());
    c.Describe(finder);
    return finder.missing;
}

// Parents come before their children and siblings keep their order: a with children b and c, where
// b has child d, gives a, b, d, c.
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
            // Pushed in reverse because the stack hands back the last one first.
            for (auto k = kids.rbegin(); k != kids.rend(); ++k) st.push_back(*k);
        }
    }
    return out;
}

// The list is gathered before anything is deleted, then walked backwards, so children go before
// their parents: a, b, d, c is deleted as c, d, b, a.
void DeleteTrees(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> all = InTreeOrder(roots);
    for (auto it = all.rbegin(); it != all.rend(); ++it) delete *it;
}

// The caller owns the returned roots and frees them with DeleteTrees. On failure the trees are
// deleted here and the error passes on.
std::vector<GameObject*> BuildSceneObjects(const nlohmann::json& objects, const std::string& file) {
    BuildCtx c;
    c.file = file;
    c.inScene = false;
    std::vector<GameObject*> roots;
    c.tops = &roots;
    try {
        // Declared inside the try block, so it has already ended when the handler deletes the
        // trees.
        BuildingScope building;
        for (auto& o : objects) Build(c, o, nullptr, "");
        ApplyPending(c);
        std::vector<GameObject*> built = InTreeOrder(roots);
        CheckSiblings(c, built);
        CheckRequired(c, built);
    } catch (...) {
        DeleteTrees(roots);
        throw;
    }
    return roots;
}

// Required references are not checked here, so a template may leave them for its instances to
// supply.
GameObject* BuildFromJson(const nlohmann::json& obj, const std::string& file, Transform* parent, bool inScene) {
    BuildCtx c;
    c.file = file;
    c.inScene = inScene;
    std::vector<GameObject*> top;
    // With a parent, or in the scene, the list stays empty and the handler deletes nothing: what
    // was built before the error remains.
    if (!inScene && !parent) c.tops = &top;
    try {
        BuildingScope building;
        GameObject* g = Build(c, obj, parent, "");
        ApplyPending(c);
        CheckSiblings(c, InTreeOrder({g}));
        return g;
    } catch (...) {
        DeleteTrees(top);  // a tree out of the scene that never woke: nothing else holds it
        throw;
    }
}

// ---- Template ------------------------------------------------------------------------------

Template::~Template() {
    if (prototype_) DeleteTrees({prototype_});
}

// Built on first use and kept. If the build throws, prototype_ stays null and the next call tries
// again.
GameObject& Template::prototype() const {
    if (!prototype_) {
        if (!json_.contains("root")) throw AssetError(path() + ": a template needs a \"root\" object");
        std::vector<std::string>& building = TemplateChain::Get("the template chain").building;
        // While a template is being built its prototype_ is still null, so reaching it again lands
        // here. With x, a, b on the chain and a reached again, the message shows a → b → a,
        // without x.
        if (auto at = std::find(building.begin(), building.end(), path()); at != building.end()) {
            std::string chain;
            for (auto it = at; it != building.end(); ++it) chain += *it + " → ";
            throw AssetError(path() + ": the template includes itself: " + chain + path());
        }
        building.push_back(path());
        // Takes the path off the chain on an exception too; left behind, it would make the next
        // attempt look like a template including itself.
        struct Leave {
            std::vector<std::string>& b;
            ~Leave() { b.pop_back(); }
        } leave{building};
        prototype_ = BuildFromJson(json_["root"], path(), nullptr, false);
    }
    return *prototype_;
}

}  // namespace pf
