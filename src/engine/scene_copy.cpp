// Copies of trees of scene objects: template instances, Instantiate and every scene load.
// A copy makes the objects and components first, then copies described fields without going
// through text: the source's Describe records every value on a tape, the copy's Describe plays
// it back, and references to objects of the copied trees become references to their copies.
#include <algorithm>
#include <cstring>

#include "engine/assets.h"
#include "engine/check.h"
#include "engine/pool.h"
#include "engine/scene_build.h"
#include "engine/scratch.h"
#include "engine/serialize.h"

namespace pf {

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
    void SiblingRef(RefBase& r, TypeCheck check, const char* typeName) override { ObjectRef(typeName, r, check, typeName); }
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

// The table of copied things: each original beside its copy.
struct Copied {
    const Object* original;
    Object* copy;
};
using CopyTable = std::vector<Copied>;

// The copy of an original in a table sorted by original; an original from outside the copied
// trees stays itself.
Object* CopyOf(Object* o, const CopyTable& table) {
    auto it = std::lower_bound(table.begin(), table.end(), o,
                               [](const Copied& c, const Object* k) { return c.original < k; });
    return it != table.end() && it->original == o ? it->copy : o;
}

// Plays a tape back into a component; false when its Describe asked for something else (a
// description that depends on the values), and the caller copies that component through JSON.
class TapePlayer final : public Fields {
public:
    TapePlayer(const TapeEntry* tape, size_t size, const CopyTable& table) : tape_(tape), size_(size), table_(table) {}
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
        if (auto* e = Next(TapeEntry::kRef, n)) r = RefBase(e->o ? CopyOf(e->o, table_) : nullptr);
    }
    void AssetField(const char* n, AssetRefBase& r, TypeCheck, const char*) override {
        if (auto* e = Next(TapeEntry::kAsset, n)) r.SetAsset(e->a);
    }
    void SiblingRef(RefBase& r, TypeCheck check, const char* typeName) override { ObjectRef(typeName, r, check, typeName); }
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
    const CopyTable& table_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// The former way of copying fields, for a description that depends on its values.
void CopyFieldsThroughJson(Component& sc, Component& dc, const CopyTable& table) {
    ojson snap = ojson::object();
    JsonWriter w(snap);
    sc.Describe(w);
    nlohmann::json plain = nlohmann::json::parse(snap.dump());
    JsonReader r(plain, [&](const nlohmann::json& v, TypeCheck, const char*) -> Object* {
        return CopyOf(Object::FromHandle(v[0].get<uint32_t>(), v[1].get<uint32_t>()), table);
    });
    dc.Describe(r);
    FindSiblings(dc);  // not among the fields written
}

struct ComponentCopy {
    Component* original;
    Component* copy;
};
struct ToCopy {
    const GameObject* original;
    Transform* parent;
    int top;  // which of the trees, at its root; -1 below
};

}  // namespace

// One copy of trees. Its lists are borrowed scratch (see scratch.h): a copy made while another
// is being made borrows lists of its own, and a steady copy allocates only the new objects.
class TreeCopy {
public:
    TreeCopy(std::span<const GameObject* const> srcs, const CopyOptions& o) : srcs_(srcs), o_(o) {}
    void Run(GameObject** out) {
        BuildingScope building;
        CopyObjects(out);
        CopyRecord* rec = o_.record;
        const bool replay = rec && rec->RecordedFrom(srcs_);
        if (rec && !replay) {
            rec->roots_.clear();
            rec->remapOrder_.clear();
            rec->tapes_.clear();
            rec->tapeEnds_.clear();
        }
        SortTable(replay);
        CopyFields(replay);
        if (rec && !replay) rec->roots_.assign(srcs_.begin(), srcs_.end());
    }

private:
    // Objects first, in hierarchy order, tree after tree, with their components; the table
    // lists what was copied in the order made.
    void CopyObjects(GameObject** out) {
        Engine& eng = Engine::Get();
        Scratch<ToCopy> stack;
        for (size_t i = srcs_.size(); i-- > 0;) stack->push_back({srcs_[i], o_.parent, static_cast<int>(i)});
        while (!stack->empty()) {
            ToCopy it = stack->back();
            stack->pop_back();
            GameObject* d = eng.NewObject(it.original->Name(), it.parent, o_.inScene);
            d->ReserveComponents(it.original->components().size());
            if (it.top >= 0) out[it.top] = d;
            if (o_.keepIdsPrefix && !it.original->sceneId().empty())
                d->SetSceneId(*o_.keepIdsPrefix + it.original->sceneId());
            Transform& dt = d->transform();
            const Transform& st = it.original->transform();
            if (o_.exactPose) {
                dt.SetLocalPose(st.localPosition(), st.localRotation(), st.localScale());
            } else {
                dt.SetLocalPosition(st.localPosition());
                dt.SetLocalRotation(st.localRotation());
                dt.SetLocalScale(st.localScale());
            }
            d->SetActive(it.original->activeSelf());
            table_->push_back({it.original, d});
            table_->push_back({&st, &dt});
            for (size_t i = 1; i < it.original->components().size(); ++i) {
                Component* sc = it.original->components()[i].get();
                Component* dc = d->AddComponentByType(*sc->typeInfo());
                dc->SetEnabled(sc->enabled());
                table_->push_back({sc, dc});
                comps_->push_back({sc, dc});
            }
            const auto& kids = st.children();
            d->ReserveChildren(kids.size());
            for (auto k = kids.rbegin(); k != kids.rend(); ++k) stack->push_back({&(*k)->gameObject(), &dt, -1});
        }
    }

