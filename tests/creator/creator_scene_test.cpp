// The creator scene played with scripted touches: choosing legs, a body and a head by taps and
// drags, the upgrade screen and its purchases, the resistance icons and what reaches the arena.
#include <gtest/gtest.h>

#include <climits>

#include <set>

#include "creator/creator_camera.h"
#include "creator/empty_limb_slots.h"
#include "creator/creator_play.h"
#include "data/current_game_params.h"
#include "data/player_progress.h"
#include "engine/files.h"
#include "engine/render.h"
#include "ui/creator/character_upgrade_ui.h"
#include "creator/resistance_panel_ui.h"

namespace pf::test {
namespace {

// Scripted touches play the creator scene, and the tests check the outcome on the model, in the
// interface texts, in the saved progress and in CurrentGameParams. A run loads the scene, waits
// for an offer and chooses, going through legs, body and head in that order, after which the
// upgrade screen stands in place of the choice screen. A test that needs a certain save writes it
// before LoadCreator. The wait comes before each choice, because parts can be looked up on their
// zones only once they are offered. The later fixtures build on the same steps, one for purchases
// and one for the resistance icons.
class CreatorScene : public CreatorPlay {};

// Null when the slot's renderer is disabled, even if it still holds a mesh, so null means the slot
// shows nothing. Slot 0 is the legs, 1 the body and 2 the head.
const Mesh* MainMesh(CharacterModel& m, int slot) {
    SkinnedMeshRenderer* s = m.MainMeshes()[slot].get();
    return s->enabled() ? s->sharedMesh() : nullptr;
}

TEST_F(CreatorScene, StartsWithThreeLegsOnTheThreeZones) {
    LoadCreator();
    WaitForOffer();
    EXPECT_EQ(Prompt(), "Select Legs");
    auto offered = Offered();
    ASSERT_EQ(offered.size(), 3u);
    // Parents go into a set, so two parts standing on the same zone would leave fewer than three
    // entries.
    std::set<const Transform*> zones;
    for (PartOfBody* p : offered) {
        EXPECT_NE(dynamic_cast<Legs*>(p), nullptr) << p->gameObject().Name();
        zones.insert(p->transform().parent());
        EXPECT_GT(p->transform().localScale().x, 0.5f) << "the part should have grown in";
    }
    EXPECT_EQ(zones.size(), 3u);
    // Later tests pick their parts through OnZone, so the lookup by index is checked for 0, 1 and
    // 2 as well.
    for (int k = 0; k < 3; ++k) EXPECT_NE(OnZone(k), nullptr) << k;
    // Nothing on the model yet.
    for (int slot = 0; slot < 3; ++slot) EXPECT_EQ(MainMesh(model(), slot), nullptr);
}

TEST_F(CreatorScene, OnlyPartsOfUnlockedHeroesAreOffered) {
    // Level number 1: the three starting heroes; 6: the spider too. Two heroes stay locked at 1,
    // so an offer drawn from every hero would show a locked part in most steps.
    for (int levelNumber : {1, 6}) {
        // The seed is set by a reboot before the progress is written and the scene loaded. Two
        // level numbers, three seeds and three steps give 18 offers, or 54 parts checked.
        for (uint64_t seed : {1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "level number " << levelNumber << ", seed " << seed);
            EngineOptions o = DefaultOptions();
            o.seed = seed;
            Reboot(o);
            WriteProgress(100, levelNumber);
            LoadCreator();
            auto* progress = scene().FindFirst<PlayerProgress>();
            std::set<const PartOfBodyData*> unlocked;
            for (const CharacterData* hero : Assets::LoadAll<CharacterData>("Specifications/Characters"))
                if (progress->GetCharacterAvailabilty(hero->CharacterName()))
                    for (auto& part : hero->PartsOfBody()) unlocked.insert(part.get());
            // Three parts a hero: 3 heroes make 9, and with a fourth 12. Without this check a set
            // that wrongly held every part would let the test below pass whatever was offered.
            ASSERT_EQ(unlocked.size(), levelNumber == 1 ? 9u : 12u);
            for (int step = 0; step < 3; ++step) {
                WaitForOffer();
                auto offered = Offered();
                ASSERT_EQ(offered.size(), 3u);
                for (PartOfBody* p : offered) EXPECT_TRUE(unlocked.count(p->Data())) << p->Data()->path();
                // The tap moves the creator on to the next kind of part, so the three rounds cover
                // legs, bodies and heads, each time from a different zone.
                TapZone(step);
            }
        }
    }
}

TEST_F(CreatorScene, TappingLegsPutsThemOnTheModelAndOffersBodies) {
    LoadCreator();
    WaitForOffer();
    Ref<PartOfBody> legs = OnZone(1);
    ASSERT_NE(legs, nullptr);
    // Mesh and data are read before the tap, so the checks after it need nothing from the offered
    // part itself.
    const Mesh* legsMesh = legs->Mesh();
    const PartOfBodyData* data = legs->Data();
    Tap(ScreenPointOf(*legs));
    // Checked straight after the tap: the model and the prompt must already have changed, while
    // the new offer still has to be waited for.
    EXPECT_EQ(MainMesh(model(), 0), legsMesh);
    EXPECT_EQ(Prompt(), "Select Body");
    WaitForOffer();
    auto offered = Offered();
    ASSERT_EQ(offered.size(), 3u);
    for (PartOfBody* p : offered) EXPECT_NE(dynamic_cast<Body*>(p), nullptr);
    ASSERT_EQ(CurrentGameParams::Instance()->PartsOfBodyData().size(), 1u);
    // Compared by address: the recorded entry must be the very asset the tapped part was made
    // from, not an equal one.
    EXPECT_EQ(CurrentGameParams::Instance()->PartsOfBodyData()[0].get(), data);
    // One leg slot of the model is filled and grows to full size.
    StepSeconds(0.5f);
    SkinnedMeshRenderer* leg1 = model().LegsMeshes()[0].get();
    EXPECT_TRUE(leg1->enabled());
    EXPECT_NE(leg1->sharedMesh(), nullptr);
    EXPECT_NEAR(leg1->transform().localScale().x, 1.0f, 1e-3f);
    EXPECT_EQ(model().LegsMeshes()[1]->transform().localScale().x, 0.0f) << "only one leg is owned";
}

TEST_F(CreatorScene, BodyDraggedOntoTheModelIsChosen) {
    LoadCreator();
    WaitForOffer();
    // Legs have to be chosen first, since bodies are offered only after them.
    TapZone(0);
    WaitForOffer();
    Ref<PartOfBody> body = OnZone(2);
    ASSERT_NE(body, nullptr);
    const Mesh* bodyMesh = body->Mesh();
    // A world point on the hero, projected through the camera, so the target follows the hero if
    // the camera setup changes.
    Vec2 target = ScreenPointOf(Vec3(0, 7.5f, 8));
    TouchBegin(ScreenPointOf(*body));
    // Longer than the first 0.1 s of a touch, during which a held part does not move. Its screen
    // position is read again afterwards, as the start of the path.
    StepSeconds(0.15f);
    Vec2 a = ScreenPointOf(*body);
    // The finger covers the path in twelfths: at i = 3 it is a quarter of the way, and at i = 12
    // it is on the target, where it is lifted below.
    for (int i = 1; i <= 12; ++i) TouchMove(a + (target - a) * (i / 12.0f));
    StepSeconds(0.1f);
    EXPECT_TRUE(body->IsDraggingNow());
    EXPECT_TRUE(body->IsInSelectZone()) << "the body should be over the hero model";
    TouchEnd(target);
    Step();
    EXPECT_EQ(MainMesh(model(), 1), bodyMesh);
    EXPECT_EQ(Prompt(), "Select Head");
}

TEST_F(CreatorScene, BodyDraggedElsewhereGoesBackToItsPlatform) {
    LoadCreator();
    WaitForOffer();
    TapZone(0);
    WaitForOffer();
    Ref<PartOfBody> body = OnZone(1);
    ASSERT_NE(body, nullptr);
    // Kept for comparison while the part is held; the height comes from the part's own data, so it
    // is not assumed to be zero.
    Vec3 start = body->transform().localPosition();
    EXPECT_NEAR(start.y, body->Data()->OffestY(), 1e-5f);
    Vec2 a = ScreenPointOf(*body);
    // In pixels: 330 to the left of the part and 60 above it, which the select zone check below
    // confirms is clear of the hero.
    Vec2 aside(a.x - 330, a.y + 60);
    TouchBegin(a);
    StepSeconds(0.05f);
    // This move comes about 0.05 s into the touch, so the part must still ignore it. The next 0.1
    // s of stepping takes the hold past the limit.
    TouchMove(aside);
    EXPECT_EQ(body->transform().localPosition(), start) << "no move within the first 0.1 s";
    StepSeconds(0.1f);
    // The finger goes on by 10 pixels at a time, with offsets 0, -10, -20 and -30, so the part
    // gets fresh moves to follow after the delay.
    for (int i = 0; i < 4; ++i) TouchMove(aside + Vec2(-10.0f * i, 0));
    EXPECT_GT(glm::length(body->transform().localPosition() - start), 0.3f) << "the part should follow the finger";
    EXPECT_FALSE(body->IsInSelectZone());
    TouchEnd(aside);
    Step();
    ASSERT_NE(OnZone(1), nullptr);
    // The same object must still stand on the zone; a fresh copy of the same part would fail here.
    EXPECT_EQ(OnZone(1), body) << "released elsewhere, the part stays on offer";
    // Exact equality one step after the release: the part is put back at once, not eased back over
    // several frames.
    EXPECT_EQ(body->transform().localPosition(), Vec3(0, body->Data()->OffestY(), 0));
    EXPECT_EQ(MainMesh(model(), 1), nullptr);
    EXPECT_EQ(Prompt(), "Select Body");
}

TEST_F(CreatorScene, OnlyADragReleasedOverTheHeroOnScreenChooses) {
    // Where the finger carries a body, in screen fractions; the hero stands in the middle.
    struct Case {
        const char* name;
        // A negative y stands for the height of the hero's chest, which is known only once the
        // scene is loaded. So {0.5, -1} is the middle of the screen at chest height, and {0.08,
        // 0.92} is 8% across and 92% up.
        Vec2 where;
        bool chosen;
    } cases[] = {
        {"over the hero's chest", {0.5f, -1.0f}, true},
        {"a far corner of the sky", {0.08f, 0.92f}, false},
        {"the sky right above the hero's head", {0.5f, 0.9f}, false},
        {"beside the hero", {0.12f, -1.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh engine, so a body chosen in one case cannot already be on
        // the model in the next.
        Reboot(DefaultOptions());
        LoadCreator();
        WaitForOffer();
        TapZone(0);
        WaitForOffer();
        Ref<PartOfBody> body(OnZone(2));
        ASSERT_NE(body, nullptr);
        // Worked out after the load, because the projection needs this scene's camera.
        const Vec2 chest = ScreenPointOf(Vec3(0, 7.5f, 8));
        const Vec2 target(c.where.x * Screen::width(), c.where.y < 0 ? chest.y : c.where.y * Screen::height());
        Drag(ScreenPointOf(*body), target);
        // One comparison serves both outcomes: the slot must be filled exactly when the case
        // expects a choice.
        EXPECT_EQ(MainMesh(model(), 1) != nullptr, c.chosen);
        EXPECT_EQ(Prompt(), c.chosen ? "Select Head" : "Select Body");
        if (!c.chosen) {
            // The reference is checked before it is used, because a part that was wrongly taken
            // off the zone would otherwise be followed through null.
            ASSERT_NE(body, nullptr) << "a part not chosen stays on offer";
            EXPECT_EQ(body->transform().localPosition(), body->StartPosition());
        }
    }
}

TEST_F(CreatorScene, DragOverThePlatformsSnapsThePartBack) {
    LoadCreator();
    WaitForOffer();
    Ref<PartOfBody> legs = OnZone(1);
    ASSERT_NE(legs, nullptr);
    Vec3 start = legs->transform().localPosition();
    Vec2 a = ScreenPointOf(*legs);
    TouchBegin(a);
    StepSeconds(0.15f);
    // Down towards the platforms, a little at a time, the finger resting between moves.
    bool moved = false, snapped = false;
    for (int i = 1; i <= 30 && !snapped; ++i) {
        // From the part's own height down to pixel 10 in thirtieths: halfway at i = 15, at the
        // bottom at i = 30. The loop ends sooner if the part snaps back.
        TouchMove(Vec2(a.x, a.y - (a.y - 10.0f) * (i / 30.0f)));
        // Remembered across rounds and taken before the two steps. A part back at its start looks
        // the same as one that was not moved, so a snap counts only after a move has been seen.
        moved = moved || legs->transform().localPosition() != start;
        Step();
        Step();
        snapped = moved && legs->transform().localPosition() == start;
    }
    EXPECT_TRUE(moved) << "the legs should have followed the finger down";
    EXPECT_TRUE(snapped) << "touching the platforms puts the part back at once";
    // The finger is still down after the snap; lifting it at the bottom checks that the rest of
    // the touch neither chooses the part nor moves it again.
    TouchEnd(Vec2(a.x, 10));
    Step();
    EXPECT_EQ(MainMesh(model(), 0), nullptr) << "a drag released away from the model chooses nothing";
    EXPECT_EQ(legs->transform().localPosition(), start);
}

TEST_F(CreatorScene, AfterTheHeadTheUpgradeScreenComesTheCameraZoomsAndThePlatformsGo) {
    LoadCreator();
    Camera* cam = Camera::main();
    EXPECT_EQ(cam->transform().position(), Vec3(0, 12.8f, -15.5f));
    EXPECT_NEAR(cam->transform().eulerAngles().x, 15.0f, 1e-3f);
    // The scene's view (66 degrees) already shows the three platforms across a 9:16 screen.
    const float fov0 = cam->fieldOfView;
    EXPECT_FLOAT_EQ(fov0, 66.0f);
    GameObject* panel = scene().FindBySceneId("platforms");
    EXPECT_EQ(panel->transform().localPosition(), Vec3(0, 0, 10));
    // The canvas is looked up once and kept, so the check before the choices and the one after
    // them concern the same object.
    Canvas* upgradeCanvas = scene().FindBySceneId("upgradeScreen")->GetComponent<Canvas>();
    EXPECT_FALSE(upgradeCanvas->enabled());
    for (int step = 0; step < 3; ++step) {
        WaitForOffer();
        TapZone(step);
    }
    EXPECT_TRUE(upgradeCanvas->enabled());
    EXPECT_FALSE(scene().FindBySceneId("creatorScreen")->GetComponent<Canvas>()->enabled());
    EXPECT_TRUE(Offered().empty());
    StepSeconds(1.0f);
    // From 66 degrees the zoom aims at 39.6, and one step is 26.4 / 25 = 1.056. With the check
    // below, the view must end above 39.6 and no higher than about 40.657.
    EXPECT_NEAR(cam->fieldOfView, fov0 * 0.6f, fov0 * 0.4f / 25 + 1e-3f) << "at most one zoom step short";
    EXPECT_GT(cam->fieldOfView, fov0 * 0.6f) << "the zoom stops just short of its end";
    // Outside creative mode the camera keeps its place: just the view angle narrows. The creative
    // test below expects a rise as well.
    EXPECT_EQ(cam->transform().position(), Vec3(0, 12.8f, -15.5f));
    // The platforms object still exists at this point and is shrunk to nothing, so the pointer
    // taken before the choices can still be read.
    EXPECT_EQ(panel->transform().localScale(), Vec3(0));
    for (int slot = 0; slot < 3; ++slot) EXPECT_NE(MainMesh(model(), slot), nullptr) << slot;
}

TEST_F(CreatorScene, CreativeModeRaisesTheCameraAndMovesThePlatformsBack) {
    // The plain scene load leaves room to change the setting before the first Step below.
    LoadScene("CharacterCreator");
    // The flag is handed out again before anything of the scene has started.
    auto* setter = scene().FindFirst<CreativeSetter>();
    // The flag comes first, so that SetSettings hands out the new value.
    setter->SetIsCreative(true);
    setter->SetSettings();
    Step();
    Camera* cam = Camera::main();
    // Read after the first step and used as the base of the zoom check, so the test does not
    // depend on the view angle creative mode starts with.
    const float fov0 = cam->fieldOfView;
    EXPECT_EQ(cam->transform().position(), Vec3(0, 14.2f, -15.5f));
    EXPECT_NEAR(cam->transform().eulerAngles().x, 25.0f, 1e-3f);
    EXPECT_EQ(scene().FindBySceneId("platforms")->transform().localPosition(), Vec3(0, 0, 16));
    for (int step = 0; step < 3; ++step) {
        WaitForOffer();
        ASSERT_FALSE(Offered().empty());
        // The platforms stand further back: choose by tapping wherever the part is seen.
        Tap(ScreenPointOf(*Offered()[0]));
    }
    // Up 1.25 from 14.2, and checked before the second of stepping: the height must be there by
    // the end of the last tap, while the zoom and the turn are given time.
    EXPECT_NEAR(cam->transform().position().y, 15.45f, 1e-4f);
    StepSeconds(1.0f);
    EXPECT_NEAR(cam->fieldOfView, fov0 * 0.6f, fov0 * 0.4f / 25 + 1e-3f) << "at most one zoom step short";
    // The pitch started at 25 degrees; half a degree is allowed for a turn that has not quite
    // ended.
    EXPECT_NEAR(cam->transform().eulerAngles().x, 15.0f, 0.5f) << "the camera turns towards the game pitch";
}

// Brings a finished hero to the upgrade screen with a chosen amount of money and limb counts.
// CompleteHero may be called repeatedly in one test, since it writes the save and loads the scene
// anew.
class CreatorUpgrade : public CreatorPlay {
protected:
    // nextWinPays: what the last finish screen said the next win pays (-1: no fight yet).
    void CompleteHero(int money, int nextWinPays = -1, int arms = 1, int legs = 1) {
        WriteProgress(money, 1, arms, legs);
        LoadCreator();
        // Set before the third choice brings up the upgrade screen, whose line about earning money
        // depends on it.
        CurrentGameParams::Instance()->NextWinPays = nextWinPays;
        for (int step = 0; step < 3; ++step) {
            WaitForOffer();
            TapZone(step);
        }
        StepSeconds(1.2f);  // the upgrade screen fades in
    }
    std::string TextOf(const std::string& id) { return scene().FindBySceneId(id)->GetComponent<Text>()->text(); }
    // Looked up at each call, because a reference kept from before another CompleteHero would
    // belong to the scene that was replaced.
    PlayerProgress& progress() { return *scene().FindFirst<PlayerProgress>(); }
};

TEST_F(CreatorUpgrade, BuyingAnArmWithEnoughMoneyGrowsTheArmAndSaves) {
    CompleteHero(100);
    EXPECT_EQ(TextOf("moneyText"), "100");
    EXPECT_EQ(TextOf("armsButtonLevel"), "LVL 1");
    EXPECT_EQ(TextOf("armsButtonPrice"), "100$");
    EXPECT_FLOAT_EQ(scene().FindBySceneId("armsButton")->GetComponent<CanvasGroup>()->alpha(), 1.0f)
        << "money equal to the price is enough";
    EXPECT_FALSE(scene().FindBySceneId("armsButton")->GetComponent<UpgradeButtonUI>()->LooksDisabled());
    // The three empty arm slots and three empty leg slots show where bought limbs will go.
    auto* empty = scene().FindFirst<EmptyLimbSlots>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->ShownCount(), 6);
    auto* spawn = scene().FindBySceneId("spawnParticle")->GetComponent<ParticleSystem>();
    // Stopped beforehand, so that if it plays after the tap the purchase must have started it.
    spawn->Stop();
    SkinnedMeshRenderer* arm2 = model().ArmsMeshes()[1].get();
    EXPECT_EQ(arm2->transform().localScale(), Vec3(0));

    TapUi("armsButton");
    // The second arm costs exactly the 100 held. The next costs 200, which the rest of the test
    // cannot pay.
    EXPECT_EQ(progress().PlayerMoney(), 0);
    EXPECT_EQ(progress().PlayerProgressData().NumberArms, 2);
    EXPECT_TRUE(spawn->isPlaying()) << "an arm purchase plays the spawn effect";
    EXPECT_GT(scene().FindBySceneId("purchaseFlash")->GetComponent<CanvasGroup>()->alpha(), 0.0f) << "a purchase flashes";
    // Searches the raw text of the save, so it depends on the order of the fields and on there
    // being no spaces between them. A missing file reads as an empty string and fails the search
    // instead of stopping the test.
    EXPECT_NE(Files::ReadText(DataFile("PlayerProgress.txt")).value_or("").find("\"PlayerMoney\":0,\"LevelNumber\":1,\"NumberArms\":2"),
              std::string::npos);
    EXPECT_EQ(TextOf("moneyText"), "0");
    EXPECT_EQ(TextOf("armsButtonLevel"), "LVL 2");
    EXPECT_EQ(TextOf("armsButtonPrice"), "200$");
    // Short of money the button stays opaque, in its disabled look.
    EXPECT_FLOAT_EQ(scene().FindBySceneId("armsButton")->GetComponent<CanvasGroup>()->alpha(), 1.0f);
    EXPECT_TRUE(scene().FindBySceneId("armsButton")->GetComponent<UpgradeButtonUI>()->LooksDisabled());
    // The count in CurrentGameParams is kept apart from the progress and has to follow the
    // purchase too.
    EXPECT_EQ(CurrentGameParams::Instance()->NumberArms(), 2);
    StepSeconds(0.5f);
    EXPECT_TRUE(arm2->enabled());
    EXPECT_NE(arm2->sharedMesh(), nullptr);
    EXPECT_NEAR(arm2->transform().localScale().x, 1.0f, 1e-3f) << "the new arm grows in";
    EXPECT_EQ(empty->ShownCount(), 5) << "the grown arm's outline has gone";

    // Short of money: nothing changes, and the screen says what is missing.
    GameObject* notice = scene().FindBySceneId("moneyNotice");
    EXPECT_EQ(notice->transform().localScale().x, 0.0f);
    // The button looks disabled but still takes the press, because the press is what brings up the
    // notice. At the highest level, by contrast, it is made non-interactable.
    TapUi("armsButton");
    StepSeconds(0.3f);
    EXPECT_GT(notice->transform().localScale().x, 0.9f);
    // The price less the money held: 200 - 0.
    EXPECT_EQ(TextOf("moneyNoticeText"), "Not enough money\n200$ more needed");
    StepSeconds(2.0f);
    EXPECT_EQ(notice->transform().localScale().x, 0.0f) << "the notice goes again";
    EXPECT_EQ(progress().PlayerMoney(), 0);
    EXPECT_EQ(progress().PlayerProgressData().NumberArms, 2);
    EXPECT_EQ(TextOf("armsButtonLevel"), "LVL 2");
    EXPECT_EQ(model().ArmsMeshes()[2]->transform().localScale(), Vec3(0));
}

// Out of money, the screen says how to earn it: each grey button under its price, and one line
// under the money with what the next win pays. Each button says what its limb brings.
TEST_F(CreatorUpgrade, AButtonOutOfReachSaysHowToEarnItAndEachSaysWhatItsLimbBrings) {
    struct Case {
        // The counts go arms then legs, but the texts below go legs then arms. A row starting 100,
        // 575, 2, 1 is a hero with two arms and one leg.
        int money, nextWinPays, arms, legs;
        const char *earn, *legsNeed, *armsNeed, *legsGain, *armsGain;
    };
    const char* kEarnIt = "Win a fight to earn it";
    // The rows cover the three kinds of nextWinPays: a positive sum is named in the line, 0
    // announces a buff, and -1 gives the general wording.
    const Case cases[] = {
        {0, 575, 1, 1, "Wins pay money: your next win pays 575$", kEarnIt, kEarnIt,
         "2 legs: speed boost", "2 arms: shield"},
        {0, 0, 1, 1, "Your next win brings a new buff instead of money", kEarnIt, kEarnIt,
         "2 legs: speed boost", "2 arms: shield"},
        {50, -1, 1, 1, "Wins pay money: win a fight to earn more", kEarnIt, kEarnIt,
         "2 legs: speed boost", "2 arms: shield"},
        // Enough for the leg (100$), not for the third arm (200$).
        {100, 575, 2, 1, "Wins pay money: your next win pays 575$", "", kEarnIt,
         "2 legs: speed boost", "Shield unlocked"},
        // Both within reach: nothing to say about money.
        {1000, 575, 2, 2, "", "", "", "Speed boost unlocked", "Shield unlocked"},
        // At the highest count a button asks for nothing.
        {0, 575, 4, 4, "", "", "", "Speed boost unlocked", "Shield unlocked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.money) + "$, " + std::to_string(c.arms) + " arms, " + std::to_string(c.legs) + " legs");
        CompleteHero(c.money, c.nextWinPays, c.arms, c.legs);
        EXPECT_EQ(TextOf("earnText"), c.earn);
        EXPECT_EQ(TextOf("legsButtonNeed"), c.legsNeed);
        EXPECT_EQ(TextOf("armsButtonNeed"), c.armsNeed);
        EXPECT_EQ(TextOf("legsButtonGain"), c.legsGain);
        EXPECT_EQ(TextOf("armsButtonGain"), c.armsGain);
    }
    // A purchase that spends the last money brings the line and the button's word.
    CompleteHero(100, 575);
    EXPECT_EQ(TextOf("earnText"), "");
    TapUi("legsButton");
    EXPECT_EQ(TextOf("legsButtonGain"), "Speed boost unlocked");
    EXPECT_EQ(TextOf("legsButtonNeed"), kEarnIt);
    EXPECT_EQ(TextOf("earnText"), "Wins pay money: your next win pays 575$");
}

// Money at or near the lowest an int holds (a save file may say anything): a purchase is refused
// and the notice names what is missing, stopping at the highest int instead of wrapping.
TEST_F(CreatorUpgrade, MoneyAtTheLowestIntSaysWhatIsMissingWithoutWrapping) {
    // The missing sum is 100 minus the money, held at 2147483647. INT_MIN + 100 would give
    // 2147483648, one too many, so it is capped; INT_MIN + 101 gives exactly the highest int
    // without capping; -1 gives 101.
    const std::pair<int, const char*> cases[] = {
        {INT_MIN, "2147483647$"}, {INT_MIN + 100, "2147483647$"}, {INT_MIN + 101, "2147483647$"}, {-1, "101$"}};
    for (auto [money, missing] : cases) {
        SCOPED_TRACE(money);
        CompleteHero(money);
        // Both limbs are at level 1 and cost 100, so the same sum is expected from either button.
        // The first refusal must leave the money unchanged for the second.
        for (const char* button : {"armsButton", "legsButton"}) {
            TapUi(button);
            StepSeconds(0.3f);
            EXPECT_EQ(TextOf("moneyNoticeText"), std::string("Not enough money\n") + missing + " more needed");
            EXPECT_EQ(progress().PlayerMoney(), money);
        }
    }
}

TEST_F(CreatorUpgrade, LegPurchasesStopAtTheHighestLevel) {
    // The three prices plus 1000 to spare: the money goes 1600, 1500, 1300, 1000. With the
    // surplus, the stop at MAX cannot come from a lack of money.
    CompleteHero(100 + 200 + 300 + 1000);
    auto* spawn = scene().FindBySceneId("spawnParticle")->GetComponent<ParticleSystem>();
    spawn->Stop();
    struct Case { int money, legs; const char* level; const char* price; };
    const Case after[] = {{1500, 2, "LVL 2", "200$"}, {1300, 3, "LVL 3", "300$"}, {1000, 4, "MAX", ""}};
    for (const Case& c : after) {
        TapUi("legsButton");
        EXPECT_EQ(progress().PlayerMoney(), c.money);
        EXPECT_EQ(progress().PlayerProgressData().NumberLegs, c.legs);
        EXPECT_EQ(TextOf("legsButtonLevel"), c.level);
        EXPECT_EQ(TextOf("legsButtonPrice"), c.price);
    }
    EXPECT_FALSE(spawn->isPlaying()) << "a leg purchase plays no effect";
    EXPECT_FALSE(scene().FindBySceneId("legsButton")->GetComponent<Button>()->interactable());
    TapUi("legsButton");
    EXPECT_EQ(progress().PlayerProgressData().NumberLegs, 4) << "a button at MAX takes no more presses";
    StepSeconds(0.5f);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(model().LegsMeshes()[i]->transform().localScale().x, 1.0f, 1e-3f) << i;
}

TEST_F(CreatorUpgrade, PlayCarriesThePartsAndChoicesIntoTheArena) {
    WriteProgress(100, 12);  // every buff is unlocked
    LoadCreator();
    std::vector<const PartOfBodyData*> chosen;
    for (int step = 0; step < 3; ++step) {
        WaitForOffer();
        // The zones are fixed on purpose: legs from zone 0 and a body from zone 1 decide which
        // resistance and buff are expected below.
        const PartOfBodyData* data = TapZone(step == 0 ? 0 : 1);
        ASSERT_NE(data, nullptr) << step;
        chosen.push_back(data);
    }
    StepSeconds(1.2f);
    auto* params = CurrentGameParams::Instance();
    ASSERT_EQ(params->PartsOfBodyData().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(params->PartsOfBodyData()[i].get(), chosen[i]) << i;
        // The enum values follow the order of choosing: legs 0, body 1, head 2. Reordering either
        // one breaks this match.
        EXPECT_EQ(static_cast<int>(params->PartsOfBodyData()[i]->TypePartOfBody()), i);
    }
    // Zone 0 offers the ice resistance with legs, zone 1 the health buff with a body.
    EXPECT_EQ(params->ResistanceData->ResistanceName(), "IceProtection");
    EXPECT_EQ(params->BonusData->ResistanceName(), "Health");
    TapUi("playButton");
    // The scene change takes some frames, so the test steps until the arena is active, for at most
    // 3 s.
    EXPECT_TRUE(StepUntil([] { return SceneManager::ActiveSceneName() == "Game"; }, 3.0f));
    // The same instance must outlive the change of scene, since it carries the chosen parts,
    // resistance and buff.
    EXPECT_EQ(CurrentGameParams::Instance(), params);
}

// Finds the icons of chosen resistances and the marked points they travel to, for comparing their
// positions.
class CreatorIcons : public CreatorPlay {
protected:
    // Gathered afresh at each call, so icons added by a later choice are included.
    std::vector<RectTransform*> Icons() {
        std::vector<RectTransform*> out;
        for (auto* icon : scene().FindAll<ResistanceImageUI>()) out.push_back(icon->GetComponent<RectTransform>());
        return out;
    }
    // The places are read from the scene's own point objects, so these expectations follow a
    // change of layout.
    Vec2 Point(int k) {
        return scene().FindBySceneId("point" + std::to_string(k))->GetComponent<RectTransform>()->anchoredPosition();
    }
};

TEST_F(CreatorIcons, OnlyTheBodysBonusGoesToTheFirstPlace) {
    WriteProgress(100, 5);  // ice, fire and damage unlocked; poison not yet
    LoadCreator();
    WaitForOffer();
    // The cast gives null both for an empty zone and for a part that is not legs; the assertion
    // below catches either.
    Legs* legs = dynamic_cast<Legs*>(OnZone(2));
    ASSERT_NE(legs, nullptr);
    EXPECT_EQ(legs->Resistance(), nullptr) << "poison protection is still locked";
    EXPECT_FALSE(legs->ResistanceImage()->enabled());
    TapZone(2);
    // Legs without a resistance add no icon, which is why the body's icon below is the single one
    // and takes place 0.
    EXPECT_TRUE(Icons().empty());
    WaitForOffer();
    Body* body = dynamic_cast<Body*>(OnZone(0));
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body->Resistance(), nullptr);
    EXPECT_EQ(body->Resistance()->ResistanceName(), "Damage");
    EXPECT_TRUE(body->BonusImage()->enabled());
    TapZone(0);
    StepSeconds(1.0f);
    auto icons = Icons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_NEAR(glm::length(icons[0]->anchoredPosition() - Point(0)), 0.0f, 0.5f);
    EXPECT_NEAR(icons[0]->transform().localScale().x, 1.0f, 1e-3f);
    EXPECT_EQ(CurrentGameParams::Instance()->BonusData->ResistanceName(), "Damage");
    // Having no resistance is recorded as an entry of type None, not as a null pointer.
    EXPECT_EQ(CurrentGameParams::Instance()->ResistanceData->ResistanceType(), ResistanceData::Type::None);
}

TEST_F(CreatorIcons, TwoIconsMoveApart) {
    WriteProgress(100, 12);
    LoadCreator();
    WaitForOffer();
    TapZone(0);  // ice protection
    WaitForOffer();
    TapZone(1);  // health
    StepSeconds(1.0f);
    auto icons = Icons();
    ASSERT_EQ(icons.size(), 2u);
    // The first icon's place is written out in numbers while the second's is read from the scene,
    // so a change of layout may need this line changed by hand.
    EXPECT_NEAR(glm::length(icons[0]->anchoredPosition() - Vec2(-175, 575)), 0.0f, 0.5f);
    EXPECT_NEAR(glm::length(icons[1]->anchoredPosition() - Point(2)), 0.0f, 0.5f);
}

TEST_F(CreatorIcons, TwoFingersLiftingFromTwoPartsInOneFrameChooseOnlyOne) {
    WriteProgress(100, 12);  // every zone offers a resistance and a buff
    LoadCreator();
    WaitForOffer();
    Ref<PartOfBody> first(OnZone(0)), second(OnZone(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const PartOfBodyData* firstData = first->Data();
    const PartOfBodyData* secondData = second->Data();
    const Vec2 a = ScreenPointOf(*first), b = ScreenPointOf(*second);
    // Both touches are injected before a single Step, so they begin in the same frame; the two
    // lifts below are paired in the same way.
    Input::InjectTouch(0, a, TouchPhase::Began);
    Input::InjectTouch(1, b, TouchPhase::Began);
    Step();
    Input::InjectTouch(0, a, TouchPhase::Ended);
    Input::InjectTouch(1, b, TouchPhase::Ended);
    Step(2);
    auto* params = CurrentGameParams::Instance();
    ASSERT_EQ(params->PartsOfBodyData().size(), 1u);
    const PartOfBodyData* worn = params->PartsOfBodyData()[0].get();
    // Either part may win. The test asks just that one does, and that the resistance recorded
    // belongs to it.
    ASSERT_TRUE(worn == firstData || worn == secondData);
    // The resistance recorded is the one offered with the legs the hero wears.
    const std::string chosen = params->ResistanceData->ResistanceName();
    EXPECT_EQ(chosen, worn == firstData ? "IceProtection" : "FireProtection");
    StepSeconds(1.0f);
    EXPECT_EQ(Icons().size(), 1u) << "the second lift does nothing";

    // A buff chosen next takes the second place, beside the first icon.
    WaitForOffer();
    TapZone(1);  // health
    StepSeconds(1.0f);
    EXPECT_EQ(Icons().size(), 2u);
    EXPECT_EQ(params->BonusData->ResistanceName(), "Health");
    EXPECT_EQ(params->ResistanceData->ResistanceName(), chosen);
}

}  // namespace
}  // namespace pf::test
