/*
 * Keeps the tree of scene objects and the indexes that make it quick to search. A change of a
 * transform marks its subtree stale with new stamps, and a later read works the world values out
 * through the parents and caches them. Attaching a component to an object in the scene files it in
 * a list for its class, which Collect searches and Forget undoes. Counters raised by attaching,
 * freeing and re-parenting tell callers when a kept search result is out of date. Changes of
 * active state, creation and destruction are passed on to the Engine.
 */
#include "engine/scene.h"

#include <algorithm>
#include <map>

#include "engine/check.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/routine.h"

namespace pf {

// ---- type registry -------------------------------------------------------------------------
// NOTE: component types register at static start-up, before any engine boots; the registry is
// the program's code, not engine state.

static std::map<std::string, std::unique_ptr<TypeInfo>>& Types() {
    // Built at the first call, so static initialisers in other source files can register types in
    // whatever order they run. Entries are not removed, so the references that TypeOf keeps stay
    // valid.
    static std::map<std::string, std::unique_ptr<TypeInfo>> t;
    return t;
}

const TypeInfo* FindType(const std::string& name) {
    auto& t = Types();
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second.get();
}

const TypeInfo& RegisterType(const std::string& name, size_t size, Component* (*create)(GameObject&), uint32_t hooks,
                             TypeCheck check, const std::type_info* cls) {
    auto& t = Types();
    // The first registration of a name stands; a repeat returns that entry and ignores the other
    // arguments.
    auto& slot = t[name];
    if (!slot) {
        slot = std::make_unique<TypeInfo>();
        slot->name = name;
        slot->size = size;
        slot->create = create;
        slot->hooks = hooks;
        slot->check = check;
        slot->cls = cls;
        // t[name] has already added the slot, so the first type gets 1 - 1 = 0.
        slot->index = static_cast<int>(t.size()) - 1;
    }
    return *slot;
}

// Every registered component class, for code that prepares room for them.
static std::vector<const TypeInfo*> RegisteredTypes() {
    std::vector<const TypeInfo*> out;
    for (auto& [name, info] : Types()) out.push_back(info.get());
    return out;
}

// ---- Component -----------------------------------------------------------------------------

void Component::SetEnabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    if (go_ && go_->inScene_) Engine::Get().ComponentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && go_ && go_->activeInHierarchy(); }

void Component::StartRoutine(Routine r) { Routines::Start(*this, std::move(r)); }
void Component::StopAllRoutines() { Routines::StopAll(*this); }

// ---- Transform -----------------------------------------------------------------------------

void Transform::MarkMoved() {
    // NOTE: a tree marked already whose stamps and world values nobody has read since is left as
    // it is: each of its transforms is stale and its stamp unseen, as a new mark would leave it.
    // A tree read in part (a stamp, a matrix) is marked again, so a kept stamp always moves.
    if (untouched_) return;
    // One clock serves all transforms, so no two stamps are equal. With the clock at 40, a moved
    // parent gets 41 and its two childless children 42 and 43, unless they were still untouched
    // and keep theirs.
    uint64_t stamp = ++s_clock;
    worldStamp_ = stamp;
    worldDirty_ = true;
    inverseDirty_ = true;
    rotationDirty_ = true;
    untouched_ = true;
    for (Transform* c : children_) c->MarkMoved();
}

void Transform::Looked() const {
    // Those above an untouched transform may be untouched too; the first that is not ends it,
    // since an untouched transform's children are all untouched.
    for (const Transform* t = this; t && t->untouched_; t = t->parent_) t->untouched_ = false;
}

Mat4 Transform::localToWorld() const {
    if (!worldDirty_) return cachedWorld_;
    // Must happen before a cache is filled: were the transform still untouched, the next move
    // would stop early in MarkMoved and leave this matrix marked clean but out of date.
    if (untouched_) Looked();
    Mat4 m = TrsMatrix(localPos_, localRot_, localScale_);
    cachedWorld_ = parent_ ? parent_->localToWorld() * m : m;
    worldDirty_ = false;
    return cachedWorld_;
}

Vec3 Transform::position() const {
    if (!parent_) return localPos_;
    // The parent's matrix is enough here, so this transform's own matrix need not be worked out.
    return Vec3(parent_->localToWorld() * Vec4(localPos_, 1));
}

