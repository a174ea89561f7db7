// The scene-object core: components with lifecycle hooks, transforms, scene objects and the
// scene that owns them. Lifetime rules game code relies on:
//  - Awake runs when an object is first active in the hierarchy, OnEnable each time a component
//    becomes active and enabled, Start just before the component's first update.
//  - Instantiate runs Awake and OnEnable of the new active objects before it returns.
//  - Destroy marks; the thing stays reachable until the end of the frame, then OnDisable,
//    OnDestroy run and its routines, tweens and event listeners end with it.
//  - Deactivating an object ends the timed routines of its components.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/fields.h"
#include "engine/math.h"
#include "engine/object.h"
#include "engine/scratch.h"

namespace pf {

class GameObject;
class Transform;
class Scene;
class Collider;
struct Collision;
class Routine;
struct TypeInfo;

// The lists inside scene objects live in recycled storage, as the objects do.
using ChildList = std::vector<Transform*, PoolAllocator<Transform*>>;
using ComponentList = std::vector<std::unique_ptr<Component>, PoolAllocator<std::unique_ptr<Component>>>;

enum Hook : uint32_t {
    kHookUpdate = 1u << 0,
    kHookFixedUpdate = 1u << 1,
    kHookLateUpdate = 1u << 2,
    kHookTriggers = 1u << 3,  // OnTriggerEnter or OnTriggerExit
    kHookBecameInvisible = 1u << 4,  // not an update list: the visibility pass asks for it
};

// Declares the type name of a component or asset class; put it first in the class body.
#define PF_TYPE(T)                                              \
public:                                                         \
    static constexpr const char* kTypeName = #T;                \
    const char* TypeName() const override { return kTypeName; } \
private:

class Component : public Object {
public:
    static constexpr const char* kTypeName = "Component";
    const char* TypeName() const override { return kTypeName; }

    GameObject& gameObject() const { return *go_; }
    Transform& transform() const;
    bool enabled() const { return enabled_; }
    void SetEnabled(bool e);
    bool isActiveAndEnabled() const;

    // Designer data: fields the scene loader, copies and save files see.
    virtual void Describe(Fields&) {}
    // Handlers that scene files bind by name (buttons).
    virtual void DescribeMethods(Methods&) {}
    // What a copy of this component takes from the pool as it wakes (buffers, lists), beyond
    // its object and its place in lists: asked at scene load of the templates' prototypes, so
    // that copies made during play find their storage ready.
    virtual void AddWakeStorage(pool::Demand& /*d*/) const {}
    // What the copies this component makes of scene objects during play take (copies of
    // templates are counted apart): asked of the scene's components at load.
    virtual void AddPlayCopies(pool::Demand& /*d*/) const {}

    // Called once when the object is first active in the hierarchy.
    virtual void Awake() {}
    // Called each time the component becomes active and enabled.
    virtual void OnEnable() {}
    // Called before the first update. At this point all other components of the scene have woken.
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    // Called when the component is destroyed, if it ever woke.
    virtual void OnDestroy() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnBecameInvisible() {}
    virtual void OnPointerDown() {}
    virtual void OnPointerUp() {}

    // Timed routines owned by this component. The routine runs at once up to its first wait.
    void StartRoutine(Routine r);
    void StopAllRoutines();

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T, class F> void ForEachInChildren(F&& f, bool includeInactive = false) const;

