// Labels over the arena read at a glance, measured on the screen in the real "Game" scene on every
// screen shape: the same size near the camera and far from it, attached to their enemy, never on
// the hero's label or on one another, and a marker at the edge for an enemy the camera does not
// show. An enemy that grows pops its label and is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "arena/hazards.h"
#include "arena/level_up_bonus.h"
#include "enemies/enemies_spawner.h"
#include "enemies/simple_enemy.h"
#include "game/arena_labels.h"
#include "game/character.h"
#include "engine/assets.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_module.h"
#include "engine/ui/ui_draw.h"
#include "services/audio_manager.h"
#include "ui/game/game_ui.h"
#include "ui/game/start_ui.h"
#include "support/screen_shapes.h"
#include "../ui/game_test_support.h"

namespace pf {
namespace {

using test::kScreenShapes;
using Shape = test::ScreenShape;

bool Overlap(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.width - 0.5f && b.x < a.x + a.width - 0.5f && a.y < b.y + b.height - 0.5f &&
           b.y < a.y + a.height - 0.5f;
}

class ArenaLabels : public test::ScreensGame {
protected:
    void Boot(const Shape& s) {
        Reboot(test::OnScreen(DefaultOptions(), s));
        WriteProgress(0, 3);
        LoadScene("Game");
        StepSeconds(1.5f);  // past the opening zoom; the enemies wait for Play and stand still
        hero = scene().FindFirst<Character>();
        ASSERT_NE(hero, nullptr);
        auto* spawner = scene().FindFirst<EnemiesSpawner>();
        ASSERT_NE(spawner, nullptr);
        ASSERT_FALSE(spawner->Enemies().empty());
        const Template& tpl = Assets::Load<Template>("templates/enemies/simple_enemy.json");
        while (spawner->Enemies().size() < 3) spawner->SpawnEnemy(&spawner->Enemies().front()->gameObject(), tpl);
        for (int i = 0; i < 3; ++i) enemies[i] = spawner->Enemies()[i].get();
        Step();
    }
    // The ground point the camera shows at this share of the screen.
    Vec3 Ground(float fx, float fy) {
        Camera* cam = Camera::main();
        Ray r = cam->ScreenPointToRay(Vec2(fx * Screen::width(), fy * Screen::height()));
        float y = hero->transform().position().y;
        float t = (y - r.origin.y) / r.direction.y;
        return r.origin + r.direction * t;
    }
    void Put(SimpleEnemy* e, const Vec3& p) { e->transform().SetPosition(p); }
    ScreenKeeper* KeeperOf(Component* c) { return c->gameObject().GetComponentInChildren<ScreenKeeper>(); }
    UiRect LabelOf(Component* c) { return KeeperOf(c)->GetComponent<RectTransform>()->screenRect(); }
    // The level text's line height on the screen, as a share of the screen's width.
    float TextShare(SimpleEnemy* e) {
        Text* t = e->gameObject().GetComponentInChildren<EnemyUI>()->LevelText();
        auto* rect = t->GetComponent<RectTransform>();
        TextLayout layout = LayoutText(Font::Default(), t->text(), t->fontSize(), rect->rect(), t->alignment(),
                                       t->wrap(), t->bestFit());
        float pixelsPerUnit = rect->screenRect().width / rect->rect().width;
        return layout.size * pixelsPerUnit / Screen::width();
    }
    // The label touches the column over and under its enemy (from a label's height below its feet
    // to a label's height over its head, as wide as the enemy).
    void ExpectAttached(SimpleEnemy* e) {
        Camera* cam = Camera::main();
        UiRect r = LabelOf(e);
        Vec3 feet = cam->WorldToScreenPoint(e->transform().position());
        Vec3 head = cam->WorldToScreenPoint(e->transform().TransformPoint(Vec3(0, 2.9f, 0)));
        Vec3 side = cam->WorldToScreenPoint(e->transform().position() + cam->transform().right() * (0.5f * e->transform().lossyScale().x));
        float halfWidth = std::abs(side.x - feet.x);
        EXPECT_LE(std::abs(r.center().x - feet.x), r.width * 0.5f + halfWidth) << "off to the side of its enemy";
        EXPECT_GE(r.y + r.height, feet.y - 1.5f * r.height) << "far under its enemy";
        EXPECT_LE(r.y, head.y + 1.5f * r.height) << "far over its enemy";
    }
    void ExpectApart() {
        UiRect heroLabel = LabelOf(hero);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(Overlap(LabelOf(enemies[i]), heroLabel)) << "enemy " << i << " on the hero's label";
            for (int j = i + 1; j < 3; ++j)
                EXPECT_FALSE(Overlap(LabelOf(enemies[i]), LabelOf(enemies[j]))) << "enemies " << i << " and " << j;
        }
    }

