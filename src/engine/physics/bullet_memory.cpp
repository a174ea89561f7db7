// Bullet's heap memory: every allocation Bullet makes goes through a pool of free lists in a few
// block sizes. Blocks are kept when Bullet frees them and handed out again, so that contact pairs
// appearing and going (each makes and drops a collision algorithm and its tables) cost no heap
// allocation once a game has run for a moment. Memory is kept at its peak and never returned.
// A scene load tops every size up with spare blocks (KeepBulletMemoryReady), so that a fight
// that goes past the busiest moment seen so far still takes its blocks from the pool.
// Installed before main, so no Bullet block comes from anywhere else. Not in sanitizer builds:
// there Bullet uses the plain heap, so that the sanitizers still see its blocks.
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>

#include "engine/check.h"
#include "engine/physics/bullet_world.h"

namespace pf {
namespace {

#if defined(__SANITIZE_ADDRESS__)
#define PF_BULLET_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PF_BULLET_POOL 0
#endif
#endif
#ifndef PF_BULLET_POOL
#define PF_BULLET_POOL 1
#endif

#if PF_BULLET_POOL
// Up to 1 MiB: the solver's and the pair cache's arrays double as a fight gets busier, and each
// new size must find its block here too.
constexpr size_t kClassSizes[] = {64,   128,   256,   512,   1024,   2048,   4096,   8192,
                                  16384, 32768, 65536, 131072, 262144, 524288, 1048576};
constexpr uint32_t kClasses = sizeof kClassSizes / sizeof kClassSizes[0];
constexpr uint32_t kLarge = kClasses;  // bigger blocks go straight to the heap
// Free blocks a scene load keeps at the least, per size: the small ones are the collision
// algorithms, manifolds and per-step temporary lists of a busy arena; the big ones are arrays.
constexpr size_t kSpareAtLeast[kClasses] = {512, 512, 256, 128, 128, 16, 16, 8, 4, 2, 1, 0, 0, 0, 0};
// Sizes from here on are mostly arrays that double: a block of each is also kept for the array
// of the size below that grows next.
constexpr uint32_t kFirstArrayClass = 5;

// Sits before each block; 16 bytes, so the block keeps malloc's alignment.
struct alignas(16) Header {
    uint32_t sizeClass;
    Header* next;  // on a free list
};

std::mutex g_mutex;
Header* g_free[kClasses] = {};
size_t g_freeCount[kClasses] = {};
size_t g_inUse[kClasses] = {};
size_t g_peak[kClasses] = {};

uint32_t ClassFor(size_t size) {
    for (uint32_t c = 0; c < kClasses; ++c)
        if (size <= kClassSizes[c]) return c;
    return kLarge;
}

void* PoolAlloc(size_t size) {
    uint32_t c = ClassFor(size);
    Header* h = nullptr;
    if (c != kLarge) {
        std::lock_guard lock(g_mutex);
        if ((h = g_free[c])) {
            g_free[c] = h->next;
            --g_freeCount[c];
        }
        g_peak[c] = std::max(g_peak[c], ++g_inUse[c]);
    }
    if (!h) {
        h = static_cast<Header*>(std::malloc(sizeof(Header) + (c == kLarge ? size : kClassSizes[c])));
        if (!h) {
            if (c != kLarge) {
                std::lock_guard lock(g_mutex);
                --g_inUse[c];
            }
            return nullptr;
        }
    }
    h->sizeClass = c;
    h->next = nullptr;
    return h + 1;
}

void PoolFree(void* p) {
    if (!p) return;
    Header* h = static_cast<Header*>(p) - 1;
    if (h->sizeClass >= kClasses) {
        std::free(h);
        return;
    }
    std::lock_guard lock(g_mutex);
    PF_CHECK(g_inUse[h->sizeClass] > 0, "a block Bullet gives back is one the pool handed out");
    h->next = g_free[h->sizeClass];
    g_free[h->sizeClass] = h;
    ++g_freeCount[h->sizeClass];
    --g_inUse[h->sizeClass];
}

[[maybe_unused]] const bool g_installed = (btAlignedAllocSetCustom(&PoolAlloc, &PoolFree), true);
#endif

}  // namespace

namespace bullet {

void KeepBulletMemoryReady() {
#if PF_BULLET_POOL
    std::lock_guard lock(g_mutex);
    for (uint32_t c = 0; c < kClasses; ++c) {
        // As many spare blocks as were ever in use at once (so usage can double before the heap
        // is asked), and never fewer than the floor.
        size_t want = std::max(kSpareAtLeast[c], g_peak[c]);
        if (c >= kFirstArrayClass) want = std::max(want, g_peak[c - 1]);
        if (g_freeCount[c] >= want) continue;
        size_t n = want - g_freeCount[c];
        size_t stride = sizeof(Header) + kClassSizes[c];
        // One piece per size; its blocks are handed out and freed one by one like any other.
        auto* slab = static_cast<unsigned char*>(std::malloc(n * stride));
        if (!slab) continue;
        for (size_t k = 0; k < n; ++k) {
            auto* h = reinterpret_cast<Header*>(slab + k * stride);
            h->sizeClass = c;
            h->next = g_free[c];
            g_free[c] = h;
        }
        g_freeCount[c] += n;
    }
#endif
}

PoolCounts BulletPoolCounts([[maybe_unused]] size_t bytes) {
#if PF_BULLET_POOL
    uint32_t c = ClassFor(bytes);
    if (c == kLarge) return {};
    std::lock_guard lock(g_mutex);
    return {g_freeCount[c], g_inUse[c], g_peak[c]};
#else
    return {};
#endif
}

}  // namespace bullet
}  // namespace pf
