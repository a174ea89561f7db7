// The scene loader's own pieces, shared by its three files and included by nothing else:
// scene_loader.cpp builds objects from scene and template files, scene_copy.cpp copies trees of
// objects (template instances, Instantiate, every scene load), scene_manager.cpp loads scenes.
#pragma once
#include <nlohmann/json.hpp>
#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/fields.h"

namespace pf {

class GameObject;
class Transform;
class CopyRecord;

// ---- building (scene_loader.cpp) -----------------------------------------------------------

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

// Points a component's declared siblings (Fields::Sibling) at the components of its object;
// returns the first it lacks ("" when none), as "needs a T on its object".
std::string FindSiblings(Component& c);

// The objects of trees in hierarchy order (an object, then each child's tree in turn): the
// order a build makes them in.
std::vector<GameObject*> InTreeOrder(const std::vector<GameObject*>& roots);
// Frees trees that were built out of the scene (they never woke), children first.
void DeleteTrees(const std::vector<GameObject*>& roots);
// The objects of a scene file's "objects" list, built out of the scene with their references
// and required references checked; throws AssetError naming the file and leaves nothing built.
std::vector<GameObject*> BuildSceneObjects(const nlohmann::json& objects, const std::string& file);

// While one lives, objects made and components attached do not wake (the engine's build depth).
class BuildingScope {
public:
    BuildingScope() : eng_(Engine::Get()) { ++eng_.buildDepth; }
    ~BuildingScope() { --eng_.buildDepth; }
    BuildingScope(const BuildingScope&) = delete;
    BuildingScope& operator=(const BuildingScope&) = delete;

private:
    Engine& eng_;
};

// ---- copying (scene_copy.cpp) --------------------------------------------------------------

// How a copy of trees is made.
struct CopyOptions {
    Transform* parent = nullptr;                 // the copies' parent; null: they are roots
    bool inScene = true;                         // false: kept out of the scene (prototypes)
    const std::string* keepIdsPrefix = nullptr;  // set: the copies keep scene ids, under it
    bool exactPose = false;                      // the copies' transforms take their sources' bit for bit
    CopyRecord* record = nullptr;                // trees that never change: see CopyRecord
};

// One described field of a component as a copy recorded it.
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

// What copying trees that never change recorded, for the next copies of the same trees: the
// order that sorts the table of copied things by original, and the fields of every component,
// one after another. Kept by its trees (a kept scene); a copy of other trees records afresh.
// NOTE: what it recorded holds while its trees stay as they were: a caller must not pass one for
// trees that play or code can change.
class CopyRecord {
public:
    bool RecordedFrom(std::span<const GameObject* const> roots) const {
        return !roots_.empty() && std::equal(roots.begin(), roots.end(), roots_.begin(), roots_.end());
    }

private:
    friend class TreeCopy;
    std::vector<const GameObject*> roots_;  // the trees it was recorded from; empty: nothing yet
    std::vector<uint32_t> remapOrder_;
    std::vector<TapeEntry> tapes_;
    std::vector<uint32_t> tapeEnds_;  // where each component's fields end on tapes_
};

// Copies trees as one, not yet awake: a reference from one of them into another points at the
// copy. out[i] receives the copy of srcs[i].
void CopyForest(std::span<const GameObject* const> srcs, const CopyOptions& options, GameObject** out);
inline GameObject* CopyTree(const GameObject& src, const CopyOptions& options) {
    const GameObject* one = &src;
    GameObject* copy = nullptr;
    CopyForest({&one, 1}, options, &copy);
    return copy;
}

}  // namespace pf
