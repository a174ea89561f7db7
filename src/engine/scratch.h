// Scratch lists for engine code that needs a temporary vector on a hot path: a Scratch borrows an
// empty vector from a per-type pool and gives it back, capacity kept, when it goes out of scope.
// Nested and recursive uses each get their own vector. Main thread only.
#pragma once
#include <utility>
#include <vector>

namespace pf {

template <class T>
class Scratch {
public:
    Scratch() {
        auto& pool = Pool();
        if (!pool.empty()) {
            v_ = std::move(pool.back());
            pool.pop_back();
        } else {
            v_.reserve(kFirstRoom);  // a new list starts with room, so that it seldom grows later
        }
    }
    ~Scratch() {
        v_.clear();
        Pool().push_back(std::move(v_));
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::vector<T>& operator*() { return v_; }
    // Keeps n lists ready, for n scratches of this type in use at once.
    static void KeepReady(size_t n) {
        auto& pool = Pool();
        while (pool.size() < n) {
            pool.emplace_back();
            pool.back().reserve(kFirstRoom);
        }
    }
    std::vector<T>* operator->() { return &v_; }

private:
    static constexpr size_t kFirstRoom = 64;
    static std::vector<std::vector<T>>& Pool() {
        static std::vector<std::vector<T>> pool;
        return pool;
    }
    std::vector<T> v_;
};

}  // namespace pf