    // Sorts the table by original; the record's order does it without comparing, as the things
    // copied, in the order made, are the same at every copy of its trees.
    void SortTable(bool replay) {
        auto byOriginal = [](const Copied& a, const Copied& b) { return a.original < b.original; };
        CopyRecord* rec = o_.record;
        if (!rec) {
            std::sort(table_->begin(), table_->end(), byOriginal);
            return;
        }
        std::vector<uint32_t>& order = rec->remapOrder_;
        if (!replay) {
            order.resize(table_->size());
            for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
            std::sort(order.begin(), order.end(),
                      [&](uint32_t a, uint32_t b) { return (*table_)[a].original < (*table_)[b].original; });
        }
        PF_CHECK(order.size() == table_->size(), "a recorded copy's trees make what they made when recorded");
        Scratch<Copied> sorted;
        sorted->resize(table_->size());
        for (size_t i = 0; i < order.size(); ++i) (*sorted)[i] = (*table_)[order[i]];
        table_->swap(*sorted);
    }

    // Then fields; references into the copied trees point at the copies.
    void CopyFields(bool replay) {
        CopyRecord* rec = o_.record;
        PF_CHECK(!replay || rec->tapeEnds_.size() == comps_->size(),
                 "a recorded copy holds the fields of every component of its trees");
        Scratch<TapeEntry> tape;
        for (size_t i = 0; i < comps_->size(); ++i) {
            auto [sc, dc] = (*comps_)[i];
            const TapeEntry* fields;
            size_t size;
            if (replay) {
                size_t begin = i ? rec->tapeEnds_[i - 1] : 0;
                fields = rec->tapes_.data() + begin;
                size = rec->tapeEnds_[i] - begin;
            } else {
                tape->clear();
                TapeRecorder recorder(*tape);
                sc->Describe(recorder);
                fields = tape->data();
                size = tape->size();
                if (rec) {
                    rec->tapes_.insert(rec->tapes_.end(), tape->begin(), tape->end());
                    rec->tapeEnds_.push_back(static_cast<uint32_t>(rec->tapes_.size()));
                }
            }
            TapePlayer play(fields, size, *table_);
            dc->Describe(play);
            if (!play.ok()) CopyFieldsThroughJson(*sc, *dc, *table_);
        }
    }

    std::span<const GameObject* const> srcs_;
    const CopyOptions& o_;
    Scratch<Copied> table_;
    Scratch<ComponentCopy> comps_;
};

void CopyForest(std::span<const GameObject* const> srcs, const CopyOptions& options, GameObject** out) {
    TreeCopy(srcs, options).Run(out);
}

namespace {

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

// Wakes a copy that Instantiate made, when its place in the scene is active.
GameObject* Wake(GameObject* g) {
    Engine& eng = Engine::Get();
    eng.UpdateActiveState(*g);
    if (g->activeInHierarchy()) eng.WakeTree(*g);
    return g;
}

}  // namespace

// What one copy of the tree takes from the pool: its objects, components and lists as a copy
// makes them, and what its components take as they wake.
void AddCopyStorage(const GameObject& g, pool::Demand& d) {
    d.Add(sizeof(GameObject));
    d.Add(sizeof(Transform));
    d.Add(g.components().size() * sizeof(ComponentList::value_type));
    if (g.transform().childCount()) {
        d.Add(g.transform().childCount() * sizeof(ChildList::value_type));
        d.Add(sizeof(Mat4));  // a parent's inverse matrix, made as its children are placed in the world
    }
    for (size_t i = 1; i < g.components().size(); ++i) {
        const Component& c = *g.components()[i];
        if (c.typeInfo()) d.Add(c.typeInfo()->size);
        ListStorage lists(d);
        const_cast<Component&>(c).Describe(lists);
        c.AddWakeStorage(d);
    }
    for (auto* k : g.transform().children()) AddCopyStorage(k->gameObject(), d);
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    GameObject* g = CopyTree(original, {.parent = parent});
    if (!parent) {
        g->transform().SetPosition(original.transform().position());
        g->transform().SetRotation(original.transform().rotation());
    }
    return Wake(g);
}

GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
    GameObject* g = CopyTree(original, {.parent = parent});
    g->transform().SetPosition(position);
    g->transform().SetRotation(rotation);
    return Wake(g);
}

GameObject* Instantiate(const Template& t, Transform* parent) {
    return Wake(CopyTree(t.prototype(), {.parent = parent}));
}

GameObject* Instantiate(const Template& t, const Vec3& position, const Quat& rotation, Transform* parent) {
    GameObject* g = CopyTree(t.prototype(), {.parent = parent});
    g->transform().SetPosition(position);
    g->transform().SetRotation(rotation);
    return Wake(g);
}

}  // namespace pf
