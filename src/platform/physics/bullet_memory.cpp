// Bullet's heap memory: every allocation Bullet makes goes through a pool of free lists in a few
// block sizes. Blocks are kept when Bullet frees them and handed out again, so that contact pairs
// appearing and going (each makes and drops a collision algorithm and its tables) cost no heap
// allocation once a game has run for a moment. Memory is kept at its peak and never returned.
// Installed before main, so no Bullet block comes from anywhere else. Not in sanitizer builds:
// there Bullet uses the plain heap, so that the sanitizers still see its blocks.
#include <LinearMath/btAlignedAllocator.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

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
constexpr size_t kClassSizes[] = {64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536};
constexpr uint32_t kClasses = sizeof kClassSizes / sizeof kClassSizes[0];
constexpr uint32_t kLarge = kClasses;  // bigger blocks go straight to the heap

// Sits before each block; 16 bytes, so the block keeps malloc's alignment.
struct alignas(16) Header {
    uint32_t sizeClass;
    Header* next;  // on a free list
};

std::mutex g_mutex;
Header* g_free[kClasses] = {};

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
        if ((h = g_free[c])) g_free[c] = h->next;
    }
    if (!h) {
        h = static_cast<Header*>(std::malloc(sizeof(Header) + (c == kLarge ? size : kClassSizes[c])));
        if (!h) return nullptr;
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
    h->next = g_free[h->sizeClass];
    g_free[h->sizeClass] = h;
}

[[maybe_unused]] const bool g_installed = (btAlignedAllocSetCustom(&PoolAlloc, &PoolFree), true);
#endif

}  // namespace
}  // namespace pf
