// Pictures of the creator scene at each step of play, drawn by the real renderer in a window
// (SDL_VIDEODRIVER=offscreen needs no display). Runs when PARTFORGE_SHOTS names a folder to write
// them to; a person looks at them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "creator/creator_play.h"
#include "data/player_progress.h"
#include "data/save_failure_notice.h"
#include "engine/render.h"

namespace pf::test {
namespace {

class CreatorPictures : public CreatorPlay {
protected:
    void SetUp() override {
        const char* dir = std::getenv("PARTFORGE_SHOTS");
        if (!dir || !*dir) GTEST_SKIP() << "set PARTFORGE_SHOTS to a folder to draw the creator's pictures";
        dir_ = dir;
        EngineOptions o = DefaultOptions();
        o.headless = false;
        Reboot(o);
    }
    void Shot(const std::string& name) {
        RenderModule::Get().RequestCapture();
        Step();
        std::string err = RenderModule::Get().WriteScreenshot(dir_ + "/" + name + ".png");
        EXPECT_EQ(err, "") << name;
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(RenderModule::Get().ReadPixels(px, w, h));
        // Not a blank frame: the top and the middle of the picture differ.
        size_t top = (size_t(h / 20) * w + w / 2) * 4, mid = (size_t(h / 2) * w + w / 2) * 4;
        EXPECT_NE(std::vector<uint8_t>(px.begin() + top, px.begin() + top + 3),
                  std::vector<uint8_t>(px.begin() + mid, px.begin() + mid + 3))
            << name;
    }
    std::string dir_;
};

TEST_F(CreatorPictures, EachStepOfTheCreator) {
    WriteProgress(400, 12);
    LoadCreator();
    WaitForOffer();
    Shot("1_legs_offered");
    TapUi("settingsButton");
    StepSeconds(1.2f);
    Shot("2_settings");
    TapUi("confirmButton");
    StepSeconds(1.2f);
    TapZone(0);
    WaitForOffer();
    Shot("3_bodies_offered");
    PartOfBody* body = OnZone(1);
    ASSERT_NE(body, nullptr);
    Vec2 a = ScreenPointOf(*body);
    TouchBegin(a);
    StepSeconds(0.15f);
    Vec2 target = ScreenPointOf(Vec3(0, 7.5f, 8));
    for (int i = 1; i <= 10; ++i) TouchMove(a + (target - a) * (i / 10.0f));
    Shot("4_body_dragged_over_model");
    TouchEnd(target);
    WaitForOffer();
    StepSeconds(0.5f);
    Shot("5_heads_offered");
    TapZone(2);
    StepSeconds(1.2f);
    Shot("6_upgrade_screen");
    TapUi("armsButton");
    StepSeconds(0.5f);
    TapUi("legsButton");
    StepSeconds(0.5f);
    Shot("7_after_purchases");
}

// The notice shown when progress cannot be saved, over the creator's panels.
TEST_F(CreatorPictures, SaveFailureNoticeOverTheCreator) {
    WriteProgress(400, 12);
    LoadCreator();
    WaitForOffer();
    std::filesystem::remove(DataFile("PlayerProgress.txt"));
    std::filesystem::create_directories(DataFile("PlayerProgress.txt/taken"));  // saves now fail
    scene().FindFirst<PlayerProgress>()->SetPlayerMoney(401);
    StepSeconds(0.2f);
    ASSERT_NE(SaveFailureNotice::Shown(), nullptr);
    Shot("8_save_failure_notice");
}

}  // namespace
}  // namespace pf::test
