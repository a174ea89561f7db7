/*
 * Keeps tweens and sequences in two lists and steps them once per Advance, sequences first and
 * then the tweens that no sequence owns. Handles carry only an id, which is looked up on each use,
 * so a handle to something finished or killed does nothing. Ending an entry just marks it dead;
 * Advance removes the dead ones after both loops, so callbacks may add and kill entries while the
 * lists are being walked.
 */
#include "engine/tween.h"

#include <algorithm>
#include <vector>

#include "engine/engine.h"
#include "engine/pool.h"
#include "engine/scene.h"

namespace pf {

// Maps progress to eased progress, 0 to 0 and 1 to 1. InOutQuad gives 0.125 at 0.25 and 0.875 at
// 0.75. OutBack overshoots before settling: at 0.5 it is already about 1.09, so setters must
// accept values beyond the target.
float Evaluate(Ease e, float t) {
    t = Clamp01(t);
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
        case Ease::OutCubic: { float u = t - 1; return u * u * u + 1; }
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            float u = t - 1;
            return 1 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

namespace {

enum class StepKind : uint8_t { Tween, Interval, Callback };
constexpr size_t kStepsKept = 4;  // room a new sequence starts with

struct TweenData {
    uint32_t id = 0;
    RefBase target;
    TweenGetter get = nullptr;
    TweenSetter set = nullptr;
    Vec4 from{0}, to{0};
    bool fromGiven = false;
    bool begun = false;
    float duration = 0, elapsed = 0;
    Ease ease = Ease::OutQuad;
    std::function<void()> onComplete;
    uint32_t sequence = 0;  // owned by this sequence (not advanced on its own)
    bool dead = false;
};

struct Step {
    StepKind kind;
    uint32_t tween = 0;
    float seconds = 0;
    std::function<void()> fn;
};

struct SequenceData {
    uint32_t id = 0;
    RefBase owner;
    std::vector<Step, PoolAllocator<Step>> steps;  // in recycled storage: a sequence allocates nothing
    size_t current = 0;
    float intervalLeft = 0;
    bool intervalBegun = false;
    std::function<void()> onComplete;
    bool dead = false;
};

struct Manager : EngineState<Manager> {
    // In order of id: ids only grow, new tweens go at the end and compaction keeps the order,
    // so a tween is found by a binary search.
    std::vector<TweenData> tweens;
    std::vector<SequenceData> sequences;
    // Shared by tweens and sequences. It starts at 1 so that 0 can mean an empty handle or a tween
    // without a sequence.
    uint32_t nextId = 1;
    // Set by KillTween, so that Advance compacts the tweens only when one has died.
    bool holes = false;
    // Above zero while Advance runs; To then leaves a 0 s tween to the stepping loops instead of
    // setting it at once.
    int advancing = 0;
    // The last 0 s tween that set its value at once, kept until the next tween is made: a
    // sequence it is then appended to, behind steps still to run, takes the value back and sets
    // it in its turn. Only Sequence::Append reads it.
    struct Instant {
        uint32_t id = 0;
        RefBase target;
        TweenGetter get = nullptr;
        TweenSetter set = nullptr;
        Vec4 from{0}, to{0};
    } instant;
};
PF_ENGINE_STATE(Manager, 70);
Manager& M() { return Manager::Get("tweens"); }

// The pointer holds only until the tween list grows or is compacted, so look the tween up again
// after running a callback.
TweenData* FindTween(uint32_t id) {
    Manager& m = *Manager::instance;
    auto it = std::lower_bound(m.tweens.begin(), m.tweens.end(), id,
                               [](const TweenData& t, uint32_t k) { return t.id < k; });
    if (it == m.tweens.end() || it->id != id) return nullptr;
    return it->dead ? nullptr : &*it;
}

SequenceData* FindSequence(uint32_t id) {
    Manager& m = *Manager::instance;
    for (auto& s : m.sequences)
        if (s.id == id && !s.dead) return &s;
    return nullptr;
}

void KillTween(TweenData& t) {
    Manager& m = *Manager::instance;
    t.dead = true;
    m.holes = true;
}

// Advances one tween; returns true when it has finished (its completion already called).
bool Step1(uint32_t id, float dt) {
    TweenData* t = FindTween(id);
    if (!t) return true;
    Object* target = t->target.GetObject();
    // The target is gone: the tween ends without its completion callback, and a sequence waiting
    // on it moves on.
    if (!target) {
        KillTween(*t);
        return true;
    }
    if (!t->begun) {
        t->begun = true;
        // The start is read at the first step, not at creation, so a tween in a sequence starts
        // from where the earlier steps left the value.
        if (!t->fromGiven) t->from = t->get(target);
    }
    t->elapsed += dt;
    // With a duration of 0.5 and 0.125 elapsed, k is 0.25; OutQuad makes that 0.4375, so a move
    // from 0 to 10 stands at 4.375. A duration of zero counts as complete and avoids the division.
    float k = t->duration <= 0 ? 1.0f : Clamp01(t->elapsed / t->duration);
    float e = Evaluate(t->ease, k);
    t->set(target, t->from + (t->to - t->from) * e);
    if (k < 1.0f) return false;
    // The callback is moved out and the tween marked dead before the call, because the callback
    // may create tweens, which can move the list's storage and leave t dangling.
    auto done = std::move(t->onComplete);
    KillTween(*t);
    if (done) done();
    return true;
}

// Advances a sequence; steps that take no time run through in the same frame.
void StepSequence(uint32_t id, float dt) {
    // Caps the steps run in one frame, so a callback that keeps appending callbacks to its own
    // sequence cannot hang the frame; the rest carries on next frame.
    for (int guard = 0; guard < 1000; ++guard) {
        SequenceData* s = FindSequence(id);
        if (!s) return;
        // A sequence whose owner is gone takes its unfinished tweens with it, even those on other
        // targets, and skips its completion callback.
        if (!s->owner.GetObject()) {
            for (auto& st : s->steps)
                if (st.kind == StepKind::Tween)
                    if (auto* t = FindTween(st.tween)) KillTween(*t);
            s->dead = true;
            return;
        }
        // Also reached by an empty sequence, which therefore completes on its first advance. It is
        // marked dead before its callback, so appending to it from there has no effect.
        if (s->current >= s->steps.size()) {
            auto done = std::move(s->onComplete);
            s->dead = true;
            if (done) done();
            return;
        }
        Step& st = s->steps[s->current];
        bool finished = false;
        float used = dt;
        (void)used;
        switch (st.kind) {
            case StepKind::Tween:
                finished = Step1(st.tween, dt);
                break;
            case StepKind::Interval:
                if (!s->intervalBegun) {
                    s->intervalBegun = true;
                    s->intervalLeft = st.seconds;
                }
                // An interval of 0.1 at 0.04 a frame leaves 0.06, 0.02, then -0.02 and ends on the
                // third frame; the excess is not passed to the next step.
                s->intervalLeft -= dt;
                finished = s->intervalLeft <= 1e-6f;
                break;
            case StepKind::Callback: {
                auto fn = std::move(st.fn);  // a callback step runs once
                // Moves on before the call, since the callback may append steps or create
                // sequences and so invalidate both s and st. The time is untouched, so a step
                // after a leading callback still gets the whole frame.
                s->current++;
                if (fn) fn();
                continue;
            }
        }
        // A completion callback inside Step1 may have killed this sequence or moved the list, so
        // the old pointer cannot be used.
        s = FindSequence(id);
        if (!s) return;
        if (!finished) return;
        s->current++;
        s->intervalBegun = false;
        // The next step starts at once in this frame (it reads its start value now) but takes
        // its time from the next frame on.
        dt = 0;
        (void)used;
    }
}

}  // namespace

TweenHandle& TweenHandle::SetEase(Ease e) {
    if (auto* t = FindTween(id_)) t->ease = e;
    return *this;
}
TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
    if (auto* t = FindTween(id_)) t->onComplete = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::From(const Vec4& v) {
    if (auto* t = FindTween(id_)) {
        t->from = v;
        t->fromGiven = true;
    }
    return *this;
}
void TweenHandle::Kill() {
    if (auto* t = FindTween(id_)) KillTween(*t);
}
bool TweenHandle::IsActive() const { return FindTween(id_) != nullptr; }

Sequence& Sequence::Append(TweenHandle th) {
    SequenceData* s = FindSequence(id_);
    TweenData* t = FindTween(th.id());
    if (s && t) {
        // From now on Advance's tween loop skips it and only the sequence steps it.
        t->sequence = id_;
        s->steps.push_back({StepKind::Tween, th.id(), 0, {}});
        return *this;
    }
    // A 0 s tween has already set its value; behind steps still to run it waits for its turn.
    Manager& m = M();
    // With no steps left to run, the value already set is simply kept and nothing is appended.
    if (s && th.id() != 0 && m.instant.id == th.id() && s->current < s->steps.size()) {
        Manager::Instant i = std::move(m.instant);
        // Cleared first, so appending the same handle twice cannot queue the value twice.
        m.instant = {};
        Object* target = i.target.GetObject();
        if (!target) return *this;
        i.set(target, i.from);
        TweenData again;
        // A fresh id is needed because the tween goes at the end of a list that is searched in id
        // order. Its duration stays 0, so it sets the value in the frame its turn comes.
        again.id = m.nextId++;
        again.target = std::move(i.target);
        again.get = i.get;
        again.set = i.set;
        again.to = i.to;
        again.sequence = id_;
        m.tweens.push_back(std::move(again));
        s->steps.push_back({StepKind::Tween, m.tweens.back().id, 0, {}});
    }
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    if (auto* s = FindSequence(id_)) s->steps.push_back({StepKind::Interval, 0, seconds, {}});
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    if (auto* s = FindSequence(id_)) s->steps.push_back({StepKind::Callback, 0, 0, std::move(fn)});
    return *this;
}
Sequence& Sequence::OnComplete(std::function<void()> fn) {
    if (auto* s = FindSequence(id_)) s->onComplete = std::move(fn);
    return *this;
}
// Kills the unfinished tweens of its steps too; values stay where they are and no completion
// callback runs.
void Sequence::Kill() {
    if (auto* s = FindSequence(id_)) {
        for (auto& st : s->steps)
            if (st.kind == StepKind::Tween)
                if (auto* t = FindTween(st.tween)) KillTween(*t);
        s->dead = true;
    }
}
bool Sequence::IsActive() const { return FindSequence(id_) != nullptr; }

namespace Tweens {

TweenHandle To(Object& target, TweenGetter get, TweenSetter set, const Vec4& to, float duration) {
    Manager& m = M();
    TweenData t;
    t.id = m.nextId++;
    t.target = RefBase(&target);
    t.get = get;
    t.set = set;
    t.to = to;
    t.duration = duration;
    m.tweens.push_back(std::move(t));
    TweenHandle h(m.tweens.back().id);
    // A 0 s tween sets its value at once.
    m.instant = {};
    if (duration <= 0 && m.advancing == 0) {
        // The old value is read before Step1 overwrites it, so that Append can put it back.
        Manager::Instant was{h.id(), RefBase(&target), get, set, get(&target), to};
        Step1(h.id(), 0);
        m.instant = std::move(was);
    }
    return h;
}

TweenHandle Scale(Transform& tr, const Vec3& to, float duration) {
    return To(
        tr, [](Object* o) { return Vec4(static_cast<Transform*>(o)->localScale(), 0); },
        [](Object* o, const Vec4& v) { static_cast<Transform*>(o)->SetLocalScale(Vec3(v)); }, Vec4(to, 0),
        duration);
}

TweenHandle LocalMove(Transform& tr, const Vec3& to, float duration) {
    return To(
        tr, [](Object* o) { return Vec4(static_cast<Transform*>(o)->localPosition(), 0); },
        [](Object* o, const Vec4& v) { static_cast<Transform*>(o)->SetLocalPosition(Vec3(v)); }, Vec4(to, 0),
        duration);
}

TweenHandle Move(Transform& tr, const Vec3& to, float duration) {
    return To(
        tr, [](Object* o) { return Vec4(static_cast<Transform*>(o)->position(), 0); },
        [](Object* o, const Vec4& v) { static_cast<Transform*>(o)->SetPosition(Vec3(v)); }, Vec4(to, 0),
        duration);
}

Sequence NewSequence(Object& owner) {
    Manager& m = M();
    SequenceData s;
    s.id = m.nextId++;
    s.owner = RefBase(&owner);
    s.steps.reserve(kStepsKept);
    m.sequences.push_back(std::move(s));
    return Sequence(m.sequences.back().id);
}

// Ends tweens in place without their callbacks. Sequences are not ended: one waiting on such a
// tween goes on to its next step.
void KillAll(Object& target) {
    Manager& m = M();
    for (auto& t : m.tweens)
        if (!t.dead && t.target.GetObject() == &target) KillTween(t);
}

void Advance(float dt) {
    Manager& m = M();
    ++m.advancing;
    // The count is fixed beforehand, so sequences created by callbacks wait for the next Advance.
    // Indexing is used because the list may be reallocated meanwhile.
    size_t ns = m.sequences.size();
    for (size_t i = 0; i < ns; ++i) {
        if (m.sequences[i].dead) continue;
        StepSequence(m.sequences[i].id, dt);
    }
    // Counted after the sequences ran, so a free tween made by a sequence's callback is stepped in
    // this same pass, while one made during the loop below waits for the next.
    size_t n = m.tweens.size();
    for (size_t i = 0; i < n; ++i) {
        TweenData& t = m.tweens[i];
        if (t.dead || t.sequence) continue;
        Step1(t.id, dt);
    }
    --m.advancing;
    // Compact finished tweens and sequences.
    if (m.holes) {
        size_t w = 0;
        for (size_t r = 0; r < m.tweens.size(); ++r) {
            if (m.tweens[r].dead) continue;
            // Survivors slide down in order, which keeps the ids sorted for FindTween: live, dead,
            // live becomes two entries. The check avoids moving an entry onto itself.
            if (w != r) m.tweens[w] = std::move(m.tweens[r]);
            ++w;
        }
        m.tweens.resize(w);
        m.holes = false;
    }
    size_t w = 0;
    for (size_t r = 0; r < m.sequences.size(); ++r) {
        if (m.sequences[r].dead) continue;
        if (w != r) m.sequences[w] = std::move(m.sequences[r]);
        ++w;
    }
    m.sequences.resize(w);
}

void KeepRoom(size_t extra) {
    Manager& m = M();
    if (m.tweens.capacity() < m.tweens.size() + extra) m.tweens.reserve(m.tweens.size() + extra);
    if (m.sequences.capacity() < m.sequences.size() + extra) m.sequences.reserve(m.sequences.size() + extra);
}

// Counts live tweens, including those waiting in a sequence, but not the sequences themselves.
size_t ActiveCount() {
    Manager& m = M();
    size_t n = 0;
    for (auto& t : m.tweens) n += !t.dead;
    return n;
}

}  // namespace Tweens
}  // namespace pf
