// Timed routines: C++20 coroutines owned by a component.
//
//   Routine Character::SetIsDamage() { co_await Seconds(0.1f); _isDamage = false; }
//   StartRoutine(SetIsDamage());
//
// A routine runs at once up to its first wait. It ends when its component or scene object is
// destroyed, when its scene object is deactivated, or on StopAllRoutines(); a routine whose owner
// is gone is never resumed. `co_await Other()` runs another routine to its end first.
#pragma once
#include "engine/coroutine.h"
#include <cstddef>
#include <cstdint>
#include <utility>

namespace pf {

class Component;

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() noexcept {}
    };
    struct promise_type {
        std::coroutine_handle<> continuation;
        bool done = false;
        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
        // Routine frames come from a pool of recycled blocks: starting a routine in a frame
        // allocates nothing once a routine of that size has ended before.
        static void* operator new(size_t size);
        static void operator delete(void* p, size_t size) noexcept;
    };

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    Handle Release() { return std::exchange(h_, {}); }
    bool valid() const { return static_cast<bool>(h_); }

    // Awaiting a routine from a routine runs it to its end first.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept;
    void await_resume() const noexcept {}

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Wait this many seconds of game time; resumes on the first frame at or after the deadline.
struct Seconds {
    float seconds;
    explicit Seconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const noexcept;
    void await_resume() const noexcept {}
};

// Wait until the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const noexcept;
    void await_resume() const noexcept {}
};

namespace Routines {
void Start(Component& owner, Routine r);
void StopAll(Component& owner);
// Resume every routine whose wait is over (frame step 5).
void Advance();
size_t PendingCount();
// Room for `extra` more routines at once.
void KeepRoom(size_t extra);
}  // namespace Routines

}  // namespace pf
