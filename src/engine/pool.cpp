#include "engine/pool.h"

#include <mutex>

#include "engine/check.h"

namespace pf::pool {
namespace {

// Size classes: 16-byte steps up to 256 bytes, then four steps for each doubling up to
// kMaxBlock, so a block is never more than a quarter larger than asked for.
constexpr size_t kSmallStep = 16;
constexpr size_t kSmallLimit = 256;
constexpr int kSmallClasses = static_cast<int>(kSmallLimit / kSmallStep);
constexpr int kClasses = kSmallClasses + 4 * 6;  // 256 -> 16384: six doublings
static_assert(kClasses <= 64, "Demand keeps 64 counts");

int ClassOf(size_t n) {
    if (n == 0) n = 1;
    if (n <= kSmallLimit) return static_cast<int>((n + kSmallStep - 1) / kSmallStep) - 1;
    if (n > kMaxBlock) return -1;
    size_t base = kSmallLimit;
    int k = 0;
    while (n > base * 2) {
        base *= 2;
        ++k;
    }
    size_t step = base / 4;
    return kSmallClasses + 4 * k + static_cast<int>((n - base + step - 1) / step) - 1;
}

size_t ClassBytes(int c) {
    if (c < kSmallClasses) return static_cast<size_t>(c + 1) * kSmallStep;
    int k = (c - kSmallClasses) / 4, s = (c - kSmallClasses) % 4 + 1;
    size_t base = kSmallLimit << k;
    return base + static_cast<size_t>(s) * (base / 4);
}

struct FreeBlock {
    FreeBlock* next;
};
// NOTE: plain globals with constant initialisation: objects freed while the program ends still
// find the pool in place. A sound thread may free a block, hence the lock.
FreeBlock* g_free[kClasses] = {};
size_t g_count[kClasses] = {};  // free blocks
std::mutex g_lock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

}  // namespace

void* Allocate(size_t bytes) {
    int c = kPooled ? ClassOf(bytes) : -1;
    if (c < 0) return ::operator new(bytes ? bytes : 1);
    PF_CHECK(ClassBytes(c) >= bytes, "a size class's blocks hold every size it serves");
    {
        std::lock_guard<std::mutex> l(g_lock);
        PF_CHECK((g_free[c] != nullptr) == (g_count[c] > 0), "a free list's count is the number of blocks on it");
        if (FreeBlock* b = g_free[c]) {
            g_free[c] = b->next;
            --g_count[c];
            return b;
        }
    }
    return ::operator new(ClassBytes(c));
}

void Free(void* p, size_t bytes) noexcept {
    if (!p) return;
    int c = kPooled ? ClassOf(bytes) : -1;
    if (c < 0) {
        ::operator delete(p);
        return;
    }
    std::lock_guard<std::mutex> l(g_lock);
    auto* b = static_cast<FreeBlock*>(p);
    b->next = g_free[c];
    g_free[c] = b;
    ++g_count[c];
}

void Reserve(size_t bytes, size_t count) {
    int c = kPooled ? ClassOf(bytes) : -1;
    if (c < 0) return;
    std::lock_guard<std::mutex> l(g_lock);
    if (g_count[c] >= count) return;
    // The missing blocks in one piece of memory, never given back (the pool never shrinks).
    size_t missing = count - g_count[c], block = ClassBytes(c);
    auto* chunk = static_cast<char*>(::operator new(missing * block));
    for (size_t i = 0; i < missing; ++i) {
        auto* b = reinterpret_cast<FreeBlock*>(chunk + i * block);
        b->next = g_free[c];
        g_free[c] = b;
    }
    g_count[c] = count;
}

size_t FreeBlocks(size_t bytes) {
    int c = kPooled ? ClassOf(bytes) : -1;
    if (c < 0) return 0;
    std::lock_guard<std::mutex> l(g_lock);
    return g_count[c];
}

void ReserveSmall(size_t bytes, size_t count) {
    int last = kPooled ? ClassOf(bytes) : -1;
    for (int c = 0; c <= last; ++c) Reserve(ClassBytes(c), count);
}

void Demand::Add(size_t bytes, size_t count) {
    int c = kPooled ? ClassOf(bytes) : -1;
    if (c >= 0) counts_[c] += count;
}

void Demand::Reserve(size_t copies) const {
    for (int c = 0; c < kClasses; ++c)
        if (counts_[c]) pool::Reserve(ClassBytes(c), counts_[c] * copies);
}

bool Demand::empty() const {
    for (int c = 0; c < kClasses; ++c)
        if (counts_[c]) return false;
    return true;
}

}  // namespace pf::pool
