// The current game parameters: one instance that outlives scene loads, and Clear().
#include <gtest/gtest.h>

#include "data/current_game_params.h"
#include "engine/assets.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Drives CurrentGameParams through scene loads in a headless game whose assets come from the test
// fixtures. The helpers return addresses of loaded assets and the checks compare those addresses,
// so they rely on Assets::Load giving the same object for the same path. One test fills the first
// instance and then loads scenes around it; the other fills it and calls Clear().
class ParamsTest : public test::HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        EngineOptions o = DefaultOptions();
        o.assetsDir = std::string(PARTFORGE_TEST_FIXTURES) + "/data";
        // The new asset folder takes effect through the reboot, so it must come before a helper
        // below loads anything.
        Reboot(o);
    }
    const PartOfBodyData* Part(const char* kind) {
        return &Assets::Load<PartOfBodyData>(std::string("Specifications/PartsOfBody/") + kind + ".json");
    }
    const ResistanceData* NoChoice() { return &Assets::Load<ResistanceData>("data/NoChoice.json"); }
    const ResistanceData* Speed() { return &Assets::Load<ResistanceData>("Specifications/Resistance/Speed.json"); }
    const CharacterData* Spider() { return &Assets::Load<CharacterData>("Specifications/Characters/Spider.json"); }
    size_t Count() { return scene().FindAll<CurrentGameParams>(true).size(); }
};

TEST_F(ParamsTest, FirstInstanceKeepsItsChoicesAcrossSceneLoads) {
    EXPECT_EQ(CurrentGameParams::Instance(), nullptr);
    LoadScene("Params");
    Step();
    CurrentGameParams* first = CurrentGameParams::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->ResistanceData.get(), NoChoice());
    first->AddPartOfBody(Part("Legs"));
    first->AddPartOfBody(Part("Body"));
    first->AddPartOfBody(Part("Head"));
    first->BonusData = Speed();
    first->CharacterData = Spider();

    // The order reloads the scene that gave the first instance, moves to another and comes back,
    // so the choices must survive both a repeat and a change of scene.
    const char* loads[] = {"Params", "Elsewhere", "Params"};
    for (const char* name : loads) {
        SCOPED_TRACE(name);
        SceneManager::Load(name);
        Step(2);
        EXPECT_EQ(SceneManager::ActiveSceneName(), name);
        EXPECT_EQ(CurrentGameParams::Instance(), first);
        EXPECT_EQ(Count(), 1u) << "a later copy removes its own scene object";
        const auto& parts = first->PartsOfBodyData();
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[0].get(), Part("Legs"));
        EXPECT_EQ(parts[1].get(), Part("Body"));
        EXPECT_EQ(parts[2].get(), Part("Head"));
        EXPECT_EQ(first->BonusData.get(), Speed());
        EXPECT_EQ(first->CharacterData.get(), Spider());
    }
    EXPECT_EQ(scene().FindByName("SceneThing") != nullptr, true) << "the rest of the new scene is there";
}

TEST_F(ParamsTest, ClearResetsTheChoicesButKeepsTheUnlockedHero) {
    LoadScene("Params");
    Step();
    CurrentGameParams* p = CurrentGameParams::Instance();
    ASSERT_NE(p, nullptr);
    p->AddPartOfBody(Part("Legs"));
    // NoChoice is already the resistance after a load, so a different value is set first;
    // otherwise the check after Clear() would prove nothing.
    p->ResistanceData = Speed();
    p->BonusData = Speed();
    p->CharacterData = Spider();
    // 3 and 4 differ from each other and from the reset value 1, so mixed-up or skipped counters
    // would show.
    p->SetNumberArms(3);
    p->SetNumberLegs(4);
    EXPECT_EQ(p->NumberArms(), 3);
    EXPECT_EQ(p->NumberLegs(), 4);

    p->Clear();

    EXPECT_TRUE(p->PartsOfBodyData().empty());
    EXPECT_EQ(p->ResistanceData.get(), NoChoice());
    EXPECT_EQ(p->BonusData.get(), NoChoice());
    EXPECT_EQ(p->NumberArms(), 1);
    EXPECT_EQ(p->NumberLegs(), 1);
    EXPECT_EQ(p->CharacterData.get(), Spider());
}

}  // namespace
}  // namespace pf
