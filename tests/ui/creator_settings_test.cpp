// The creator's settings panel played by taps, the privacy-policy address, and the level overview.
#include <gtest/gtest.h>

#include "creator/creator_play.h"
#include "data/player_progress.h"
#include "data/settings_info.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "ui/settings/settings_ui.h"

namespace pf::test {
namespace {

class CreatorSettings : public CreatorPlay {
protected:
    std::string SettingsFile() { return Files::ReadText(DataFile("Settings.txt")).value_or("<none>"); }
    // Pictures are compared by address, which relies on Assets::Load giving the same Texture for
    // the same path each time. An id that is not in the scene would crash here rather than fail
    // the test.
    const Texture* PictureOf(const std::string& id) {
        return scene().FindBySceneId(id)->GetComponent<Image>()->sprite();
    }
    const Texture* Picture(const std::string& path) { return &Assets::Load<Texture>(path); }
};

TEST_F(CreatorSettings, EachSwitchWritesTheSettingsFile) {
    LoadCreator();
    StepSeconds(1.2f);
    Canvas* canvas = scene().FindBySceneId("settingsScreen")->GetComponent<Canvas>();
    EXPECT_FALSE(canvas->enabled());
    TapUi("settingsButton");
    ASSERT_TRUE(canvas->enabled());
    // The background is judged only after 72 more frames, when its alpha has reached 0.7.
    StepSeconds(1.2f);
    auto* background = scene().FindBySceneId("settingsBackground")->GetComponent<CanvasGroup>();
    EXPECT_FLOAT_EQ(background->alpha(), 0.7f);
    EXPECT_TRUE(background->blocksRaycasts());
    EXPECT_EQ(PictureOf("musicButton"), Picture("pictures/music.png"));

    struct Case { const char* button; const char* file; const char* picture; };
    // The rows build on each other, since the panel stays open between taps: the first turns music
    // off, the second turns it on again, and the third expects music true only because of the
    // second. Reordering them changes the expected texts.
    const Case cases[] = {
        {"musicButton", "{\"IsMusicEnable\":false,\"IsScreenShakeEnable\":true}\n", "pictures/cross.png"},
        {"musicButton", "{\"IsMusicEnable\":true,\"IsScreenShakeEnable\":true}\n", "pictures/music.png"},
        {"shakeButton", "{\"IsMusicEnable\":true,\"IsScreenShakeEnable\":false}\n", "pictures/cross.png"},
    };
    for (const Case& c : cases) {
        // Overwriting the file before each tap means a match can only come from a write made by
        // that tap, not from one left by the row before.
        Files::WriteTextAtomic(DataFile("Settings.txt"), "stale");
        TapUi(c.button);
        EXPECT_EQ(SettingsFile(), c.file) << c.button;
        EXPECT_EQ(PictureOf(c.button), Picture(c.picture)) << c.button;
    }
    // The component in the scene must agree with the last row, not just the file.
    EXPECT_FALSE(scene().FindFirst<SettingsInfo>()->IsScreenShakeEnable());

    // A marker that no save would produce: if it survives the tap, confirming wrote nothing.
    Files::WriteTextAtomic(DataFile("Settings.txt"), "untouched");
    TapUi("confirmButton");
    EXPECT_FALSE(canvas->enabled());
    EXPECT_FLOAT_EQ(background->alpha(), 0.0f);
    EXPECT_FALSE(background->blocksRaycasts());
    EXPECT_EQ(SettingsFile(), "untouched") << "confirming saves nothing more";
    EXPECT_TRUE(scene().FindBySceneId("creatorScreen")->GetComponent<Canvas>()->enabled());
    // Once the panel is closed, the parts can be chosen again.
    StepSeconds(1.2f);
    EXPECT_NEAR(scene().FindBySceneId("settingsButton")->transform().localScale().x, 1.0f, 1e-3f)
        << "the settings button comes back with the screen";
    TapZone(0);
    EXPECT_EQ(Prompt(), "Select Body");
}

TEST_F(CreatorSettings, PrivacyButtonUsesTheConfiguredAddress) {
    LoadCreator();
    EXPECT_EQ(PPShower::PolicyUrl(), Config()["privacyPolicyUrl"].get<std::string>());
    TapUi("settingsButton");
    StepSeconds(1.2f);
    // Capture starts once the panel is open, so the lines searched come from the privacy tap and
    // not from loading the creator.
    Log::StartCapture();
    TapUi("privacyButton");
    std::string log;
    // Joined into one string, so that a single search covers each line and a failure prints them
    // all.
    for (auto& line : Log::Captured()) log += line + "\n";
    EXPECT_NE(log.find(Config()["privacyPolicyUrl"].get<std::string>()), std::string::npos) << log;
}

// The level overview: stages of five levels, each element done, current or to come.
class LevelsOverview : public HeadlessGame {
protected:
    // The overview as a scene file would hold it, with the progress at a level number.
    LevelsPanelUI* Build(int levelNumber) {
        // Builds five level elements, then a root holding the progress and the panel, which refers
        // to them by "#id/Component" strings such as "#level3/LevelImageUI". The references are
        // listed in the order of the element numbers.
        nlohmann::json elements = nlohmann::json::array(), refs = nlohmann::json::array();
        for (int n = 1; n <= 5; ++n) {
            std::string id = "level" + std::to_string(n);
            elements.push_back({{"id", id},
                                {"components",
                                 {{{"type", "RectTransform"}},
                                  {{"type", "Image"}},
                                  {{"type", "LevelImageUI"}, {"_number", n}, {"_completeSprite", "pictures/check.png"},
                                   {"_currentSprite", "pictures/star.png"}, {"_uncompleteSprite", "pictures/lock.png"}}}}});
            refs.push_back("#" + id + "/LevelImageUI");
        }
        nlohmann::json tree = {
            {"id", "levels"},
            {"components",
             {{{"type", "PlayerProgress"}},
              {{"type", "LevelsPanelUI"}, {"_playerProgress", "#levels/PlayerProgress"}, {"_levelImages", refs},
               {"_stageText", "#stage/Text"}}}},
            {"children", elements}};
        // The stage text goes in after the five elements, which makes it child 5, the index
        // Stage() reads.
        tree["children"].push_back({{"id", "stage"}, {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}});
        root = BuildFromJson(tree, "levels overview", nullptr, true);
        auto* progress = root->GetComponent<PlayerProgress>();
        // Load comes before the level number is set, so that nothing it reads can replace the
        // number under test.
        progress->Load();
        progress->SetLevelNumber(levelNumber);
        return root->GetComponent<LevelsPanelUI>();
    }
    const Texture* PictureOf(int n) {
        // Elements count from 1 and children from 0, so element 5 is child 4.
        return root->transform().GetChild(n - 1)->gameObject().GetComponent<Image>()->sprite();
    }
    std::string Stage() { return root->transform().GetChild(5)->gameObject().GetComponent<Text>()->text(); }
    // Set by Build, which must run before PictureOf or Stage, as both dereference it.
    GameObject* root = nullptr;
};

TEST_F(LevelsOverview, StageTextAndMarksAtLevelNumbers) {
    struct Case { int level; const char* stage; int current; };
    // Stage is (level - 1) / 5 + 1 and the current element (level - 1) % 5 + 1. Level 10 gives 9 /
    // 5 + 1 = 2 and 9 % 5 + 1 = 5; level 11 gives 3 and 1. The pairs 5, 6 and 10, 11 sit on either
    // side of a stage's end.
    const Case cases[] = {{5, "Stage - 1", 5}, {6, "Stage - 2", 1}, {7, "Stage - 2", 2}, {10, "Stage - 2", 5}, {11, "Stage - 3", 1}};
    for (const Case& c : cases) {
        Reboot(DefaultOptions());
        Build(c.level)->SetUI();
        // Looked up after the reboot in each round, so the pointers belong to the same engine run
        // as the sprites they are compared with.
        const Texture* done = &Assets::Load<Texture>("pictures/check.png");
        const Texture* current = &Assets::Load<Texture>("pictures/star.png");
        const Texture* toCome = &Assets::Load<Texture>("pictures/lock.png");
        EXPECT_EQ(Stage(), c.stage) << c.level;
        for (int n = 1; n <= 5; ++n) {
            // At level 7 the current element is 2: element 1 is done, and 3 to 5 are to come.
            const Texture* want = n < c.current ? done : n == c.current ? current : toCome;
            EXPECT_EQ(PictureOf(n), want) << "level " << c.level << ", element " << n;
        }
    }
}

}  // namespace
}  // namespace pf::test