    Character* hero = nullptr;
    SimpleEnemy* enemies[3] = {};
};

TEST_F(ArenaLabels, ReadAtAGlanceOnEveryScreenShape) {
    for (const Shape& s : kScreenShapes) {
        SCOPED_TRACE(s.name);
        Boot(s);
        const float w = static_cast<float>(Screen::width());
        const Vec4 safe = Screen::safeArea();
        const Vec3 off = hero->transform().position() + Vec3(40, 0, 5);

        // Near the camera and far from it, the same size.
        Put(enemies[0], Ground(0.25f, 0.18f));
        Put(enemies[1], Ground(0.7f, 0.62f));
        Put(enemies[2], off);
        StepSeconds(0.5f);  // an enemy put on a bonus takes it: its label's pop is over by then
        float near = TextShare(enemies[0]), far = TextShare(enemies[1]);
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(i == 0 ? "near enemy" : "far enemy");
            EXPECT_FALSE(KeeperOf(enemies[i])->ShowsMarker());
            float share = TextShare(enemies[i]);
            EXPECT_GE(share, 0.03f);
            EXPECT_LE(share, 0.05f);
            EXPECT_LE(LabelOf(enemies[i]).width, 0.25f * w);
            ExpectAttached(enemies[i]);
        }
        EXPECT_NEAR(near, far, 0.002f) << "the size does not follow the distance";
        ExpectApart();

        // Off screen: a small marker at the edge of the free part of the screen, pointing to it.
        ScreenKeeper* k = KeeperOf(enemies[2]);
        ASSERT_TRUE(k->ShowsMarker());
        UiRect m = LabelOf(enemies[2]);
        EXPECT_LE(m.width, 0.1f * w);
        EXPECT_GE(m.x, safe.x - 0.5f);
        EXPECT_GE(m.y, safe.y - 0.5f);
        EXPECT_LE(m.x + m.width, safe.x + safe.z + 0.5f);
        EXPECT_LE(m.y + m.height, safe.y + safe.w + 0.5f);
        float margin = k->EdgeMargin() * Canvas::ScaleFactor();
        const float top = safe.y + safe.w - k->TopReserve() * Canvas::ScaleFactor();
        float edge = std::min({m.x - (safe.x + margin), safe.x + safe.z - margin - (m.x + m.width),
                               m.y - (safe.y + margin), top - (m.y + m.height)});
        EXPECT_NEAR(edge, 0.0f, 1.0f) << "the marker sits at the side the enemy is on";
        Vec3 target = Camera::main()->WorldToScreenPoint(enemies[2]->transform().position());
        Vec2 centre(safe.x + safe.z * 0.5f, (safe.y + margin + top) * 0.5f);
        Vec2 toMarker = glm::normalize(m.center() - centre), toEnemy = glm::normalize(Vec2(target) - centre);
        EXPECT_GT(glm::dot(toMarker, toEnemy), 0.97f) << "the marker points to its enemy";

        // Two enemies close together and one right behind the hero: no label on another.
        // (Held there a while: a bonus taken on the way pops a label, which must settle first.)
        const Vec3 mid = Ground(0.5f, 0.62f), behind = hero->transform().position() + Vec3(0.4f, 0, 2.0f);
        for (int frame = 0; frame < 30; ++frame) {
            Put(enemies[0], mid);
            Put(enemies[1], mid + Vec3(1.1f, 0, 0.4f));
            Put(enemies[2], behind);
            Step();
        }
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(testing::Message() << "enemy " << i << " close to another");
            EXPECT_FALSE(KeeperOf(enemies[i])->ShowsMarker());
            ExpectAttached(enemies[i]);
        }
        ExpectApart();
    }
}

