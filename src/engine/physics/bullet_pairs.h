// The contact finder's bookkeeping, kept between steps: the pairs now touching (sorted by their
// colliders' ids), the pairs first found in this step, the trigger exits waiting to be sent, and
// the delivery's scratch. Each keeps its lists between steps so that a steady step allocates
// nothing. Not for game code: only engine/physics/ includes this.
#pragma once
#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics.h"

namespace pf::bullet {

// A pair's key: its colliders' ids, the lower first.
using PairKey = std::pair<uint64_t, uint64_t>;

struct PairState {
    Ref<Collider> a, b;  // a has the lower id
    bool trigger = false;
    bool entered = false;  // its enter call has started
    int missing = 0;       // steps in a row without a point (solid pairs)
    uint64_t seenStep = 0;
};

struct Exit {
    Ref<Collider> a, b;
};

// Pairs now touching (solid) or overlapping (trigger), and trigger exits not yet sent. Pairs are
// kept sorted by key, once each (a flat map: no allocation once it has grown).
class ActivePairs {
public:
    using Entry = std::pair<PairKey, PairState>;
    PairState* Find(const PairKey& key);
    void Insert(const PairKey& key, const PairState& s);
    size_t size() const { return pairs_.size(); }
    // Keeps the pairs for which keep(state) holds; a trigger pair that ends after its enter call
    // has started queues its exit.
    template <class Keep>
    void EndUnless(Keep&& keep);
    void EndPairsOf(uint64_t colliderId) {
        EndUnless([&](const PairKey& k, PairState&) { return k.first != colliderId && k.second != colliderId; });
    }
    // Whether fn(state) holds for any pair.
    template <class Fn>
    bool Any(Fn&& fn) const {
        return std::any_of(pairs_.begin(), pairs_.end(), [&](const Entry& e) { return fn(e.second); });
    }

    bool hasExits() const { return !exits_.empty(); }
    // The oldest exit waiting, taken off the queue.
    Exit TakeExit();
    void DropExits() { exits_.clear(); }

    void KeepRoom(size_t n);
    std::string Validate() const;

private:
    std::vector<Entry> pairs_;
    std::vector<Exit> exits_;
};

template <class Keep>
void ActivePairs::EndUnless(Keep&& keep) {
    size_t kept = 0;
    for (size_t k = 0; k < pairs_.size(); ++k) {
        if (keep(pairs_[k].first, pairs_[k].second)) {
            if (kept != k) pairs_[kept] = std::move(pairs_[k]);
            ++kept;
            continue;
        }
        const PairState& ps = pairs_[k].second;
        if (ps.trigger && ps.entered) exits_.push_back({ps.a, ps.b});
    }
    pairs_.resize(kept);
}

// A pair first found in this step: its collider entries and, for a solid pair, its points as
// each side sees them and the velocities before the step.
struct FoundPair {
    PairKey key;
    int ca = -1, cb = -1;  // collider entries (ca has the lower id)
    bool trigger = false;
    bool touching = false;
    std::vector<ContactPoint> pointsForA;  // as seen by a's side (points on b)
    std::vector<ContactPoint> pointsForB;
    Vec3 velA{0}, velB{0};
};

// The pairs first found in this step. Their records (and the room in their point lists) are
// reused step after step: a record is valid until the next Clear.
class FreshPairs {
public:
    FreshPairs();
    void Clear() { count_ = 0; }
    // A cleared record for a new pair.
    FoundPair& Add();
    FoundPair* Find(const PairKey& key);
    // The touching ones, sorted by key (valid until the next Clear or Add).
    const std::vector<FoundPair*>& TouchingByKey();
    void KeepRoom(size_t n) { begins_.reserve(n); }
    std::string Validate() const;

private:
    static constexpr size_t kKept = 32, kPointsKept = 8;
    std::vector<FoundPair> found_;  // the first count_ are in use
    size_t count_ = 0;
    std::vector<FoundPair*> begins_;
};

// The delivery's scratch: whether a delivery is under way, one list of receiving components per
// nesting level of handlers (a handler whose work causes contacts nests a level), and one
// Collision reused for every contact. A guard object holds each while in use.
class DeliveryScratch {
public:
    bool delivering() const { return delivering_; }
    // Marks a delivery under way for its lifetime; a nested one (a removal inside a handler)
    // sends nothing itself.
    struct Delivering {
        explicit Delivering(DeliveryScratch& s) : s_(s) { s_.delivering_ = true; }
        ~Delivering() { s_.delivering_ = false; }
        DeliveryScratch& s_;
    };
    // The receivers' list of this nesting level, for the guard's lifetime (a deque: a deeper
    // level never moves the lists of the levels above it).
    class Receivers {
    public:
        explicit Receivers(DeliveryScratch& s);
        ~Receivers() { --s_.depth_; }
        std::vector<Ref<Component>>& list() { return list_; }

    private:
        DeliveryScratch& s_;
        std::vector<Ref<Component>>& list_;
    };
    // The reused Collision while no other delivery holds it, else a fresh one of its own.
    class CollisionFor {
    public:
        explicit CollisionFor(DeliveryScratch& s)
            : s_(s), was_(s.collisionInUse_), col_(was_ ? own_ : s.collision_) {
            s_.collisionInUse_ = true;
        }
        ~CollisionFor() { s_.collisionInUse_ = was_; }
        Collision& get() { return col_; }

    private:
        DeliveryScratch& s_;
        bool was_;
        Collision own_;
        Collision& col_;
    };

    void KeepRoom(size_t n);
    bool idle() const { return !delivering_ && depth_ == 0 && !collisionInUse_; }

private:
    bool delivering_ = false;
    std::deque<std::vector<Ref<Component>>> receivers_;
    size_t depth_ = 0;
    Collision collision_;
    bool collisionInUse_ = false;
};

}  // namespace pf::bullet
