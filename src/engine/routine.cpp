/*
 * Runs coroutines for components, with one Entry for each started routine. Start takes over a
 * routine's frame and resumes it through Run up to its first wait; the awaiters write the wake
 * time and the handle to resume into the current entry, and Advance resumes the entries that are
 * due. Ended entries are only flagged dead, because indices must hold while routines run, and
 * Compact drops them once nothing does.
 */
#include "engine/routine.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "engine/check.h"
#include "engine/engine.h"
#include "engine/check.h"
#include "engine/pool.h"
#include "engine/scratch.h"

namespace pf {
namespace {

// Owns the root frame. leaf is the handle to resume, and differs from root while the routine
// awaits another. A non-zero wakeFrame selects a frame wait, zero a wait on wakeTick.
struct Entry {
    Routine::Handle root;
    std::coroutine_handle<> leaf;
    RefBase owner;
    Component* ownerPtr = nullptr;
    int64_t wakeTick = 0;
    uint64_t wakeFrame = 0;
    bool running = false;
    bool dead = false;
};

struct Scheduler : EngineState<Scheduler> {
    std::vector<Entry> entries;
    std::vector<Routine::Handle> doomed;  // destroyed once nothing runs
    long current = -1;                     // entry being resumed
    int depth = 0;
    bool holes = false;
    ~Scheduler() override;
};
PF_ENGINE_STATE(Scheduler, 80);
Scheduler& G() { return Scheduler::Get("timed routines"); }

// Waits within half a microsecond of the deadline count as reached, so frame times that do not
// divide a wait exactly never wake a frame late through rounding.
constexpr int64_t kTolerance = 500;

// Ends an entry once; a second call does nothing. The owner's count is lowered only if its handle
// still resolves, because ownerPtr may dangle. A running frame cannot be destroyed from within
// itself, so it goes to doomed for Run to destroy.
void Kill(Entry& e) {
    Scheduler& g = *Scheduler::instance;
    if (e.dead) return;
    e.dead = true;
    g.holes = true;
    if (Object::FromHandle(e.owner.slot(), e.owner.gen())) --e.ownerPtr->routineCount_;
    if (e.running) {
        g.doomed.push_back(e.root);
    } else if (e.root) {
        e.root.destroy();
    }
    e.root = {};
}

void Run(long idx) {
    Scheduler& g = *Scheduler::instance;
    long saved = g.current;
    g.current = idx;
    ++g.depth;
    g.entries[idx].running = true;
    std::coroutine_handle<> leaf = g.entries[idx].leaf;
    leaf.resume();
    Entry& e = g.entries[idx];  // the vector may have grown
    e.running = false;
    if (!e.dead && e.root.promise().done) Kill(e);
    --g.depth;
    g.current = saved;
    // A doomed frame may have called this Run and still be on the call stack; at depth 0 none is.
    if (g.depth == 0 && !g.doomed.empty()) {
        Scratch<Routine::Handle> d;  // swapped, so that both lists keep their room
        d->swap(g.doomed);
        for (auto h : *d) h.destroy();
    }
}

void Compact() {
    Scheduler& g = *Scheduler::instance;
    if (!g.holes || g.depth > 0) return;
    size_t w = 0;
    for (size_t r = 0; r < g.entries.size(); ++r) {
        if (g.entries[r].dead) continue;
        if (w != r) g.entries[w] = g.entries[r];
        ++w;
    }
    g.entries.resize(w);
    g.holes = false;
}

Entry& Current() {
    Scheduler& g = *Scheduler::instance;
    PF_CHECK(g.current >= 0, "a routine waits only when started through StartRoutine");
    return g.entries[g.current];
}

// Every routine still waiting ends with the engine.
Scheduler::~Scheduler() {
    for (auto& e : entries)
        if (!e.dead && e.root) e.root.destroy();
    entries.clear();
    for (auto h : doomed) h.destroy();
    doomed.clear();
}

}  // namespace

void Routine::promise_type::unhandled_exception() {
    std::fprintf(stderr, "partforge: an exception escaped a timed routine\n");
    // Rethrowing would leave through resume() and skip the lines of Run that restore depth and
    // current.
    std::terminate();
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    Scheduler& g = *Scheduler::instance;
    auto& p = h.promise();
    p.done = true;
    if (p.continuation) {
        if (g.current >= 0) g.entries[g.current].leaf = p.continuation;
        return p.continuation;
    }
    // Gives control back to Run, which finds done set and kills the entry.
    return std::noop_coroutine();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<> parent) noexcept {
    Scheduler& g = *Scheduler::instance;
    h_.promise().continuation = parent;
    if (g.current >= 0) g.entries[g.current].leaf = h_;
    return h_;
}

void Seconds::await_suspend(std::coroutine_handle<> h) const noexcept {
    Entry& e = Current();
    e.leaf = h;
    e.wakeFrame = 0;
    // Ticks are nanoseconds: 0.1f adds 100000001 after truncation, since that float lies just
    // above 0.1.
    e.wakeTick = Engine::Get().nowTicks() + static_cast<int64_t>(static_cast<double>(seconds) * 1e9);
}

void NextFrame::await_suspend(std::coroutine_handle<> h) const noexcept {
    Entry& e = Current();
    e.leaf = h;
    e.wakeTick = 0;
    // The + 1 keeps this non-zero even at frame 0, which is how Advance tells the two waits apart.
    e.wakeFrame = Engine::Get().frameCount() + 1;
}

void* Routine::promise_type::operator new(size_t size) { return pool::Allocate(size); }

void Routine::promise_type::operator delete(void* p, size_t size) noexcept { pool::Free(p, size); }

namespace Routines {

void Start(Component& owner, Routine r) {
    Scheduler& g = G();
    if (!r.valid()) return;
    Entry e;
    e.root = r.Release();
    e.leaf = e.root;
    e.owner = RefBase(&owner);
    e.ownerPtr = &owner;
    // Counted before Run, as a routine without a wait ends in there and Kill lowers the count
    // again.
    ++owner.routineCount_;
    g.entries.push_back(e);
    Run(static_cast<long>(g.entries.size() - 1));
}

void StopAll(Component& owner) {
    Scheduler& g = G();
    if (owner.routineCount_ == 0) return;
    // The address alone could match a dead owner whose memory was reused; the handle settles it. A
    // routine that stops itself runs on to its next suspension before its frame goes.
    for (auto& e : g.entries)
        if (!e.dead && e.ownerPtr == &owner && e.owner.GetObject() == &owner) Kill(e);
    owner.routineCount_ = 0;
}

void Advance() {
    Scheduler& g = G();
    Engine& eng = Engine::Get();
    const int64_t now = eng.nowTicks();
    const uint64_t frame = eng.frameCount();
    // Routines started during this pass lie beyond n: they have already run to their first wait
    // and are looked at in the next step.
    size_t n = g.entries.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = g.entries[i];
        if (e.dead || e.running) continue;
        if (e.owner.GetObject() == nullptr) {
            // The owner went away without telling us: never resume.
            e.dead = true;
            g.holes = true;
            if (e.root) e.root.destroy();
            e.root = {};
            continue;
        }
        // With a wakeTick of 1000000, a now of 999500 resumes and 999499 still waits.
        if (e.wakeFrame ? frame < e.wakeFrame : now + kTolerance < e.wakeTick) continue;
        Run(static_cast<long>(i));
    }
    Compact();
}

void KeepRoom(size_t extra) {
    Scheduler& g = G();
    if (g.entries.capacity() < g.entries.size() + extra) g.entries.reserve(g.entries.size() + extra);
    if (g.doomed.capacity() < extra) g.doomed.reserve(extra);
}

size_t PendingCount() {
    Scheduler& g = G();
    size_t n = 0;
    for (auto& e : g.entries) n += !e.dead;
    return n;
}

}  // namespace Routines
}  // namespace pf
