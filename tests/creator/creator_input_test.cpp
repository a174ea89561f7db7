// How the creator reads a finger, played with synthetic touches in the real CharacterCreator
// scene on every screen shape: a press that stays within the slop and ends within half a second
// chooses the part whatever its length; a drag chooses only when let go over the hero or the top
// of its stand, and while it is held there the stand lights up.
#include <gtest/gtest.h>

#include <cmath>

#include "creator/creator_play.h"
#include "creator/dragging.h"
#include "creator/select_zone.h"
#include "engine/render.h"
#include "support/screen_shapes.h"

namespace pf::test {
namespace {

using Shape = ScreenShape;

// Where the finger goes after the press.
enum class Target {
    Stay,          // nowhere: the press point itself
    Nudge,         // sideways by a share of the slop (`amount`)
    Hero,          // the middle of the hero model's box
    StandTop,      // the plate the hero stands on
    StandUpper,    // the column just under the plate
    BesidePlatforms,
    OwnPlatform,   // out to the side and back to where it was pressed
    FarSky,
};

struct Case {
    const char* name;
    int zone;           // the platform of the pressed part
    Target target;
    float amount;       // Nudge: the move as a share of the slop
    float seconds;      // from press to release
    bool chosen;
};

const Case kCases[] = {
    {"tap of 0.05 s", 1, Target::Stay, 0, 0.05f, true},
    {"tap of 0.12 s", 1, Target::Stay, 0, 0.12f, true},
    {"tap of 0.15 s", 0, Target::Stay, 0, 0.15f, true},
    {"tap of 0.3 s", 0, Target::Stay, 0, 0.3f, true},
    {"tap of 0.49 s", 2, Target::Stay, 0, 0.49f, true},
    {"press of 0.6 s", 1, Target::Stay, 0, 0.6f, false},
    {"tiny move under the slop", 1, Target::Nudge, 0.6f, 0.3f, true},
    {"move just over the slop", 1, Target::Nudge, 1.6f, 0.3f, false},
    {"drop on the hero", 0, Target::Hero, 0, 0.8f, true},
    {"drop on the stand's plate from the left", 0, Target::StandTop, 0, 0.8f, true},
    {"drop on the stand's plate from the right", 2, Target::StandTop, 0, 0.8f, true},
    {"drop on the top of the column", 1, Target::StandUpper, 0, 0.8f, true},
    {"drop beside the platforms", 0, Target::BesidePlatforms, 0, 0.8f, false},
    {"drop back on its own platform", 2, Target::OwnPlatform, 0, 0.8f, false},
    {"drop in the sky", 1, Target::FarSky, 0, 0.8f, false},
};

class CreatorInput : public CreatorPlay {
protected:
    void Boot(const Shape& s) {
        Reboot(OnScreen(DefaultOptions(), s));
        LoadCreator();
        WaitForOffer();
    }
    SelectZone& zone() { return *scene().FindFirst<SelectZone>(); }
    Renderer& Of(const char* id) { return *scene().FindBySceneId(id)->GetComponent<Renderer>(); }
    Vec2 TargetPoint(const Case& c, Vec2 press) {
        const float slop = Dragging::kTapSlopShare * Screen::width();
        switch (c.target) {
            case Target::Stay: return press;
            case Target::Nudge: return press + Vec2(c.amount * slop, 0);
            case Target::Hero: return ScreenPointOf(model().GetComponent<BoxCollider>()->bounds().center());
            case Target::StandTop: {
                Bounds b = Of("pedestal").bounds();
                return ScreenPointOf(Vec3(b.center().x, b.max.y, b.center().z));
            }
            case Target::StandUpper: {
                Bounds b = Of("column").bounds();
                return ScreenPointOf(Vec3(b.center().x, b.max.y - 0.15f * b.size().y, b.min.z));
            }
            case Target::BesidePlatforms: return Vec2(0.04f * Screen::width(), press.y + 0.02f * Screen::height());
            case Target::OwnPlatform: return press;
            case Target::FarSky: return Vec2(0.1f * Screen::width(), 0.85f * Screen::height());
        }
        return press;
    }
    // Presses at `a`; a drag waits out the drag delay, goes to `b` in small moves (a detour out to
    // the side on the way back to its own platform) and rests there; the release comes `seconds`
    // after the press. Returns whether the stand was lit just before the release.
    bool Play(const Case& c, Vec2 a, Vec2 b) {
        const int frames = static_cast<int>(std::lround(c.seconds * 60.0f));
        Input::InjectTouch(0, a, TouchPhase::Began);
        Step();
        int used = 1;
        if (c.target == Target::Nudge) {
            Step(2);
            Input::InjectTouch(0, b, TouchPhase::Moved);
            Step();
            used += 3;
        } else if (c.target != Target::Stay) {
            Step(9);
            used += 9;
            Vec2 side = a + Vec2(0.25f * Screen::width() * (a.x < Screen::width() * 0.5f ? 1.0f : -1.0f), 0.1f * Screen::height());
            for (int i = 1; i <= 12; ++i) {
                float k = i / 12.0f;
                Vec2 p = c.target == Target::OwnPlatform ? (i <= 6 ? a + (side - a) * (k * 2) : side + (b - side) * (k * 2 - 1))
                                                         : a + (b - a) * k;
                Input::InjectTouch(0, p, TouchPhase::Moved);
                Step();
                ++used;
            }
        }
        if (frames - used - 1 > 0) Step(frames - used - 1);
        bool lit = zone().IsLit();
        Input::InjectTouch(0, b, TouchPhase::Ended);
        Step();
        Step();
        return lit;
    }
};

TEST_F(CreatorInput, TapsAndDropsChooseAsThePlayerMeansOnEveryScreenShape) {
    for (const Shape& s : kScreenShapes) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << s.name << ": " << c.name);
            Boot(s);
            Ref<PartOfBody> part(OnZone(c.zone));
            ASSERT_NE(part, nullptr);
            const Vec3 start = part->transform().localPosition();
            const Vec2 a = ScreenPointOf(*part);
            const Vec2 b = TargetPoint(c, a);
            bool lit = Play(c, a, b);
            const bool chosen = Prompt() == "Select Body";
            EXPECT_EQ(chosen, c.chosen);
            EXPECT_EQ(model().MainMeshes()[0]->enabled(), c.chosen) << "the legs reach the hero only when chosen";
            if (c.target != Target::Stay && c.target != Target::Nudge)
                EXPECT_EQ(lit, c.chosen) << "the stand lights up exactly while the release will take";
            if (!c.chosen) {
                ASSERT_NE(part, nullptr) << "a part not chosen stays on offer";
                EXPECT_EQ(part->transform().localPosition(), start) << "and goes back to its platform";
                EXPECT_FALSE(zone().IsLit());
            }
        }
    }
}

TEST_F(CreatorInput, TheZoneCoversTheHeroAndTheTopOfItsStandButNotThePlatforms) {
    for (const Shape& s : kScreenShapes) {
        SCOPED_TRACE(s.name);
        Boot(s);
        UiRect r = zone().ScreenRect();
        Bounds plate = Of("pedestal").bounds();
        EXPECT_TRUE(r.Contains(ScreenPointOf(Vec3(0, plate.max.y, plate.center().z))));
        EXPECT_TRUE(r.Contains(ScreenPointOf(model().GetComponent<BoxCollider>()->bounds().center())));
        for (int k = 0; k < 3; ++k) {
            PartOfBody* p = OnZone(k);
            ASSERT_NE(p, nullptr);
            EXPECT_FALSE(r.Contains(ScreenPointOf(*p))) << "a part resting on platform " << k << " is not over the zone";
        }
        EXPECT_LE(r.width, 0.5f * Screen::width()) << "the zone is the hero's, not the whole screen's";
    }
}

}  // namespace
}  // namespace pf::test