TEST_F(ArenaLabels, BonusNumbersKeepTheSameSizeRule) {
    Boot(kScreenShapes[0]);
    const float w = static_cast<float>(Screen::width());
    int seen = 0;
    for (LevelUpBonus* b : scene().FindAll<LevelUpBonus>()) {
        Text* t = b->gameObject().GetComponentInChildren<LevelBadge>()->GetComponent<Text>();
        auto* rect = t->GetComponent<RectTransform>();
        UiRect r = rect->screenRect();
        if (r.x + r.width < 0 || r.x > w || r.y + r.height < 0 || r.y > Screen::height()) continue;
        ++seen;
        float share = t->fontSize() * (r.width / rect->rect().width) / w;
        EXPECT_GE(share, 0.03f);
        EXPECT_LE(share, 0.05f);
    }
    EXPECT_GT(seen, 0);
}

// An enemy's marker is drawn over every bonus number and bomb sign; a bonus number over a bonus
// at the screen's edge is shown whole; a bomb's sign keeps one size near the camera and far.
TEST_F(ArenaLabels, MarkersOnTopNumbersWholeAndBombSignsSteady) {
    Boot(kScreenShapes[0]);
    const float w = static_cast<float>(Screen::width());
    LevelUpBonus* bonus = scene().FindFirst<LevelUpBonus>();
    ASSERT_NE(bonus, nullptr);
    Put(enemies[2], hero->transform().position() + Vec3(40, 0, 5));
    for (float fx : {0.03f, 0.97f}) {
        SCOPED_TRACE(testing::Message() << "bonus at " << fx << " of the width");
        bonus->transform().SetPosition(Ground(fx, 0.55f));
        StepSeconds(0.2f);
        UiRect r = LabelOf(bonus);
        EXPECT_GE(r.x, -0.5f);
        EXPECT_LE(r.x + r.width, w + 0.5f);
    }
    ASSERT_TRUE(KeeperOf(enemies[2])->ShowsMarker());
    const std::vector<Canvas*>& order = UiModule::Get().RootsInOrder();
    auto place = [&](ScreenKeeper* k) {
        return std::find(order.begin(), order.end(), k->GetComponent<Canvas>()) - order.begin();
    };
    const auto marker = place(KeeperOf(enemies[2]));
    ASSERT_LT(marker, static_cast<long>(order.size()));
    int others = 0;
    for (LevelUpBonus* b : scene().FindAll<LevelUpBonus>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        ++others;
        EXPECT_LT(place(KeeperOf(b)), marker) << "a bonus number drawn over the marker";
    }
    Bomb* bomb = nullptr;
    for (Bomb* b : scene().FindAll<Bomb>())
        if (b->gameObject().activeInHierarchy()) bomb = b;
    ASSERT_NE(bomb, nullptr);
    EXPECT_LT(place(KeeperOf(bomb)), marker) << "a bomb sign drawn over the marker";
    EXPECT_GT(others, 0);

    float widths[2];
    const float at[2] = {0.12f, 0.75f};
    for (int i = 0; i < 2; ++i) {
        bomb->transform().SetPosition(Ground(0.5f, at[i]));
        StepSeconds(0.1f);
        widths[i] = LabelOf(bomb).width / w;
    }
    EXPECT_NEAR(widths[0], widths[1], 0.003f) << "the sign's size follows the distance";
    EXPECT_LE(widths[0], 0.12f);
    EXPECT_GE(widths[0], 0.06f);
}

