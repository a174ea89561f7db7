// The level switcher with its own counter in the preferences store.
#include <gtest/gtest.h>

#include "engine/analytics.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "services/ga_instance.h"
#include "services/level_loader.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Runs the level switcher in a small hand-made scene and compares three views of the same state:
// which level root is active, the two stored counters, and the last progression event. BuildScene
// creates the keeper, the roots and the loader, then steps the frame in which the loader starts
// and reports. Counters must therefore be stored before BuildScene is called. The store keeps its
// values over a reboot, which lets one test play a second run of the game.
class LevelLoaderTest : public test::HeadlessGame {
protected:
    void TearDown() override {
        Log::StopCapture();
        HeadlessGame::TearDown();
    }
    // A fresh run of a scene with the analytics keeper, three inactive level roots and the loader.
    LevelLoader* BuildScene(int levelCount = 3) {
        CreateGameObject("analytics")->AddComponent<GAInstance>();
        Analytics::StartCapture();
        // Drops the pointers of an earlier scene, whose objects did not survive the reboot; Shown
        // would otherwise read them.
        levels.clear();
        std::vector<Ref<Level>> refs;
        for (int i = 0; i < levelCount; ++i) {
            GameObject* root = CreateGameObject("Level" + std::to_string(i));
            root->SetActive(false);
            levels.push_back(root);
            refs.emplace_back(root->AddComponent<Level>());
        }
        auto* loader = CreateGameObject("loader")->AddComponent<LevelLoader>();
        // The list has to be set before the step below, because the loader shows its level in that
        // frame.
        loader->SetLevels(refs);
        Step();  // Start
        return loader;
    }
    // Returns the index of each active root instead of a single number, so two levels shown at
    // once, or none, fail the comparison.
    std::vector<int> Shown() const {
        std::vector<int> out;
        for (size_t i = 0; i < levels.size(); ++i)
            if (levels[i]->activeSelf()) out.push_back(int(i));
        return out;
    }
    nlohmann::json Reported() const {
        // Searches from the newest event back, since other kinds may follow the progression event.
        // The result is a null json if there is none.
        for (auto it = Analytics::Captured().rbegin(); it != Analytics::Captured().rend(); ++it)
            if (it->kind == "progression") return it->line;
        return nullptr;
    }
    std::vector<GameObject*> levels;
};

TEST_F(LevelLoaderTest, FirstStartStoresTheCounterAndShowsLevelZero) {
    EXPECT_FALSE(Prefs::HasKey("CurrentLevel"));
    LevelLoader* loader = BuildScene();
    // The fallback of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(Prefs::GetInt("CurrentLevel", -1), 0);
    EXPECT_EQ(Prefs::GetInt("TotalLevel", -1), 1);
    EXPECT_EQ(loader->CurrentLevel(), 0);
    EXPECT_EQ(Shown(), std::vector<int>{0});
    nlohmann::json e = Reported();
    EXPECT_EQ(e["status"], "Start");
    EXPECT_EQ(e["progression"], nlohmann::json({"CurrentLevel 0", "TotalLevel 1"}));
}

TEST_F(LevelLoaderTest, NextLevelWrapsAndTheTotalKeepsGrowing) {
    LevelLoader* loader = BuildScene();
    struct Expect {
        // The index wraps after the third level while the total goes on: from 0 and 1, three calls
        // give 1 and 2, 2 and 3, then 0 and 4.
        int index, total;
    } steps[] = {{1, 2}, {2, 3}, {0, 4}};
    for (auto& s : steps) {
        loader->LoadNextLevel();
        EXPECT_EQ(loader->CurrentLevel(), s.index);
        EXPECT_EQ(Prefs::GetInt("CurrentLevel"), s.index);
        EXPECT_EQ(Prefs::GetInt("TotalLevel"), s.total);
    }
    // The reload of the first scene starts the stored level again; here a fresh run of the scene.
    Reboot(DefaultOptions());
    loader = BuildScene();
    EXPECT_EQ(loader->CurrentLevel(), 0);
    // Starting the stored level again is not a new level, so the total stays at 4.
    EXPECT_EQ(Prefs::GetInt("TotalLevel"), 4);
    EXPECT_EQ(Reported()["progression"], nlohmann::json({"CurrentLevel 0", "TotalLevel 4"}));
}

TEST_F(LevelLoaderTest, StoredLevelIsShownAndReported) {
    Prefs::SetInt("CurrentLevel", 2);
    Prefs::SetInt("TotalLevel", 7);
    LevelLoader* loader = BuildScene();
    EXPECT_EQ(loader->CurrentLevel(), 2);
    EXPECT_EQ(Shown(), std::vector<int>{2});
    EXPECT_EQ(Reported()["progression"], nlohmann::json({"CurrentLevel 2", "TotalLevel 7"}));
}

TEST_F(LevelLoaderTest, LevelStartReachesTheAnalyticsFile) {
    BuildScene();
    auto text = Files::ReadText(DataFile("analytics.jsonl"));
    // Stops here if the file could not be read, as the lines below dereference the result.
    ASSERT_TRUE(text);
    EXPECT_NE(text->find(R"("progression":["CurrentLevel 0","TotalLevel 1"])"), std::string::npos) << *text;
    EXPECT_NE(text->find(R"("status":"Start")"), std::string::npos);
}

TEST_F(LevelLoaderTest, StoredLevelOutsideTheListIsReportedAndTheFirstShown) {
    Prefs::SetInt("CurrentLevel", 5);
    Prefs::SetInt("TotalLevel", 6);
    // Capture has to begin before BuildScene, because the loader reports the bad value when it
    // starts.
    Log::StartCapture();
    LevelLoader* loader = BuildScene();
    // With three levels the valid indexes are 0 to 2, so a stored 5 falls back to 0.
    EXPECT_EQ(loader->CurrentLevel(), 0);
    EXPECT_EQ(Shown(), std::vector<int>{0});
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_NE(Log::Captured()[0].find("stored level 5"), std::string::npos);
}

TEST_F(LevelLoaderTest, ButtonsRequestTheFirstSceneOfTheGame) {
    LevelLoader* loader = BuildScene();
    bool found = false;
    // Takes the names the loader lists and ignores the functions passed with them, so nothing is
    // restarted here.
    struct Probe : Methods {
        // A local struct cannot use the variables of the function around it, so the flag is
        // reached through a pointer, which must be set before DescribeMethods runs.
        bool* found;
        void Method(const char* name, std::function<void()>) override {
            // Made into a string because comparing two char pointers would compare addresses, not
            // text.
            if (std::string(name) == "RestartLevel") *found = true;
        }
    } probe;
    probe.found = &found;
    loader->DescribeMethods(probe);
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace pf