Quat Transform::rotation() const {
    if (!parent_) return localRot_;
    if (rotationDirty_) {
        if (untouched_) Looked();
        cachedRotation_ = glm::normalize(parent_->rotation() * localRot_);
        rotationDirty_ = false;
    }
    return cachedRotation_;
}

// Multiplies the scales up the chain axis by axis, uncached: 3 under a parent of 2 gives 6.
// Rotations in between are ignored, so under an unevenly scaled parent a rotated child gets only
// an approximation.
Vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

Mat4 Transform::worldToLocal() const {
    // NOTE: kept like the world matrix: the children of one parent all place themselves through it.
    if (inverseDirty_ || worldDirty_ || !cachedInverse_) {
        if (untouched_) Looked();
        if (!cachedInverse_) cachedInverse_ = MakePooled<Mat4>(1.0f);
        *cachedInverse_ = glm::inverse(localToWorld());
        // localToWorld() has cleared worldDirty_ too, so the next call returns the kept matrix.
        inverseDirty_ = false;
    }
    return *cachedInverse_;
}

// Undoes the parent's whole matrix, scale included: under an unrotated parent at x = 10 with scale
// 2, world x = 14 becomes local x = 2.
Vec3 Transform::LocalFromWorld(const Vec3& p) const {
    return parent_ ? Vec3(parent_->worldToLocal() * Vec4(p, 1)) : p;
}

Quat Transform::LocalFromWorld(const Quat& q) const {
    return parent_ ? glm::normalize(parent_->inverseRotation() * q) : glm::normalize(q);
}

void Transform::SetPosition(const Vec3& p) {
    localPos_ = LocalFromWorld(p);
    Touch();
}

void Transform::SetRotation(const Quat& q) {
    localRot_ = LocalFromWorld(q);
    Touch();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    localPos_ = LocalFromWorld(p);
    localRot_ = LocalFromWorld(q);
    Touch();
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& upv) {
    Vec3 d = worldPoint - position();
    // A point at this very position gives no direction, so the rotation stays as it was.
    if (IsZero(d)) return;
    SetRotation(LookRotation(d, upv));
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

Transform* Transform::Find(const std::string& childName) const {
    for (auto* c : children_)
        if (c->gameObject().Name() == childName) return c;
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

// Counts the transform itself as its own child, which SetParent relies on to refuse an object as
// its own parent. A null argument gives false.
bool Transform::IsChildOf(const Transform* t) const {
    for (const Transform* p = this; p; p = p->parent_)
        if (p == t) return true;
    return false;
}

void Transform::SetParent(Transform* p, bool worldPositionStays) {
    if (p == parent_) return;
    PF_CHECK(!(p && p->IsChildOf(this)), "an object is never parented under its own descendant");
    // The world pose has to be read before parent_ changes, as these getters work through the
    // parent.
    Vec3 wp = position();
    Quat wr = rotation();
    Vec3 ws = lossyScale();
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::find(s.begin(), s.end(), this));
    }
    parent_ = p;
    ++s_parentChanges;
    if (p) p->children_.push_back(this);
    if (worldPositionStays) {
        SetPosition(wp);
        SetRotation(wr);
        Vec3 ps = p ? p->lossyScale() : Vec3(1);
        // Divides out the new parent's scale: world 6 under a parent of 2 becomes 3. An axis on
        // which the parent's scale is 0 gets 0 instead of a division by zero.
        localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
    }
    // Needed even if the local pose stayed the same, since under another parent the world pose
    // differs. It also leaves this subtree untouched, as it must be when the new parent is.
    Touch();
    if (gameObject().inScene_) Engine::Get().UpdateActiveState(gameObject());
}

// ---- GameObject ----------------------------------------------------------------------------

GameObject::GameObject(std::string name) {
    // The transform is placed directly, not through Attach, so it is always component 0 and never
    // enters the scene's class lists; Validate and KeepRoom count on that.
    name_ = std::move(name);
    auto* t = new Transform();
    t->go_ = this;
    t->type_ = &TypeOf<Transform>();
    components_.emplace_back(t);
    transform_ = t;
}

GameObject::~GameObject() = default;

Scene& GameObject::scene() const { return Engine::Get().scene(); }

