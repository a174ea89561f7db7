// The contact finder's bookkeeping: the sorted touching pairs and the exits waiting, the pairs
// found in one step, and the delivery's scratch lists.
#include "engine/physics/bullet_pairs.h"

namespace pf::bullet {

namespace {
auto KeyBelow = [](const ActivePairs::Entry& p, const PairKey& k) { return p.first < k; };
}  // namespace

PairState* ActivePairs::Find(const PairKey& key) {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key, KeyBelow);
    return it != pairs_.end() && it->first == key ? &it->second : nullptr;
}

void ActivePairs::Insert(const PairKey& key, const PairState& s) {
    auto at = std::lower_bound(pairs_.begin(), pairs_.end(), key, KeyBelow);
    pairs_.insert(at, Entry{key, s});
}

Exit ActivePairs::TakeExit() {
    Exit e = exits_.front();
    exits_.erase(exits_.begin());
    return e;
}

void ActivePairs::KeepRoom(size_t n) {
    if (pairs_.capacity() < pairs_.size() + n) pairs_.reserve(pairs_.size() + n);
    if (exits_.capacity() < n) exits_.reserve(n);
}

std::string ActivePairs::Validate() const {
    for (size_t k = 1; k < pairs_.size(); ++k)
        if (!(pairs_[k - 1].first < pairs_[k].first)) return "the touching pairs are not sorted by key, once each";
    for (const Entry& e : pairs_)
        if (!(e.first.first < e.first.second)) return "a touching pair's key does not have the lower id first";
    return "";
}

// Records for the pairs that begin in one step, each with room for a manifold's points, so a
// step in which things start touching allocates nothing.
FreshPairs::FreshPairs() {
    found_.resize(kKept);
    for (FoundPair& f : found_) {
        f.pointsForA.reserve(kPointsKept);
        f.pointsForB.reserve(kPointsKept);
    }
}

FoundPair& FreshPairs::Add() {
    if (count_ == found_.size()) found_.emplace_back();
    FoundPair& f = found_[count_++];
    f.ca = f.cb = -1;
    f.trigger = f.touching = false;
    f.pointsForA.clear();
    f.pointsForB.clear();
    f.velA = f.velB = Vec3(0);
    return f;
}

FoundPair* FreshPairs::Find(const PairKey& key) {
    for (size_t k = 0; k < count_; ++k)
        if (found_[k].key == key) return &found_[k];
    return nullptr;
}

const std::vector<FoundPair*>& FreshPairs::TouchingByKey() {
    begins_.clear();
    for (size_t k = 0; k < count_; ++k)
        if (found_[k].touching) begins_.push_back(&found_[k]);
    std::sort(begins_.begin(), begins_.end(), [](const FoundPair* x, const FoundPair* y) { return x->key < y->key; });
    return begins_;
}

std::string FreshPairs::Validate() const {
    return count_ > found_.size() ? "more fresh pairs in use than the list holds" : "";
}

DeliveryScratch::Receivers::Receivers(DeliveryScratch& s)
    : s_(s), list_(s.depth_ == s.receivers_.size() ? s.receivers_.emplace_back() : s.receivers_[s.depth_]) {
    ++s_.depth_;
    list_.clear();
}

void DeliveryScratch::KeepRoom(size_t n) {
    if (collision_.contacts.capacity() < n) collision_.contacts.reserve(n);
    // Handlers that cause contacts of their own nest a few levels deep.
    while (receivers_.size() < 4) receivers_.emplace_back();
    for (auto& list : receivers_)
        if (list.capacity() < n) list.reserve(n);
}

}  // namespace pf::bullet
