// The world's tables of body and collider entries: opening and closing entries with their
// back-indices and the object map, the write-back order, and the checks of their links.
#include "engine/physics/bullet_tables.h"

#include <algorithm>

#include "engine/check.h"

namespace pf::bullet {

namespace {
// The last freed slot, taken off the free list, or -1.
int TakeFree(std::vector<int>& free) {
    if (free.empty()) return -1;
    int i = free.back();
    free.pop_back();
    return i;
}
}  // namespace

// Growth happens only when no freed slot is left. It may move the whole vector, so references and
// pointers to entries taken earlier are void afterwards, while indices stay good.
int EntryTables::OpenCollider(Collider& c) {
    int i = TakeFree(freeColliders_);
    if (i < 0) {
        colliders_.emplace_back();
        i = colliderSlots() - 1;
    }
    colliders_[i].Open(c);
    c.physicsIndex_ = i;
    return i;
}

int EntryTables::OpenBody(Rigidbody& r) {
    // Tested before a slot is taken, so a refused body leaves the free list, the map and the
    // component's back-index untouched.
    if (bodyOfObject_.count(&r.gameObject())) return -1;
    int i = TakeFree(freeBodies_);
    if (i < 0) {
        // Spares are spent only when the table itself must grow; a reused slot needs none. Moving
        // one in brings along the list room KeepRoom reserved for it.
        if (!spareBodies_.empty()) {
            bodies_.push_back(std::move(spareBodies_.back()));
            spareBodies_.pop_back();
        } else {
            bodies_.emplace_back();
        }
        i = bodySlots() - 1;
    }
    bodies_[i].Open(r);
    r.physicsIndex_ = i;
    bodyOfObject_[&r.gameObject()] = i;
    ++ownersVersion_;
    writeOrderStale_ = true;
    return i;
}

void EntryTables::CloseCollider(int i) {
    PF_CHECK(colliders_[i].live(), "only a live collider entry is closed");
    // The back-index is cleared only while it still names this slot. If the component was unlinked
    // and reopened in slot 7 before slot 3 closes, its 7 must survive.
    if (Collider* c = colliders_[i].component(); c && c->physicsIndex_ == i) c->physicsIndex_ = -1;
    colliders_[i].Close();
    // The slot stays in the table, so the indices of all other entries, held by components, bodies
    // and Bullet objects, keep their meaning.
    freeColliders_.push_back(i);
}

// Finding the map entry walks the map, so closing costs time in proportion to the number of
// bodies. OpenBody gives a slot to one object at a time, hence the stop at the first match.
void EntryTables::CloseBody(int i) {
    PF_CHECK(bodies_[i].live() && !bodies_[i].sim().exists(), "a closed body entry is live and its Bullet body gone");
    // NOTE: looked up by value, not by the object: the object may be freed already.
    for (auto it = bodyOfObject_.begin(); it != bodyOfObject_.end(); ++it)
        if (it->second == i) {
            bodyOfObject_.erase(it);
            break;
        }
    ++ownersVersion_;
    writeOrderStale_ = true;
    if (Rigidbody* r = bodies_[i].component(); r && r->physicsIndex_ == i) r->physicsIndex_ = -1;
    bodies_[i].Close();
    freeBodies_.push_back(i);
}

BodyEntry* EntryTables::BodyOf(const Rigidbody& r) {
    int i = r.physicsIndex_;
    if (i < 0 || i >= bodySlots() || !bodies_[i].live()) return nullptr;
    return &bodies_[i];
}

ColliderEntry* EntryTables::ColliderOf(const Collider& c) {
    int i = c.physicsIndex_;
    if (i < 0 || i >= colliderSlots() || !colliders_[i].live()) return nullptr;
    return &colliders_[i];
}

// The object's address serves purely as a key, and a lookup that misses adds nothing to the map.
int EntryTables::BodyOfObject(const GameObject& go) const {
    auto it = bodyOfObject_.find(&go);
    return it == bodyOfObject_.end() ? -1 : it->second;
}

void EntryTables::SetDepth(int body, int depth) {
    BodyEntry& b = bodies_[body];
    // The write-back may report an unchanged depth after every move; returning here spares a
    // needless sort.
    if (b.depth_ == depth) return;
    b.depth_ = depth;
    // Only the flag changes, not the list, because WriteBack calls this while it is iterating over
    // that list.
    writeOrderStale_ = true;
}

const std::vector<int>& EntryTables::WriteOrder() {
    if (!writeOrderStale_) return writeOrder_;
    writeOrderStale_ = false;
    writeOrder_.clear();
    for (int i = 0; i < bodySlots(); ++i)
        if (bodies_[i].live()) writeOrder_.push_back(i);
    // The sort key includes the index, so no stable sort and no buffer is needed.
    std::sort(writeOrder_.begin(), writeOrder_.end(), [&](int a, int b) {
        // With live slots 0, 1 and 3 at depths 2, 1 and 1, the order becomes 1, 3, 0.
        return bodies_[a].depth_ != bodies_[b].depth_ ? bodies_[a].depth_ < bodies_[b].depth_ : a < b;
    });
    return writeOrder_;
}

void EntryTables::KeepRoom(size_t extra) {
    auto keep = [](auto& v, size_t n) {
        if (v.capacity() < n) v.reserve(n);
    };
    // Room is counted from all slots, free ones included: 100 slots with 40 free and an extra of
    // 50 give capacity for 150, so 90 can be opened before the table reallocates.
    keep(colliders_, colliders_.size() + extra);
    // Sized like the table itself, since every slot could be free at once and closing must not
    // allocate either.
    keep(freeColliders_, colliders_.size() + extra);
    keep(bodies_, bodies_.size() + extra);
    keep(freeBodies_, bodies_.size() + extra);
    keep(writeOrder_, bodies_.size() + extra);
    keep(spareBodies_, kSpareBodies);
    // Only tops up what play has used: with 54 spares left, 10 are made.
    while (spareBodies_.size() < kSpareBodies) {
        spareBodies_.emplace_back();
        spareBodies_.back().children_.reserve(kCollidersPerBody);
        spareBodies_.back().triggers_.reserve(kCollidersPerBody);
    }
}

// ---- checks -----------------------------------------------------------------------------------

std::string EntryTables::ValidateCollider(int i) const {
    const ColliderEntry& e = colliders_[i];
    std::string at = "collider entry " + std::to_string(i);
    if (!e.live()) {
        if (std::find(freeColliders_.begin(), freeColliders_.end(), i) == freeColliders_.end())
            return at + " is neither live nor on the free list";
        return "";
    }
    // An entry whose component is gone passes; a live component holding -1 or another slot is
    // reported.
    if (const Collider* c = e.component(); c && c->physicsIndex_ != i)
        return at + ": its collider's back-index points at entry " + std::to_string(c->physicsIndex_);
    if (e.body() < 0) return e.childIndex() < 0 ? "" : at + ": a standalone collider has a place in a compound";
    if (e.body() >= bodySlots() || !bodies_[e.body()].live()) return at + ": its body entry is not live";
    const BodyEntry& b = bodies_[e.body()];
    const std::vector<int>& kids = b.children();
    bool child = std::find(kids.begin(), kids.end(), i) != kids.end();
    if (!child && std::find(b.triggers().begin(), b.triggers().end(), i) == b.triggers().end())
        return at + ": its body does not list it";
    // A body's child list runs parallel to its compound: for children 4, 9, 2, entry 9 must have
    // place 1. While the body is dirty, the places may lag behind the list, so they are not
    // compared.
    if (child && !b.dirty() &&
        (e.childIndex() < 0 || e.childIndex() >= static_cast<int>(kids.size()) || kids[e.childIndex()] != i))
        return at + ": its place in the compound does not hold it";
    // Equal flags are the broken case: a trigger among the children, or a solid collider among the
    // triggers.
    if (child == e.sim().trigger()) return at + ": its body lists it as a " + (child ? "solid" : "trigger") + " one";
    return "";
}

std::string EntryTables::ValidateBody(int i) const {
    const BodyEntry& b = bodies_[i];
    std::string at = "body entry " + std::to_string(i);
    if (!b.live()) {
        if (std::find(freeBodies_.begin(), freeBodies_.end(), i) == freeBodies_.end())
            return at + " is neither live nor on the free list";
        return "";
    }
    if (!b.sim().exists()) return at + " is live without a Bullet body";
    if (const Rigidbody* r = b.component()) {
        if (r->physicsIndex_ != i) return at + ": its body's back-index points at entry " + std::to_string(r->physicsIndex_);
        auto owner = bodyOfObject_.find(&r->gameObject());
        if (owner == bodyOfObject_.end() || owner->second != i) return at + ": its object does not map to it";
    }
    // The reverse of ValidateCollider's test: there an entry must be listed by its body, here each
    // listed entry must name this body.
    for (const std::vector<int>* list : {&b.children(), &b.triggers()})
        for (int c : *list)
            if (c < 0 || c >= colliderSlots() || !colliders_[c].live() || colliders_[c].body() != i)
                return at + ": it lists collider entry " + std::to_string(c) + ", which is not its own";
    return "";
}

std::string EntryTables::Validate() const {
    for (int i = 0; i < colliderSlots(); ++i)
        if (std::string broken = ValidateCollider(i); !broken.empty()) return broken;
    size_t live = 0;
    for (int i = 0; i < bodySlots(); ++i) {
        if (std::string broken = ValidateBody(i); !broken.empty()) return broken;
        live += bodies_[i].live();
    }
    // Catches what the per-body test cannot: a map entry left by a closed body, or a missing one
    // for a body whose component is gone.
    if (live != bodyOfObject_.size()) return "the object map does not hold one entry per live body";
    // A stale order may be out of date until WriteOrder rebuilds it, so its length counts only
    // when it claims to be current.
    if (!writeOrderStale_ && writeOrder_.size() != live) return "the write-back order does not hold every live body";
    return "";
}

}  // namespace pf::bullet
