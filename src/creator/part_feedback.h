// How an offered part answers the finger: it lights up and swells the moment it is pressed, and a
// press that ends without a choice settles back with a short red shake. The buff or resistance an
// offered part carries is shown in a round frame with its name underneath.
#pragma once
#include <string>
#include <vector>

#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class Image;
class PartOfBody;
class Renderer;
class Text;

class PartTouchFeedback : public Component {
    PF_TYPE(PartTouchFeedback)
public:
    void Describe(Fields& f) override;
    void OnPointerDown() override;
    void OnPointerUp() override;
    bool IsPressed() const { return _pressed; }
    // The tint the part's meshes have now (white = none).
    Color CurrentTint() const;

private:
    void SetTint(const Color& c);
    Routine Settle();

    Color _pressedTint{1.45f, 1.4f, 1.15f, 1};
    Color _refusedTint{1.5f, 0.55f, 0.5f, 1};
    float _pressScale = 1.18f;     // size while pressed, against its size before
    Vec3 _restScale{1};
    float _settleSeconds = 0.45f;  // the shake that says "not chosen"
    float _shakeDegrees = 14;
    bool _pressed = false;
    bool _swollen = false;
};

// Frames the offered buff or resistance icon (a round badge behind it) and names it below; it sits
// on the icon's canvas inside the part.
class OfferedBuffBadge : public Component {
    PF_TYPE(OfferedBuffBadge)
public:
    void Describe(Fields& f) override;
    void LateUpdate() override;
    static std::string DisplayName(const std::string& resistanceName);

private:
    Ref<Image> _icon;
    Ref<Image> _frame;
    Ref<Text> _name;
    // The part found above the badge; the name last shown and its display form.
    StructureLookup<Ref<PartOfBody>> _part;
    std::string _shownName, _shownText;
};

}  // namespace pf