    bool started() const { return started_; }
    bool awoken() const { return awoken_; }
    const TypeInfo* typeInfo() const { return type_; }
    // Which of the per-frame and contact hooks its class has (Hook bits).
    uint32_t hooks() const { return hooks_; }
    int routineCount_ = 0;  // maintained by the routine scheduler

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    GameObject* go_ = nullptr;
    const TypeInfo* type_ = nullptr;
    uint32_t hooks_ = 0;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool onEnabled_ = false;  // OnEnable ran and OnDisable has not yet
    bool pendingStart_ = false;
    int pendingIdx_ = -1;  // place in the pending-Start list while pendingStart_
    int listIdx_[3] = {-1, -1, -1};  // places in the update lists
    int kind_ = -1;     // the scene's list of components of its class, while in it
    int kindIdx_ = -1;  // and the place in that list
};

class Transform final : public Component {
    PF_TYPE(Transform)
public:
    const Vec3& localPosition() const { return localPos_; }
    const Quat& localRotation() const { return localRot_; }
    const Vec3& localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return ToEuler(localRot_); }
    void SetLocalPosition(const Vec3& p) { localPos_ = p; Touch(); }
    void SetLocalRotation(const Quat& q) { localRot_ = glm::normalize(q); Touch(); }
    void SetLocalScale(const Vec3& s) { localScale_ = s; Touch(); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(Euler(e)); }
    // Position, rotation and scale exactly as given (the rotation is taken as it is, already unit
    // length): one change, for copies that must match their source bit for bit.
    void SetLocalPose(const Vec3& p, const Quat& q, const Vec3& s) {
        localPos_ = p;
        localRot_ = q;
        localScale_ = s;
        Touch();
    }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return ToEuler(rotation()); }
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& e) { SetRotation(Euler(e)); }
    // Both at once: one change of the transform (children are marked once, not twice).
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }
    void LookAt(const Vec3& worldPoint, const Vec3& up = kUp);
    void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
    void Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRot_ * Euler(eulerDegrees)); }

    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;
    Vec3 TransformPoint(const Vec3& p) const { return Vec3(localToWorld() * Vec4(p, 1)); }

    Transform* parent() const { return parent_; }
    // Re-parent; with worldPositionStays the object keeps its place in the world.
    void SetParent(Transform* p, bool worldPositionStays = true);
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return children_[i]; }
    const ChildList& children() const { return children_; }
    Transform* root();
    Transform* Find(const std::string& childName) const;
    int GetSiblingIndex() const;
    bool IsChildOf(const Transform* t) const;

    // Changes whenever this transform's place in the world may have changed: a change of it or of
    // any parent, or a new parent. Equal stamps mean the same world pose.
    uint64_t worldStamp() const {
        if (untouched_) Looked();
        return worldStamp_;
    }
    // Bumped whenever any transform that already exists gets a new parent (or loses it).
    static uint64_t parentChanges() { return s_parentChanges; }

private:
    friend class GameObject;
    friend class Scene;
    friend class Engine;
    // A change marks this transform and everything below it: their cached world matrices are
    // recomputed on the next read, and the rest of the world keeps its caches.
    void Touch() { MarkMoved(); }
    void MarkMoved();
    // A read of the stamp or of a cached world value: this transform and those above it are
    // looked at (no longer untouched).
    void Looked() const;
    inline static uint64_t s_clock = 0;
    inline static uint64_t s_parentChanges = 0;
    // The local position and rotation that put this transform at a world position and rotation.
    Vec3 LocalFromWorld(const Vec3& p) const;
    Quat LocalFromWorld(const Quat& q) const;
    // The inverse of the world rotation: children placed by a world rotation need it.
    Quat inverseRotation() const { return glm::inverse(rotation()); }
    // The fields are laid out by how they are used, and the whole transform fits a 256-byte
    // block: the flags that marking a moved tree writes and a read of the world pose tests, the
    // local pose and the world values that read works out, then the stamp, the children that
    // marking walks and the parent. The inverse matrix, which only parents of objects placed by
    // a world position need, lives apart.
    //
    // Cache: the world matrix and rotation, worked out on the next read after Touch() marks this
    // transform and everything below it. Code that sets the local pose must call Touch(), or
    // reads keep the old world pose.
    mutable bool worldDirty_ = true;
    mutable bool rotationDirty_ = true;  // the world rotation is kept apart: drawing needs only the matrix
    mutable bool inverseDirty_ = true;
    // Marked moved, and neither its stamp nor a cached world value read since, here or below: its
    // whole tree is marked and stale, so marking it again changes nothing a reader has seen and
    // stops here. Set by MarkMoved, cleared by every read of the stamp or a stale cache (Looked);
    // an untouched transform's children are untouched too (Scene::Validate checks both).
    mutable bool untouched_ = false;
    Vec3 localPos_{0};
    Quat localRot_{1, 0, 0, 0};
    Vec3 localScale_{1};
    mutable Mat4 cachedWorld_{1};
    mutable Quat cachedRotation_{1, 0, 0, 0};
    uint64_t worldStamp_ = ++s_clock;  // unique from the start: a new transform never matches an old one
    ChildList children_;
    Transform* parent_ = nullptr;
    // Cache: the inverse of the world matrix, in recycled storage of its own, made at the first
    // worldToLocal() and kept while the transform lives; stale while inverseDirty_ (set with the
    // world matrix's flag). A caller must not read it but through worldToLocal().
    mutable PoolPtr<Mat4> cachedInverse_;
};
// Scenes hold tens of thousands of transforms and the per-frame walks touch them all: one that
// grows past this takes the pool's next block size, half as large again.
static_assert(sizeof(Transform) <= 256, "a transform fits a 256-byte block of the pool");

