// The program counts its heap allocations for the frame-time readout (--stats, F3): every
// operator new goes through here and bumps one counter. Sanitizer builds keep their own
// allocator, and the readout then says "n/a".
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/stats.h"

#if !defined(__SANITIZE_ADDRESS__)

namespace {
// Constant-initialized, so allocations made by other files' static initializers are counted too.
std::atomic<uint64_t> g_allocations{0};

void* Allocate(std::size_t n) {
    // Relaxed order is enough, since the count orders no other memory.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would read as out of memory here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* AllocateAligned(std::size_t n, std::align_val_t a) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t al = static_cast<std::size_t>(a);
    // The size is rounded up to a multiple of the alignment: 100 bytes at 64 become (100 + 63) /
    // 64 * 64 = 128.
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}

const bool g_registered = (pf::SetAllocationCounter([] { return g_allocations.load(std::memory_order_relaxed); }), true);
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
// Nothrow callers expect null, and an exception leaving a noexcept function would end the program,
// so bad_alloc stops here.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
// free takes blocks from both malloc and aligned_alloc, so the forms below can ignore size and
// alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

#endif
