#include "creator/part_feedback.h"

#include <cmath>

#include "creator/part_of_body.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace pf {

PF_REGISTER_COMPONENT(PartTouchFeedback);
PF_REGISTER_COMPONENT(OfferedBuffBadge);

void PartTouchFeedback::Describe(Fields& f) {
    f("_pressedTint", _pressedTint);
    f("_refusedTint", _refusedTint);
    f("_pressScale", _pressScale);
    f("_settleSeconds", _settleSeconds);
    f("_shakeDegrees", _shakeDegrees);
}

Color PartTouchFeedback::CurrentTint() const {
    auto* r = GetComponent<Renderer>();
    return r ? r->color() : Color{1, 1, 1, 1};
}

void PartTouchFeedback::SetTint(const Color& c) {
    for (Renderer* r : GetComponentsInChildren<Renderer>(true)) r->SetColor(c);
}

void PartTouchFeedback::OnPointerDown() {
    StopAllRoutines();
    _pressed = true;
    SetTint(_pressedTint);
    // NOTE: the part swells rather than moves: where it stands belongs to the drag alone. A part
    // still growing in keeps its growth.
    _restScale = transform().localScale();
    auto* part = GetComponent<PartOfBody>();
    _swollen = part && part->Data() && _restScale.x >= 0.9f * part->Data()->SizeFactor();
    if (_swollen) transform().SetLocalScale(_restScale * _pressScale);
}

void PartTouchFeedback::OnPointerUp() {
    if (!_pressed) return;
    _pressed = false;
    if (_swollen) transform().SetLocalScale(_restScale);
    _swollen = false;
    // A chosen part is destroyed at the end of this frame, which ends the routine with it; a part
    // still here next frame was not taken.
    StartRoutine(Settle());
}

Routine PartTouchFeedback::Settle() {
    co_await NextFrame();
    float t = 0;
    while (t < _settleSeconds) {
        float k = t / _settleSeconds;
        SetTint(Color(Lerp(_refusedTint.r, 1, k), Lerp(_refusedTint.g, 1, k), Lerp(_refusedTint.b, 1, k), 1));
        // A roll back and forth that dies away: the part shakes its head.
        float roll = _shakeDegrees * (1 - k) * std::sin(k * kPi * 4);
        Vec3 e = transform().eulerAngles();
        transform().SetEulerAngles(Vec3(e.x, e.y, roll));
        t += Time::deltaTime();
        co_await NextFrame();
    }
    SetTint(Color{1, 1, 1, 1});
    Vec3 e = transform().eulerAngles();
    transform().SetEulerAngles(Vec3(e.x, e.y, 0));
}

// "FireProtection" reads "Fire\nProtection": one word a line under a small icon.
std::string OfferedBuffBadge::DisplayName(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (i > 0 && c >= 'A' && c <= 'Z' && name[i - 1] >= 'a' && name[i - 1] <= 'z') out += '\n';
        out += c;
    }
    return out;
}

void OfferedBuffBadge::Describe(Fields& f) {
    f("_icon", _icon);
    f("_frame", _frame);
    f("_name", _name);
}

void OfferedBuffBadge::LateUpdate() {
    // NOTE: the badge and so every object above it is active here: the part found stays the one
    // a search would find until a component comes or goes or an object changes parent.
    PartOfBody* part = _part.Get([&] { return Ref<PartOfBody>(GetComponentInParent<PartOfBody>()); }).get();
    const ResistanceData* data = part ? part->Resistance() : nullptr;
    bool shown = data != nullptr && _icon != nullptr && _icon->enabled();
    if (_frame != nullptr) _frame->SetEnabled(shown);
    if (_name != nullptr) {
        _name->SetEnabled(shown);
        if (shown) {
            if (data->ResistanceName() != _shownName) {
                _shownName = data->ResistanceName();
                _shownText = DisplayName(_shownName);
            }
            _name->SetText(_shownText);
        }
    }
}

}  // namespace pf