struct TypeInfo {
    std::string name;
    size_t size = 0;  // of the component's class
    Component* (*create)(GameObject&) = nullptr;
    uint32_t hooks = 0;
    TypeCheck check = nullptr;
    const std::type_info* cls = nullptr;  // the class that registered the name
    int index = -1;                       // order of registration: 0, 1, 2 ...
};

class GameObject final : public Object {
    PF_TYPE(GameObject)
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    Transform& transform() const { return *transform_; }
    const std::string& Name() const override { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    Scene& scene() const;
    bool persistent() const { return persistent_; }
    // Id given in the scene file ("hero", "heroModel.arm1"); empty for run-time objects.
    const std::string& sceneId() const { return sceneId_; }

    template <class T> T* AddComponent();
    Component* AddComponentByType(const TypeInfo& type);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // Calls f(T*) for each T on this object and below, as GetComponentsInChildren lists them,
    // without making a list (f may add or destroy objects).
    template <class T, class F> void ForEachInChildren(F&& f, bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    Component* GetComponentByTypeName(const std::string& typeName) const;
    Component* FindComponent(TypeCheck check) const;
    const ComponentList& components() const { return components_; }
    // Whether one of the components hears OnBecameInvisible (the visibility pass asks each frame).
    bool hearsInvisible() const { return invisibleHearers_ > 0; }

    void SetSceneId(std::string id) { sceneId_ = std::move(id); }
    // Room for n components in all (the transform included), for code that adds many at once.
    void ReserveComponents(size_t n) { components_.reserve(n); }
    // Room for n children, for code that adds many at once.
    void ReserveChildren(size_t n) { transform_->children_.reserve(n); }

private:
    friend class Scene;
    friend class Transform;
    friend class Engine;
    friend class Component;
    friend void DontDestroyOnLoad(GameObject*);
    void Attach(Component* c, const TypeInfo* type, uint32_t hooks);
    void CollectInChildren(TypeCheck check, bool includeInactive, std::vector<Component*>& out,
                           bool firstOnly) const;
    ComponentList components_;
    Transform* transform_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // set when placed in the scene
    bool persistent_ = false;
    bool inScene_ = false;
    size_t sceneIndex_ = 0;
    int invisibleHearers_ = 0;  // components overriding OnBecameInvisible
    std::string name_;
    std::string sceneId_;
};

template <class T>
constexpr uint32_t HooksOf() {
    uint32_t m = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>) m |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>)
        m |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>)
        m |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), decltype(&Component::OnTriggerEnter)> ||
                  !std::is_same_v<decltype(&T::OnTriggerExit), decltype(&Component::OnTriggerExit)>)
        m |= kHookTriggers;
    if constexpr (!std::is_same_v<decltype(&T::OnBecameInvisible), decltype(&Component::OnBecameInvisible)>)
        m |= kHookBecameInvisible;
    return m;
}

const TypeInfo* FindType(const std::string& name);
const TypeInfo& RegisterType(const std::string& name, size_t size, Component* (*create)(GameObject&), uint32_t hooks,
                             TypeCheck check, const std::type_info* cls = nullptr);
template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo& info = RegisterType(
        T::kTypeName, sizeof(T), [](GameObject& g) -> Component* { return g.AddComponent<T>(); }, HooksOf<T>(), &IsA<T>, &typeid(T));
    return info;
}

// Registers a component type by its name for scene files; put it in the component's .cpp file.
#define PF_REGISTER_COMPONENT(T) \
    static const ::pf::TypeInfo& pf_registered_##T [[maybe_unused]] = ::pf::TypeOf<T>()

template <class T>
T* GameObject::AddComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    T* c = new T();
    Attach(c, &TypeOf<T>(), HooksOf<T>());
    return c;
}

template <class T>
T* GameObject::GetComponent() const {
    for (auto& c : components_)
        if (auto* t = CastTo<T>(c.get())) return t;
    return nullptr;
}
template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
        if (auto* t = CastTo<T>(c.get())) out.push_back(t);
    return out;
}
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    Scratch<Component*> out;
    CollectInChildren(&IsA<T>, includeInactive, *out, true);
    return out->empty() ? nullptr : CastTo<T>((*out)[0]);
}
template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    Scratch<Component*> out;
    CollectInChildren(&IsA<T>, includeInactive, *out, false);
    std::vector<T*> r;
    r.reserve(out->size());
    for (auto* c : *out) r.push_back(CastTo<T>(c));
    return r;
}
template <class T, class F>
void GameObject::ForEachInChildren(F&& f, bool includeInactive) const {
    Scratch<Component*> out;
    CollectInChildren(&IsA<T>, includeInactive, *out, false);
    for (auto* c : *out) f(CastTo<T>(c));
}
template <class T>
T* GameObject::GetComponentInParent() const {
    for (Transform* t = transform_; t; t = t->parent())
        if (t->gameObject().activeInHierarchy() || t == transform_)
            if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return go_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const { return go_->GetComponentInChildren<T>(inc); }
template <class T> T* Component::GetComponentInParent() const { return go_->GetComponentInParent<T>(); }
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
    return go_->GetComponentsInChildren<T>(inc);
}
template <class T, class F> void Component::ForEachInChildren(F&& f, bool inc) const {
    go_->ForEachInChildren<T>(static_cast<F&&>(f), inc);
}
inline Transform& Component::transform() const { return go_->transform(); }