void GameObject::Attach(Component* c, const TypeInfo* type, uint32_t hooks) {
    c->go_ = this;
    c->type_ = type;
    c->hooks_ = hooks;
    components_.emplace_back(c);
    if (hooks & kHookBecameInvisible) ++invisibleHearers_;
    if (inScene_) {
        // Filed before the engine hears of it, so that a search made from there already finds the
        // component. On an object outside the scene neither step happens here.
        Engine::Get().scene().Remember(*c);
        Engine::Get().Attached(*c);
    }
}

Component* GameObject::AddComponentByType(const TypeInfo& type) { return type.create(*this); }

// An exact match of the type name wins, even over a derived component placed earlier; only then
// does the registered check accept derived classes.
Component* GameObject::GetComponentByTypeName(const std::string& typeName) const {
    const TypeInfo* t = FindType(typeName);
    for (auto& c : components_) {
        if (c->type_ && c->type_->name == typeName) return c.get();
    }
    if (t && t->check) return FindComponent(t->check);
    return nullptr;
}

Component* GameObject::FindComponent(TypeCheck check) const {
    for (auto& c : components_)
        if (check(c.get())) return c.get();
    return nullptr;
}

// Walks depth first: an object's own components, then its children in order. An inactive object
// hides its whole subtree, but one outside the scene is searched anyway, as its hierarchy flag has
// not been set yet. With firstOnly, out must come in empty, because any content ends the walk over
// the children.
void GameObject::CollectInChildren(TypeCheck check, bool includeInactive, std::vector<Component*>& out,
                                   bool firstOnly) const {
    if (!includeInactive && !activeInHierarchy_ && inScene_) return;
    for (auto& c : components_) {
        if (check(c.get())) {
            out.push_back(c.get());
            if (firstOnly) return;
        }
    }
    for (auto* ch : transform_->children_) {
        ch->gameObject().CollectInChildren(check, includeInactive, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (inScene_) Engine::Get().UpdateActiveState(*this);
}

// ---- Scene ---------------------------------------------------------------------------------

std::vector<GameObject*> Scene::RootObjects() const {
    std::vector<GameObject*> r;
    for (auto* g : objects_)
        if (g && !g->transform().parent()) r.push_back(g);
    return r;
}

// Finds or makes the list of a class. Places in kinds_ stay fixed because lists are not removed,
// but the returned reference lasts only until another class is added.
Scene::Kind& Scene::KindOf(const std::type_info* cls) {
    auto [it, fresh] = kindOf_.try_emplace(cls, static_cast<int>(kinds_.size()));
    if (fresh) kinds_.emplace_back().type = cls;
    return kinds_[static_cast<size_t>(it->second)];
}

void Scene::Remember(Component& c) {
    ++s_componentChanges;
    // A component made through its registered type is of that class: its list is found by the
    // type's number instead of looking the class up.
    const TypeInfo* t = c.typeInfo();
    int kind = -1;
    // The type's number is used only if the class that registered it is exactly this component's
    // class; otherwise the list is looked up by class, so a component never lands in another
    // class's list.
    bool known = t && t->cls && t->index >= 0 && *t->cls == typeid(c);
    if (known && static_cast<size_t>(t->index) < kindOfType_.size()) kind = kindOfType_[static_cast<size_t>(t->index)];
    if (kind < 0) {
        KindOf(&typeid(c));
        kind = kindOf_.find(&typeid(c))->second;
        if (known) {
            // Numbers skipped by the growth are filled with -1, meaning not yet known: index 5 on
            // a size of 2 adds four entries, of which 2 to 4 stay -1.
            if (static_cast<size_t>(t->index) >= kindOfType_.size()) kindOfType_.resize(static_cast<size_t>(t->index) + 1, -1);
            kindOfType_[static_cast<size_t>(t->index)] = kind;
        }
    }
    PF_CHECK(kind >= 0 && static_cast<size_t>(kind) < kinds_.size(), "an attached component's class has a list");
    PF_CHECK(c.kind_ < 0, "a component is in its class's list once");
    Kind& k = kinds_[static_cast<size_t>(kind)];
    ++k.changes;
    c.kind_ = kind;
    c.kindIdx_ = static_cast<int>(k.members.size());
    k.members.push_back(&c);
}

// Makes the lists of the registered classes ahead of time, even empty ones, and fills the table
// that Remember reads. Transforms are passed over, as they have no list.
void Scene::KeepRoom(size_t extra) {
    for (const TypeInfo* t : RegisteredTypes()) {
        if (!t->cls || *t->cls == typeid(Transform)) continue;
        KindOf(t->cls);
        if (static_cast<size_t>(t->index) >= kindOfType_.size()) kindOfType_.resize(static_cast<size_t>(t->index) + 1, -1);
        kindOfType_[static_cast<size_t>(t->index)] = kindOf_.find(t->cls)->second;
    }
    if (kinds_.capacity() < kinds_.size() + 64) kinds_.reserve(kinds_.size() + 64);
    kindOf_.reserve(kinds_.size() + 64);
    for (Kind& k : kinds_)
        if (k.members.capacity() < k.members.size() + extra) k.members.reserve(k.members.size() + extra);
}

// Gives each distinct check a slot, and each slot one bit in every Kind's known and passes. The
// sum is worked out again only if some component came or went since the last call.
uint64_t Scene::ClassChanges(TypeCheck check) {
    size_t slot = 0;
    while (slot < classCheckCount_ && classChecks_[slot].check != check) ++slot;
    if (slot == classCheckCount_) {
        // With all 64 slots taken, the structure version stands in: it changes more often than
        // needed but misses nothing.
        if (slot == classChecks_.size()) return structureVersion();
        classChecks_[classCheckCount_++].check = check;
    }
    ClassCount& count = classChecks_[slot];
    if (count.at != s_componentChanges) {
        // A class whose list is empty is asked once it has a member: until then none of its
        // components is in the scene, so none can change what a search finds.
        const uint64_t bit = uint64_t{1} << slot;
        uint64_t sum = 0;
        for (Kind& k : kinds_) {
            if (!(k.known & bit) && !k.members.empty()) {
                k.known |= bit;
                if (check(k.members[0])) k.passes |= bit;
            }
            // Counts of changes only grow, so the sum moves with each one: passing classes at 3
            // and 5 give 8, and freeing a member of either gives 9.
            if (k.passes & bit) sum += k.changes;
        }
        count.sum = sum;
        count.at = s_componentChanges;
    }
    return count.sum;
}

// Reports the first broken rule as text and changes nothing. Update it together with the code that
// keeps these indexes.
std::string Scene::Validate() const {
    size_t live = 0;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const GameObject* g = objects_[i];
        if (!g) {
            // firstHole_ is npos when there is no hole, so any null at all is then reported.
            if (i < firstHole_) return "the scene's object list has a hole before the first it knows of";
            continue;
        }
        ++live;
        if (g->sceneIndex_ != i) return "object '" + g->Name() + "': its scene index is not its place in the list";
        if (!g->inScene_) return "object '" + g->Name() + "' is in the scene's list but not marked in the scene";
        const Transform& t = g->transform();
        if (t.parent() && std::find(t.parent()->children().begin(), t.parent()->children().end(), &t) ==
                              t.parent()->children().end())
            return "object '" + g->Name() + "' is not among its parent's children";
        for (const Transform* k : t.children()) {
            if (k->parent() != &t) return "object '" + g->Name() + "' lists a child whose parent is another";
            if (t.untouched_ && !k->untouched_)
                return "object '" + g->Name() + "' is marked untouched but a child of it was looked at";
        }
        if (t.untouched_ && !(t.worldDirty_ && t.inverseDirty_ && t.rotationDirty_))
            return "object '" + g->Name() + "' is marked untouched but holds a world value worked out since";
        if (!t.inverseDirty_ && !t.cachedInverse_)
            return "object '" + g->Name() + "' has a clean inverse matrix but no storage for it";
        // Starts at 1 to pass over the transform, which has no place in the class lists.
        for (size_t c = 1; c < g->components().size(); ++c) {
            const Component* comp = g->components()[c].get();
            if (comp->kind_ < 0 || static_cast<size_t>(comp->kind_) >= kinds_.size() || comp->kindIdx_ < 0 ||
                static_cast<size_t>(comp->kindIdx_) >= kinds_[comp->kind_].members.size() ||
                kinds_[comp->kind_].members[comp->kindIdx_] != comp)
                return "object '" + g->Name() + "': its " + comp->TypeName() +
                       "'s back-index does not point at its slot in its class's list";
        }
    }
    if (live != liveObjects_) return "the scene's count of live objects is not the number in its list";
    // The loop above goes from component to slot; this one goes from slot to component, and so
    // finds entries that are doubled or left behind.
    for (size_t k = 0; k < kinds_.size(); ++k)
        for (size_t m = 0; m < kinds_[k].members.size(); ++m) {
            const Component* c = kinds_[k].members[m];
            if (static_cast<size_t>(c->kind_) != k || static_cast<size_t>(c->kindIdx_) != m)
                return std::string("a ") + c->TypeName() + " in its class's list does not know its place there";
        }
    for (int k : kindOfType_)
        if (k < -1 || k >= static_cast<int>(kinds_.size()))
            return "a registered type's class list is neither -1 (not yet) nor a list";
    return "";
}

// Removes by moving the last member into the gap, without a search: taking B out of A, B, C, D
// gives A, D, C, and D's index becomes 1. The lists therefore hold no useful order. A component
// that was never filed, such as a transform, only raises the global count.
void Scene::Forget(Component& c) {
    ++s_componentChanges;
    if (c.kind_ < 0) return;
    ++kinds_[static_cast<size_t>(c.kind_)].changes;
    auto& m = kinds_[static_cast<size_t>(c.kind_)].members;
    PF_CHECK(c.kindIdx_ >= 0 && static_cast<size_t>(c.kindIdx_) < m.size() && m[c.kindIdx_] == &c,
             "a component's back-index points at its slot in its class's list");
    m[c.kindIdx_] = m.back();
    m[c.kindIdx_]->kindIdx_ = c.kindIdx_;
    m.pop_back();
    // Cleared last: if c was itself the last member, the lines above have just written its index
    // again.
    c.kind_ = -1;
    c.kindIdx_ = -1;
}

namespace {
size_t PlaceOnObject(const Component* c) {
    const auto& cs = c->gameObject().components();
    for (size_t i = 0; i < cs.size(); ++i)
        if (cs[i].get() == c) return i;
    return cs.size();
}
}  // namespace

// Asks the check once per class, on its first member, since all members share one class. With
// firstOnly it keeps the earliest match as it goes instead of sorting, and expects out to be
// empty.
void Scene::Collect(TypeCheck check, bool includeInactive, bool firstOnly, std::vector<Component*>& out) const {
    // Objects in creation order (their place in the scene's list), then components in order.
    auto before = [](const Component* a, const Component* b) {
        size_t ia = a->gameObject().sceneIndex_, ib = b->gameObject().sceneIndex_;
        // The slower walk over an object's components is made only when both sit on the same
        // object.
        return ia != ib ? ia < ib : PlaceOnObject(a) < PlaceOnObject(b);
    };
    for (const Kind& k : kinds_) {
        if (k.members.empty() || !check(k.members[0])) continue;
        for (Component* c : k.members) {
            if (!includeInactive && !c->gameObject().activeInHierarchy()) continue;
            if (!firstOnly) out.push_back(c);
            else if (out.empty()) out.push_back(c);
            else if (before(c, out[0])) out[0] = c;
        }
    }
    if (!firstOnly && out.size() > 1) std::sort(out.begin(), out.end(), before);
}

GameObject* Scene::FindBySceneId(const std::string& id) const {
    for (auto* g : objects_)
        if (g && g->sceneId() == id) return g;
    return nullptr;
}

GameObject* Scene::FindByName(const std::string& n) const {
    for (auto* g : objects_)
        if (g && g->Name() == n) return g;
    return nullptr;
}

// ---- free functions ------------------------------------------------------------------------

Scene& CurrentScene() { return Engine::Get().scene(); }

GameObject* CreateGameObject(const std::string& name, Transform* parent) {
    return Engine::Get().NewObject(name, parent);
}

void Destroy(Object* thing, float delaySeconds) {
    if (!thing) return;
    Engine::Get().MarkDestroy(thing, delaySeconds);
}

// Goes up to the root first, so passing a child keeps the whole tree. The flag is set on the
// objects there now; ones added below later are not marked by this call.
void DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    Transform* root = go->transform().root();
    std::vector<Transform*> stack{root};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject().persistent_ = true;
        for (auto* c : t->children()) stack.push_back(c);
    }
}

}  // namespace pf
