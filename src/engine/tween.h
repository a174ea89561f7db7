// Tweens: a value of an object driven from its current value to a target over a duration.
// Tweens end with their target; two tweens on one value both write it until each ends; a 0 s
// tween sets its value at once. Sequences run their steps one after another.
//
//   Tweens::Scale(transform(), Vec3(0), 0.5f).OnComplete([this] { ... });
//   auto s = Tweens::NewSequence(*this);
//   s.Append(Tweens::Move(t, a, 0.2f)).AppendInterval(0.1f).AppendCallback([] {...});
#pragma once
#include <cstdint>
#include <functional>

#include "engine/math.h"
#include "engine/object.h"

namespace pf {

class Transform;

enum class Ease { OutQuad, Linear, InQuad, InOutQuad, OutBack, OutCubic };
float Evaluate(Ease e, float t);

using TweenGetter = Vec4 (*)(Object*);
using TweenSetter = void (*)(Object*, const Vec4&);

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(uint32_t id) : id_(id) {}
    TweenHandle& SetEase(Ease e);
    TweenHandle& OnComplete(std::function<void()> fn);
    // Sets the start value instead of reading the current one when the tween begins.
    TweenHandle& From(const Vec4& v);
    void Kill();
    bool IsActive() const;
    uint32_t id() const { return id_; }

private:
    uint32_t id_ = 0;
};

class Sequence {
public:
    Sequence() = default;
    explicit Sequence(uint32_t id) : id_(id) {}
    // Takes a tween over: it waits for the steps before it.
    Sequence& Append(TweenHandle t);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& OnComplete(std::function<void()> fn);
    void Kill();
    bool IsActive() const;
    uint32_t id() const { return id_; }

private:
    uint32_t id_ = 0;
};

namespace Tweens {
// A tween of any value reached through a getter and a setter on `target` (components count).
TweenHandle To(Object& target, TweenGetter get, TweenSetter set, const Vec4& to, float duration);
TweenHandle Scale(Transform& t, const Vec3& to, float duration);
TweenHandle LocalMove(Transform& t, const Vec3& to, float duration);
TweenHandle Move(Transform& t, const Vec3& worldTo, float duration);
// A sequence ends with its owner (a component or scene object).
Sequence NewSequence(Object& owner);
void KillAll(Object& target);
void Advance(float dt);
size_t ActiveCount();
// Room for `extra` more tweens and sequences at once.
void KeepRoom(size_t extra);
}  // namespace Tweens

}  // namespace pf