// The world of live scene objects: the current scene plus objects kept across loads.
class Scene {
public:
    const std::string& name() const { return name_; }
    void SetName(const std::string& n) { name_ = n; }
    std::vector<GameObject*> RootObjects() const;
    // All objects, in creation order.
    const std::vector<GameObject*>& objects() const { return objects_; }

    // The first T on an object active in the hierarchy (or on any, with includeInactive), objects
    // in creation order and each object's components in order: what GetComponent<T> on each
    // object in turn would find. A disabled component is found too, as GetComponent finds it.
    template <class T> T* FindFirst(bool includeInactive = false) const {
        if constexpr (std::is_base_of_v<T, Transform>) {
            for (auto* g : objects_) {
                if (!g || (!includeInactive && !g->activeInHierarchy())) continue;
                if (auto* c = g->GetComponent<T>()) return c;
            }
            return nullptr;
        } else {
            Scratch<Component*> found;
            Collect(&IsA<T>, includeInactive, true, *found);
            return found->empty() ? nullptr : CastTo<T>((*found)[0]);
        }
    }
    // Every T on objects active in the hierarchy (or on all), in the order of FindFirst.
    template <class T> std::vector<T*> FindAll(bool includeInactive = false) const {
        std::vector<T*> out;
        FindAll(out, includeInactive);
        return out;
    }
    // The same into a kept list (cleared first), for code that searches often.
    template <class T> void FindAll(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        if constexpr (std::is_base_of_v<T, Transform>) {
            for (auto* g : objects_) {
                if (!g || (!includeInactive && !g->activeInHierarchy())) continue;
                for (auto& c : g->components())
                    if (auto* t = CastTo<T>(c.get())) out.push_back(t);
            }
        } else {
            Scratch<Component*> found;
            Collect(&IsA<T>, includeInactive, false, *found);
            for (Component* c : *found) out.push_back(CastTo<T>(c));
        }
    }
    // Calls f(T*) for each T that FindAll would list, in its order, without making a list the
    // caller sees. Objects and components made by f are not visited; one that f deactivates is
    // skipped. A class of its own is found through the scene's lists by class, so the walk costs
    // in line with the Ts there are, not with the whole scene.
    template <class T, class F> void ForEach(F&& f, bool includeInactive = false) const {
        if constexpr (std::is_base_of_v<T, Transform>) {
            for (size_t i = 0, n = objects_.size(); i < n; ++i) {
                GameObject* g = objects_[i];
                if (!g || (!includeInactive && !g->activeInHierarchy())) continue;
                for (size_t k = 0; k < g->components().size(); ++k)
                    if (auto* t = CastTo<T>(g->components()[k].get())) f(t);
            }
        } else {
            Scratch<Component*> found;
            Collect(&IsA<T>, includeInactive, false, *found);
            for (Component* c : *found)
                if (includeInactive || c->gameObject().activeInHierarchy()) f(CastTo<T>(c));
        }
    }
    GameObject* FindBySceneId(const std::string& id) const;
    GameObject* FindByName(const std::string& name) const;
    size_t objectCount() const { return liveObjects_; }
    // Changes whenever a component is attached to or freed from a scene object, or a transform
    // takes another parent: a search of an object's parents may keep its answer while it stays.
    static uint64_t structureVersion() { return Transform::parentChanges() + s_componentChanges; }
    // Changes whenever a component that passes `check` (of the class it checks, or one derived)
    // is attached to or freed from a scene object: a search for those classes alone may keep its
    // answer while this and the parents stay. Counted by class list, asked afresh once per change.
    uint64_t ClassChanges(TypeCheck check);
    // The first of the scene's own invariants that does not hold (its object list, the lists of
    // components by class and their back-indices, parents and children), or "" when all hold.
    // Looks at every object: for tests, after a step.
    std::string Validate() const;

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    inline static uint64_t s_componentChanges = 1;  // attached or freed (from 1: 0 means never looked)
    // Components of scene objects (transforms aside) by their class, kept as they are attached
    // and freed, so that a search looks only at the classes it wants. Only Remember and Forget
    // change them (each component keeps its place: kind_, kindIdx_); Validate checks them.
    struct Kind {
        const std::type_info* type = nullptr;
        std::vector<Component*> members;
        uint64_t changes = 0;  // members attached and freed, for ClassChanges
        uint64_t known = 0;    // bit i: whether the class passes classChecks_[i] is known
        uint64_t passes = 0;   // bit i: it does
    };
    // What ClassChanges was asked for, at most 64 checks (more are answered by the structure
    // version): each check's sum of its classes' changes, kept while no component comes or goes.
    struct ClassCount {
        TypeCheck check = nullptr;
        uint64_t sum = 0;
        uint64_t at = 0;  // the component changes it was summed at; 0: never
    };
    std::array<ClassCount, 64> classChecks_{};
    size_t classCheckCount_ = 0;
    void Remember(Component& c);
    void Forget(Component& c);
    // Room for `extra` more components of each registered class, so that attaching between scene
    // loads allocates nothing.
    void KeepRoom(size_t extra);
    Kind& KindOf(const std::type_info* cls);
    // The components that pass `check` (every component of a class passes or none does), in
    // creation order of their objects, then component order; only the first with firstOnly.
    void Collect(TypeCheck check, bool includeInactive, bool firstOnly, std::vector<Component*>& out) const;
    std::string name_;
    std::vector<GameObject*> objects_;  // owned; nulls are compacted at the end of the frame
    size_t liveObjects_ = 0;
    size_t firstHole_ = std::string::npos;  // the first null in objects_ (npos: none), compacted from there
    std::vector<Kind> kinds_;
    std::unordered_map<const std::type_info*, int> kindOf_;  // class -> its place in kinds_
    std::vector<int> kindOfType_;  // TypeInfo::index -> place in kinds_ (-1: not yet), for attaching
};

