// Recycled storage for what a fight makes and unmakes all the time: scene objects, components,
// their component and child lists, routine frames and particle buffers. Freed blocks are kept by
// size class and handed out again, so once a block of a size has been used and given back, the
// next thing of that size costs no heap allocation. The pool never shrinks: it holds at most as
// much as was ever in use at once. Sanitizer builds use the heap directly so that it can check
// every block.
#pragma once
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace pf {
namespace pool {

// Blocks of up to this many bytes are pooled; larger requests go to the heap.
constexpr size_t kMaxBlock = 16384;

void* Allocate(size_t bytes);
void Free(void* p, size_t bytes) noexcept;
// Makes sure that `count` blocks of `bytes` can be handed out without a heap allocation.
void Reserve(size_t bytes, size_t count);
// Free blocks kept for requests of this size (0 for sizes the pool does not keep).
size_t FreeBlocks(size_t bytes);
// Makes sure that every size class up to `bytes` holds at least `count` free blocks.
void ReserveSmall(size_t bytes, size_t count);

// What a set of things will take from the pool, added up by size class, then reserved at once.
class Demand {
public:
    void Add(size_t bytes, size_t count = 1);
    // Keeps `copies` times the demand ready (on top of nothing: blocks already free count).
    void Reserve(size_t copies) const;
    bool empty() const;

private:
    size_t counts_[64] = {};
};

}  // namespace pool

// A standard-library allocator on the pool, for lists inside objects that come and go.
template <class T>
struct PoolAllocator {
    static_assert(alignof(T) <= 16, "pool blocks are aligned for 16 bytes");
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(pool::Allocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { pool::Free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const PoolAllocator<U>&) const noexcept { return false; }
};

// One object in recycled storage, owned like a unique_ptr.
template <class T>
struct PoolDelete {
    void operator()(T* p) const noexcept {
        p->~T();
        pool::Free(p, sizeof(T));
    }
};
template <class T>
using PoolPtr = std::unique_ptr<T, PoolDelete<T>>;
template <class T, class... A>
PoolPtr<T> MakePooled(A&&... a) {
    void* m = pool::Allocate(sizeof(T));
    try {
        return PoolPtr<T>(new (m) T(std::forward<A>(a)...));
    } catch (...) {
        pool::Free(m, sizeof(T));
        throw;
    }
}

}  // namespace pf
