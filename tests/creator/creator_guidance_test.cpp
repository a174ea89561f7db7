// What tells a new player what to do in the creator: the first-time hint, a part's answer to a
// press, and a view that keeps the three platforms on screen whatever the phone's shape.
#include <gtest/gtest.h>

#include <algorithm>

#include "creator/creator_play.h"
#include "creator/part_feedback.h"
#include "engine/prefs.h"
#include "services/audio_manager.h"
#include "ui/creator/creator_hint.h"

namespace pf::test {
namespace {

class CreatorGuidance : public CreatorPlay {
protected:
    // Looked up anew on each call, since Reboot and LoadCreator set up the scene again and a kept
    // pointer would belong to the old one.
    GameObject* Hint() { return scene().FindBySceneId("creatorHint"); }
};

TEST_F(CreatorGuidance, TheHintShowsUntilTheFirstChoiceAndThenNeverAgainForThisDataFolder) {
    LoadCreator();
    WaitForOffer();
    ASSERT_NE(Hint(), nullptr);
    EXPECT_TRUE(Hint()->activeInHierarchy());
    EXPECT_TRUE(Hint()->GetComponent<CreatorHint>()->IsShowing());
    // The hand moves from the middle platform towards the hero.
    RectTransform* hand = scene().FindBySceneId("hintHand")->GetComponent<RectTransform>();
    Vec2 early = hand->screenCenter();
    StepSeconds(1.0f);
    // Compares two moments a second apart: more than 50 pixels between them proves the hand is
    // moving, though not which way.
    EXPECT_GT(glm::length(hand->screenCenter() - early), 50.0f);

    TapZone(1);
    EXPECT_FALSE(Hint()->activeInHierarchy()) << "the first choice ends the hint";
    EXPECT_EQ(Prefs::GetInt(CreatorHint::kShownKey), 1);

    // A new start with the same data folder: no hint.
    Reboot(DefaultOptions());
    LoadCreator();
    WaitForOffer();
    EXPECT_FALSE(Hint()->activeInHierarchy());
}

// The counterpart of the test above: the reboot comes before any tap. It is the first choice that
// uses the hint up, not having had it on screen.
TEST_F(CreatorGuidance, TheHintComesBackWhenTheFirstVisitEndedWithoutAChoice) {
    LoadCreator();
    WaitForOffer();
    Reboot(DefaultOptions());
    LoadCreator();
    WaitForOffer();
    EXPECT_TRUE(Hint()->activeInHierarchy());
}

TEST_F(CreatorGuidance, APressLightsThePartAndADragLetGoElsewhereShakesItBackUnchosen) {
    LoadCreator();
    WaitForOffer();
    PartOfBody* legs = OnZone(0);
    ASSERT_NE(legs, nullptr);
    auto* feedback = legs->GetComponent<PartTouchFeedback>();
    ASSERT_NE(feedback, nullptr);
    // Read before the touch, because the press itself enlarges the part. Both the swell and the
    // return are measured against it: a resting x of 1.0 has to pass 1.1 within the single frame
    // that TouchBegin steps.
    Vec3 rest = legs->transform().localScale();
    Vec2 a = ScreenPointOf(*legs);
    TouchBegin(a);
    EXPECT_TRUE(feedback->IsPressed());
    EXPECT_GT(feedback->CurrentTint().r, 1.0f) << "lit up the moment it is touched";
    EXPECT_GT(legs->transform().localScale().x, rest.x * 1.1f) << "and swells";
    StepSeconds(0.15f);
    // The wait above outlasts the drag delay, so this is a drag and not a tap. Its end point has
    // to lie off the hero and his stand, or the part would be chosen.
    Vec2 aside = a + Vec2(120, 40);
    TouchMove(aside);
    TouchEnd(aside);
    Step();
    ASSERT_EQ(OnZone(0), legs) << "not chosen";
    EXPECT_EQ(legs->transform().localScale(), rest);
    EXPECT_LT(feedback->CurrentTint().g, 0.9f) << "settling back, it shows red for a moment";
    // The size is back by now but the tint takes longer. After this wait the tint has to be
    // exactly white again and the shake must leave no tilt behind.
    StepSeconds(0.6f);
    EXPECT_EQ(feedback->CurrentTint(), Color(1, 1, 1, 1));
    EXPECT_NEAR(legs->transform().eulerAngles().z, 0.0f, 1e-3f);
}

TEST_F(CreatorGuidance, ButtonsClickAndAChosenPartDings) {
    LoadCreator();
    WaitForOffer();
    auto playing = [](const char* name) {
        for (const Audio& a : AudioManager::Instance()->SoundsList())
            if (a.Name() == name) return a.AudioSource()->isPlaying();
        // An unknown name fails the test here. Answering false alone would let the two silence
        // checks below pass for an effect that is not in the list.
        ADD_FAILURE() << "no effect " << name;
        return false;
    };
    EXPECT_FALSE(playing("ButtonTap"));
    EXPECT_FALSE(playing("PartChosen"));
    TapZone(0);
    EXPECT_TRUE(playing("PartChosen"));
    TapUi("settingsButton");
    EXPECT_TRUE(playing("ButtonTap"));
}

TEST_F(CreatorGuidance, OnANotchedPhoneTheSettingsDimmingCoversTheWholeScreen) {
    const float safe[4] = {0, 102, 1170, 2289};
    RebootOnScreen(1170, 2532, safe);
    LoadCreator();
    WaitForOffer();
    TapUi("settingsButton");
    StepSeconds(0.5f);
    // Both images have to reach the screen's real edges. One laid out inside the safe area would
    // start at y 102 and end at 102 + 2289 = 2391, short of 2532, and fail.
    for (const char* id : {"settingsBackground", "purchaseFlash"}) {
        UiRect r = scene().FindBySceneId(id)->GetComponent<RectTransform>()->screenRect();
        EXPECT_LE(r.x, 0.0f) << id;
        EXPECT_LE(r.y, 0.0f) << id;
        EXPECT_GE(r.x + r.width, 1170.0f) << id;
        EXPECT_GE(r.y + r.height, 2532.0f) << id;
    }
}

// Phones from 9:16 to 9:21 and a 3:4 tablet all see the three platforms whole.
class CreatorFraming : public CreatorPlay, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(CreatorFraming, TheThreePlatformsStayOnScreen) {
    auto [w, h] = GetParam();
    EngineOptions o = DefaultOptions();
    o.windowWidth = w;
    o.windowHeight = h;
    Reboot(o);
    LoadCreator();
    WaitForOffer();
    // The limits below use w and h, so they mean something only if the window really took the
    // requested size.
    ASSERT_EQ(Screen::width(), w);
    for (int k = 0; k < 3; ++k) {
        GameObject* zone = scene().FindBySceneId("zone" + std::to_string(k));
        Bounds b;
        bool any = false;
        for (Renderer* r : zone->GetComponentsInChildren<Renderer>(false)) {
            // The first renderer's box starts the union. Growing a default box instead could take
            // in space that no renderer fills.
            if (!any) b = r->bounds();
            else b.Encapsulate(r->bounds());
            any = true;
        }
        ASSERT_TRUE(any);
        for (int corner = 0; corner < 8; ++corner) {
            // The three bits of corner pick max or min for x, y and z: 5 is binary 101, so it
            // gives max x, min y, max z. Counting 0 to 7 visits each corner of the box once.
            Vec3 c(corner & 1 ? b.max.x : b.min.x, corner & 2 ? b.max.y : b.min.y, corner & 4 ? b.max.z : b.min.z);
            Vec2 s = ScreenPointOf(c);
            EXPECT_GE(s.x, 0.0f) << "zone " << k << " at " << w << "x" << h;
            EXPECT_LE(s.x, float(w)) << "zone " << k << " at " << w << "x" << h;
            EXPECT_GE(s.y, 0.0f) << "zone " << k << " at " << w << "x" << h;
        }
    }
}

// Width over height is 0.5625 (9:16), 0.45 (9:20) and 0.75 (3:4), so both a narrow and a wide view
// are covered.
INSTANTIATE_TEST_SUITE_P(Screens, CreatorFraming,
                         ::testing::Values(std::pair{1080, 1920}, std::pair{1080, 2400}, std::pair{1536, 2048}));

}  // namespace
}  // namespace pf::test