Scene& CurrentScene();

// A cache of a search of the scene's structure (what is above or below an object), kept while
// Scene::structureVersion() stays: Get searches again only after a component was attached or
// freed or a transform took another parent. GetOf<Classes...> is for a search that looks only
// for components of those classes (or derived ones): it searches again only after one of those
// came or went or a transform took another parent. A caller must not keep an answer that depends
// on anything else (a component enabled, an object deactivated): search each time then; nor use
// both Get and GetOf on one lookup.
template <class T>
class StructureLookup {
public:
    template <class Search>
    const T& Get(Search&& search) {
        return Kept(Scene::structureVersion(), search);
    }
    template <class... Classes, class Search>
    const T& GetOf(Search&& search) {
        Scene& scene = CurrentScene();
        return Kept(Transform::parentChanges() + (scene.ClassChanges(&IsA<Classes>) + ...), search);
    }

private:
    template <class Search>
    const T& Kept(uint64_t version, Search& search) {
        if (foundIn_ != version || !searched_) {
            value_ = search();
            foundIn_ = version;
            searched_ = true;
        }
        return value_;
    }

    T value_{};
    uint64_t foundIn_ = 0;  // the version it was found in
    bool searched_ = false;
};

// Creates an empty scene object in the world (active, at the origin, no parent).
GameObject* CreateGameObject(const std::string& name = "GameObject", Transform* parent = nullptr);
// Marks a scene object or a component for destruction at the end of the frame, or after a delay.
void Destroy(Object* thing, float delaySeconds = 0.0f);
inline void Destroy(const RefBase& r, float delaySeconds = 0.0f) { Destroy(r.GetObject(), delaySeconds); }
// Keeps a root scene object (and its subtree) across scene loads.
void DontDestroyOnLoad(GameObject* go);
// A copy of a live scene object in its present state, awake before this returns.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
template <class T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T& original, Transform* parent = nullptr) {
    GameObject* g = Instantiate(original.gameObject(), parent);
    return g->GetComponent<T>();
}
template <class T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T& original, const Vec3& position, const Quat& rotation, Transform* parent = nullptr) {
    GameObject* g = Instantiate(original.gameObject(), position, rotation, parent);
    return g->GetComponent<T>();
}

// What one copy of the tree takes from the pool as Instantiate makes it and it wakes.
void AddCopyStorage(const GameObject& original, pool::Demand& d);


}  // namespace pf
