// The hero-unlock scene: the unlocked hero is saved as available at once, its model is built
// part by part with each part growing in and then spinning, and claiming clears the choices and
// returns to the creator.
#include <gtest/gtest.h>

#include "creator/character_model.h"
#include "creator/part_of_body.h"
#include "data/character_data.h"
#include "data/current_game_params.h"
#include "engine/assets.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/scene_manager.h"
#include "ui/newcharacter/new_character.h"
#include "game_test_support.h"

namespace pf {
namespace {

const CharacterData* HeroNamed(const std::string& name) {
    for (const CharacterData* c : Assets::LoadAll<CharacterData>("Specifications/Characters"))
        if (c->CharacterName() == name) return c;
    return nullptr;
}

Transform* BoneOf(SkinnedMeshRenderer* s) { return s->rootBone() ? s->rootBone() : &s->transform(); }

class NewCharacterTest : public test::ScreensGame {
protected:
    // Enters the scene the way the finish screen does: the creator's parameters live on, with the
    // unlocked hero set.
    void EnterWith(const std::string& heroName, int level) {
        WriteProgress(300, level, 2, 1);
        LoadScene("Game");
        Step(1);
        CurrentGameParams* params = CurrentGameParams::Instance();
        ASSERT_NE(params, nullptr);
        hero = HeroNamed(heroName);
        ASSERT_NE(hero, nullptr);
        params->CharacterData = AssetRef<CharacterData>(hero);
        SceneManager::Load("NewCharacter");
        Step(1);
        ASSERT_EQ(SceneManager::ActiveSceneName(), "NewCharacter");
        model = scene().FindFirst<CharacterModel>();
        ASSERT_NE(model, nullptr);
    }
    const CharacterData* hero = nullptr;
    CharacterModel* model = nullptr;
};

TEST_F(NewCharacterTest, UnlockIsSavedBeforeClaiming) {
    EnterWith("Batman", 10);
    EXPECT_TRUE(HeroAvailable("Batman"));
    EXPECT_EQ(Progress()["LevelNumber"], 10);
    EXPECT_EQ(Progress()["PlayerMoney"], 300);
    EXPECT_TRUE(PanelShown("screens.claimScreen"));
    StepSeconds(0.5f);
    EXPECT_EQ(Obj("screens.heroName")->GetComponent<Text>()->text(), "Batman");
}

TEST_F(NewCharacterTest, HeroIsBuiltLegsBodyHeadEachGrowingInThenSpinning) {
    EnterWith("Spider", 6);
    ASSERT_EQ(hero->PartsOfBody().size(), 3u);
    EXPECT_EQ(model->Counter(), 3);
    const auto& mains = model->MainMeshes();
    ASSERT_EQ(mains.size(), 3u);
    for (const auto& m : mains) {
        EXPECT_TRUE(m->enabled());
        EXPECT_NE(m->sharedMesh(), nullptr);
    }
    ASSERT_NE(model->LegsCopy(), nullptr);
    ASSERT_NE(model->BodyCopy(), nullptr);
    EXPECT_EQ(model->LegsCopy()->Data(), hero->PartsOfBody()[0].get());
    EXPECT_EQ(model->BodyCopy()->Data(), hero->PartsOfBody()[1].get());
    EXPECT_EQ(mains[0]->sharedMesh(), model->LegsCopy()->Mesh());
    EXPECT_EQ(mains[1]->sharedMesh(), model->BodyCopy()->Mesh());
    // Growing in: small at first, full size a moment later, then turning.
    for (const auto& m : mains) EXPECT_LT(BoneOf(m.get())->localScale().x, 0.5f);
    StepSeconds(1.5f);
    std::vector<float> yaw;
    for (const auto& m : mains) {
        // The grow-in is linear by elapsed time and stops at its last step, short of 1.
        EXPECT_GT(BoneOf(m.get())->localScale().x, 0.9f);
        EXPECT_LE(BoneOf(m.get())->localScale().x, 1.0f);
        yaw.push_back(BoneOf(m.get())->eulerAngles().y);
    }
    StepSeconds(0.5f);
    for (size_t i = 0; i < mains.size(); ++i) EXPECT_GT(std::abs(BoneOf(mains[i].get())->eulerAngles().y - yaw[i]), 1.0f) << i;
}

TEST_F(NewCharacterTest, ClaimClearsTheChoicesAndReturnsToTheCreator) {
    EnterWith("Spider", 6);
    StepSeconds(1.0f);
    TapOn("screens.claimButton");
    ASSERT_TRUE(StepUntil([] { return SceneManager::ActiveSceneName() == "CharacterCreator"; }, 2.0f));
    CurrentGameParams* params = CurrentGameParams::Instance();
    EXPECT_TRUE(params->PartsOfBodyData().empty());
    EXPECT_EQ(params->ResistanceData, params->NoChoice());
    EXPECT_EQ(params->BonusData, params->NoChoice());
    EXPECT_EQ(params->NumberArms(), 1);
    EXPECT_EQ(params->NumberLegs(), 1);
    // The unlocked hero is kept; the claim saved nothing more.
    ASSERT_NE(params->CharacterData.get(), nullptr);
    EXPECT_EQ(params->CharacterData->CharacterName(), "Spider");
    EXPECT_TRUE(HeroAvailable("Spider"));
}

TEST_F(NewCharacterTest, DirectStartShowsTheScenesOwnHero) {
    WriteProgress(100, 3);
    LoadScene("NewCharacter");
    Step(1);
    EXPECT_TRUE(HeroAvailable("Spider"));
    EXPECT_EQ(scene().FindFirst<CharacterModel>()->Counter(), 3);
}

}  // namespace
}  // namespace pf
