// The creator's select zone: where a dragged part is taken. It covers what the player sees as the
// hero, as the camera draws it: the hero model's box and the top of its stand (the stand's top
// plate and the upper part of its column), with a margin around both. While a dragged part is
// held over it the stand lights up, so the player knows that letting go will take the part.
#pragma once
#include <vector>

#include "engine/camera.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace pf {

class CharacterModel;
class PartOfBody;
class Renderer;

class SelectZone : public Component {
    PF_TYPE(SelectZone)
public:
    void Describe(Fields& f) override;
    void LateUpdate() override;

    // The zone on the screen now, in pixels: the hero and the top of its stand with the margin.
    UiRect ScreenRect() const;
    // Whether a screen point falls in the zone.
    bool Covers(Vec2 screen) const;
    // Whether a part, as the camera shows it (the middle of its box), lies over the zone.
    bool Covers(const PartOfBody& part) const;
    // Whether the stand is lit now (a dragged part is held over the zone).
    bool IsLit() const { return _lit; }

    // A world box as the camera sees it: the screen rectangle around its eight corners (false
    // when a corner lies behind the camera).
    static bool ScreenRectOf(const Camera& cam, const Bounds& box, UiRect& out);

private:
    void SetLit(bool lit);

    Ref<CharacterModel> _hero;
    Ref<Renderer> _standTop;                // the plate the hero stands on
    Ref<Renderer> _stand;                   // the column under it
    float _standShare = 0.35f;              // how much of the column, from its top, counts
    float _margin = 0.04f;                  // around the zone, a share of the screen's width
    std::vector<Ref<Renderer>> _glow;       // lit while a part is held over the zone
    Color _litTint{1.7f, 1.6f, 1.0f, 1};
    bool _lit = false;
};

}  // namespace pf