// While "Level up!" shows, the hero's and the enemies' labels keep off it.
TEST_F(ArenaLabels, LabelsKeepOffTheLevelUpNotice) {
    for (const Shape& s : kScreenShapes) {
        SCOPED_TRACE(s.name);
        Boot(s);
        scene().FindFirst<StartUI>()->GoToGame();
        Step(2);
        hero->OnLevelUp.Raise(hero->Level() + 1);
        StepSeconds(0.3f);  // grown to its size
        UiRect notice = Obj("gameScreens.levelUpPanel")->GetComponent<RectTransform>()->screenRect();
        ASSERT_GT(notice.width, 1.0f);
        int movedOff = 0;
        for (float fy = 0.45f; fy < 0.95f; fy += 0.05f) {
            for (int frame = 0; frame < 3; ++frame) {
                Put(enemies[0], Ground(0.45f, fy));
                Step();
            }
            SCOPED_TRACE(testing::Message() << "enemy at " << fy << " of the height");
            if (KeeperOf(enemies[0])->ShowsMarker()) continue;
            EXPECT_FALSE(Overlap(LabelOf(enemies[0]), notice)) << "an enemy's label under the notice";
            EXPECT_FALSE(Overlap(LabelOf(hero), notice)) << "the hero's label under the notice";
            if (KeeperOf(enemies[0])->IsMoved()) ++movedOff;
        }
        EXPECT_GT(movedOff, 0) << "no enemy stood where its label meets the notice";

        // The hero at the far wall stands high on the screen: the notice shows lower down.
        Bounds walls;
        for (ArenaWall* wall : scene().FindAll<ArenaWall>())
            for (Collider* c : wall->gameObject().GetComponents<Collider>()) walls.Encapsulate(c->bounds());
        ASSERT_FALSE(walls.empty());
        StepSeconds(GameUI::kNoticeSeconds + 0.5f);  // the first notice is gone
        const Vec3 far(0.5f * (walls.min.x + walls.max.x), hero->transform().position().y, walls.max.z - 2.5f);
        for (int frame = 0; frame < 20; ++frame) {
            hero->transform().SetPosition(far);
            Step();
        }
        hero->OnLevelUp.Raise(hero->Level() + 2);
        StepSeconds(0.3f);
        notice = Obj("gameScreens.levelUpPanel")->GetComponent<RectTransform>()->screenRect();
        // The hero's body on the screen, from its lowest to its highest drawn point.
        const auto [lo, hi] = test::ScreenSpanOf(hero->gameObject(), *Camera::main());
        ASSERT_LT(lo, hi);
        EXPECT_GT(hi, 0.6f * Screen::height()) << "the hero does not stand high on the screen";
        EXPECT_TRUE(notice.y + notice.height < lo || notice.y > hi) << "the notice covers the hero";
        EXPECT_FALSE(Overlap(notice, LabelOf(hero))) << "the notice covers the hero's label";
    }
}

TEST_F(ArenaLabels, AnEnemyThatGrowsPopsItsLabelAndIsHeard) {
    Boot(kScreenShapes[0]);
    SimpleEnemy* e = enemies[0];
    // Behind the hero, clear of it and of the bonuses in front of it: only the test grows it.
    Put(e, Ground(0.5f, 0.3f));
    Step();
    auto* ui = e->gameObject().GetComponentInChildren<EnemyUI>();
    Text* text = ui->LevelText();
    auto growing = [] {
        for (const Audio& a : AudioManager::Instance()->SoundsList())
            if (a.Clip() && a.Clip()->path() == "sounds/enemy_grow.ogg") return a.AudioSource()->isPlaying();
        ADD_FAILURE() << "the scene has no enemy growth sound";
        return false;
    };
    EXPECT_FALSE(growing());
    const int level = e->Level();
    e->SetLevel(level + 1);
    Step();
    EXPECT_TRUE(ui->Popped());
    EXPECT_GT(text->transform().localScale().x, 1.2f) << "the new level jumps out";
    EXPECT_EQ(text->text(), "Level - " + std::to_string(level + 1));
    EXPECT_TRUE(growing());
    StepSeconds(EnemyUI::kPopSeconds + 0.1f);
    EXPECT_NEAR(text->transform().localScale().x, 1.0f, 1e-4f) << "and settles back";

    // At the cap the level stays: no pop, no sound.
    StepSeconds(1.0f);
    e->SetLevel(e->MaxLevel() + 5);
    Step();
    StepSeconds(1.0f);
    e->SetLevel(e->MaxLevel());
    Step();
    EXPECT_FALSE(ui->Popped());
    EXPECT_NEAR(text->transform().localScale().x, 1.0f, 1e-4f);
}

}  // namespace
}  // namespace pf
