// The world's tables: one entry per collider and per body, their free lists, which scene object
// has which body, and the order the step writes bodies back in. Every entry that joins or leaves
// goes through here, so the back-indices on the components, the object map, the owners version
// and the write-back order change together. Not for game code: only engine/physics/ includes
// this.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/check.h"
#include "engine/physics/bullet_entries.h"
#include "engine/pool.h"

namespace pf::bullet {

class EntryTables {
public:
    // A new entry for a component (a free slot, else a spare one, else a new one); the
    // component's back-index points at it.
    int OpenCollider(Collider& c);
    // Returns -1 (and opens nothing) when the object already has a body.
    int OpenBody(Rigidbody& r);
    // Frees the entry and its slot, and clears its component's back-index; the caller has
    // already taken its Bullet side out of Bullet.
    void CloseCollider(int i);
    void CloseBody(int i);
    // A component's entry (its back-index), -1 when it is not in the world.
    static int IndexOf(const Collider& c) { return c.physicsIndex_; }
    static int IndexOf(const Rigidbody& r) { return r.physicsIndex_; }
    // A component leaving the world drops its back-index first, whatever its entry holds.
    static void Unlink(Collider& c) { c.physicsIndex_ = -1; }
    static void Unlink(Rigidbody& r) { r.physicsIndex_ = -1; }

    int colliderSlots() const { return static_cast<int>(colliders_.size()); }
    int bodySlots() const { return static_cast<int>(bodies_.size()); }
    // An entry by its slot (live or free); a reference stays valid until an entry is opened.
    ColliderEntry& collider(int i) { return colliders_[Checked(i, colliders_.size())]; }
    const ColliderEntry& collider(int i) const { return colliders_[Checked(i, colliders_.size())]; }
    BodyEntry& body(int i) { return bodies_[Checked(i, bodies_.size())]; }
    const BodyEntry& body(int i) const { return bodies_[Checked(i, bodies_.size())]; }
    // The live entry a component's back-index names, or null.
    BodyEntry* BodyOf(const Rigidbody& r);
    ColliderEntry* ColliderOf(const Collider& c);
    // The body of a scene object, or -1.
    int BodyOfObject(const GameObject& go) const;
    bool hasBodies() const { return !bodyOfObject_.empty(); }
    size_t bodyCount() const { return bodyOfObject_.size(); }
    // Bumped whenever a body joins or leaves: a collider whose transforms did not change keeps
    // its owner until then.
    uint64_t ownersVersion() const { return ownersVersion_; }

    // A body's depth in the scene tree, which orders the write-back.
    void SetDepth(int body, int depth);
    // Live bodies, parents before children (ties in table order). Sorted again only after a
    // body joined, left or changed depth; a caller must not keep it across any of these.
    const std::vector<int>& WriteOrder();

    // Room for `extra` more entries, and spare body entries with room in their collider lists,
    // so that what a fight adds costs no heap allocation.
    void KeepRoom(size_t extra);
    // The first broken link between entries, components, the object map and the free lists, or "".
    std::string Validate() const;

private:
    static int Checked(int i, size_t n) {
        PF_CHECK(i >= 0 && static_cast<size_t>(i) < n, "an entry index names a slot of its table");
        return i;
    }
    std::string ValidateCollider(int i) const;
    std::string ValidateBody(int i) const;

    static constexpr size_t kSpareBodies = 64, kCollidersPerBody = 8;

    std::vector<ColliderEntry> colliders_;
    std::vector<int> freeColliders_;
    std::vector<BodyEntry> bodies_;
    std::vector<int> freeBodies_;
    // Entries made ready at a scene load, with room in their collider lists, for bodies added
    // beyond the table's end during play.
    std::vector<BodyEntry> spareBodies_;
    // Its nodes live in recycled storage, so a body added mid-fight costs no heap allocation.
    std::unordered_map<const GameObject*, int, std::hash<const GameObject*>, std::equal_to<const GameObject*>,
                       PoolAllocator<std::pair<const GameObject* const, int>>>
        bodyOfObject_;
    uint64_t ownersVersion_ = 1;
    std::vector<int> writeOrder_;
    bool writeOrderStale_ = true;
};

}  // namespace pf::bullet
