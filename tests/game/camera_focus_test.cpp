// The arena's framing on the real "Game" scene: wherever the hero stands and whatever the
// screen's shape, the hero stays well inside the view and no more ground beyond the walls shows
// than each margin allows; a new screen shape is followed on the next frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "arena/hazards.h"
#include "arena/level_up_bonus.h"
#include "enemies/simple_enemy.h"
#include "game/character.h"
#include "game/game_camera.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "support/headless_game.h"

namespace pf {
namespace {

class CameraFraming : public test::HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        ASSERT_NO_FATAL_FAILURE(OpenArena());
    }
    // The "Game" scene at level 2 with an empty floor, the opening zoom over.
    void OpenArena() {
        std::ofstream(DataFile("PlayerProgress.txt")) << "{\"PlayerMoney\":0,\"LevelNumber\":2}";
        LoadScene("Game");
        hero = Ref<Character>(scene().FindFirst<Character>());
        ASSERT_NE(hero, nullptr);
        // An empty floor: nothing the hero could take, touch or bump where the test puts it.
        for (DestroyableObject* d : scene().FindAll<DestroyableObject>()) Destroy(&d->gameObject());
        for (Bomb* b : scene().FindAll<Bomb>()) Destroy(&b->gameObject());
        for (SimpleEnemy* e : scene().FindAll<SimpleEnemy>()) Destroy(&e->gameObject());
        StepSeconds(1.0f);  // the opening zoom is over
        ASSERT_EQ(hero->Level(), 1);
        // The test puts the hero where it wants it; the physics must not walk it back.
        hero->GetComponent<Rigidbody>()->SetKinematic(true);
        walls = Bounds();
        for (ArenaWall* w : scene().FindAll<ArenaWall>())
            for (Collider* c : w->gameObject().GetComponents<Collider>()) walls.Encapsulate(c->bounds());
        ASSERT_FALSE(walls.empty());
        // The margins of the scene's focus, as its file sets them.
        marginSide = 0.5f, marginNear = 0.5f, marginFar = 1.5f;
    }
    // A camera at `eye` looking at `focus` with a vertical field of view and a screen aspect:
    // where the ray through a point of the screen (-1..1 on both axes) meets the ground, and
    // the same point's direction for any world point.
    struct View {
        Vec3 eye, forward, right, up;
        float tanHalf, aspect;
        View(Vec3 focus, Vec3 offset, float fovDegrees, float aspectRatio) {
            eye = focus + offset;
            forward = glm::normalize(focus - eye);
            right = glm::normalize(glm::cross(Vec3(0, 1, 0), forward));
            up = glm::cross(forward, right);
            tanHalf = std::tan(fovDegrees * 0.5f * kDeg2Rad);
            aspect = aspectRatio;
        }
        Vec3 Ground(float sx, float sy) const {
            Vec3 d = forward + right * (sx * tanHalf * aspect) + up * (sy * tanHalf);
            return eye + d * (-eye.y / d.y);
        }
        Vec2 Screen(const Vec3& p) const {  // -1..1 inside the view
            Vec3 d = p - eye;
            float z = glm::dot(d, forward);
            return {glm::dot(d, right) / z / (tanHalf * aspect), glm::dot(d, up) / z / tanHalf};
        }
    };
    CameraFocus* focus() { return scene().FindFirst<CameraFocus>(); }
    Ref<Character> hero;
    Bounds walls;
    float marginSide = 0, marginNear = 0, marginFar = 0;
};

TEST_F(CameraFraming, HeroAtEachWallOnEveryScreenShape) {
    struct Shape {
        const char* name;
        int width, height;
    } shapes[] = {{"9:21", 900, 2100}, {"9:20", 900, 2000}, {"9:16", 900, 1600},
                  {"2:3", 1000, 1500}, {"3:4", 1200, 1600}, {"9:19.5", 900, 1950},
                  {"16:9 window", 1920, 1080}};
    // Inside the walls, the hero's body touching each of them.
    const float in = walls.max.x - 1.0f - 0.5f;
    const float step = 1.5f;
    struct Place {
        const char* name;
        Vec2 at;           // ground (x, z)
        int wallX, wallZ;  // the wall whose margin the view should reach (-1, 1; 0 for none)
    } places[] = {{"middle", {0, 0}, 0, 0},
                  {"left wall", {-in, 0}, -1, 0},
                  {"right wall", {in, 0}, 1, 0},
                  {"near wall", {0, -in}, 0, -1},
                  {"far wall", {0, in}, 0, 1},
                  {"step from the near wall", {0, -in + step}, 0, -1},
                  {"step from the far wall", {0, in - step}, 0, 1},
                  {"near left corner", {-in + step, -in + step}, 0, -1}};
    auto* rig = scene().FindFirst<CameraRig>();
    auto* focus = scene().FindFirst<CameraFocus>();
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(focus, nullptr);
    const float eps = 0.03f, held = 0.005f;
    for (const Shape& s : shapes) {
        // The lens widens on tall screens: the view the test measures is the drawn one.
        const float aspect = static_cast<float>(s.width) / static_cast<float>(s.height);
        const float fov = rig->LensFieldOfView(rig->drawnFieldOfView(), aspect);
        const float half = fov * 0.5f * kDeg2Rad;
        for (const Place& p : places) {
            SCOPED_TRACE(testing::Message() << s.name << ", hero at the " << p.name);
            // The hero stands there on the game's first screen; then the screen changes shape
            // (a rotation, a resized window), and the focus's next update fits the new one. A
            // headless frame takes its screen from the headless display, so the test changes the
            // shape between frames and runs that update itself.
            hero->transform().SetPosition(Vec3(p.at.x, 0, p.at.y));
            Step(3);
            Screen::Set(s.width, s.height);
            focus->Update();
            const View view(focus->transform().position(), rig->drawnOffset(), fov, aspect);
            // The hero stands inside its room: a share of the half view to either side, and of
            // the half field of view above and below the middle.
            Vec2 on = view.Screen(hero->transform().position());
            float side = std::fabs(on.x);
            float upDown = on.y * std::tan(half);  // tan of the angle off the middle
            EXPECT_LE(side, CameraFocus::kHeroRoomSide + eps) << "the hero is too near the screen's side";
            EXPECT_LE(upDown, std::tan(half * CameraFocus::kHeroRoomAhead) + eps) << "the hero is too near the top";
            EXPECT_GE(upDown, -std::tan(half * CameraFocus::kHeroRoomBehind) - eps) << "the hero is too near the bottom";
            // Held by its room to a side: the hero stands that share of the half view's width
            // (at the focus) off the middle.
            const Vec3 at = focus->transform().position();
            float sideAtFocus = std::fabs(hero->transform().position().x - at.x) / (view.Ground(1, 0).x - at.x);
            bool heldBySide = sideAtFocus >= CameraFocus::kHeroRoomSide - held;
            bool heldUpDown = upDown >= std::tan(half * CameraFocus::kHeroRoomAhead) - held ||
                              upDown <= -std::tan(half * CameraFocus::kHeroRoomBehind) + held;
            // Ground beyond the walls at the screen's edges, level with the middle of the view.
            float beyondLeft = walls.min.x - view.Ground(-1, 0).x;
            float beyondRight = view.Ground(1, 0).x - walls.max.x;
            float beyondNear = walls.min.z - view.Ground(0, -1).z;
            float beyondFar = view.Ground(0, 1).z - walls.max.z;
            // A view wider (deeper) than the arena and both margins shows all of it, in the middle.
            bool wider = beyondLeft + beyondRight > marginSide * 2;
            bool deeper = beyondNear + beyondFar > marginNear + marginFar;
            if (!heldBySide && wider) EXPECT_NEAR(beyondLeft, beyondRight, eps) << "a wide view keeps the arena in the middle";
            if (!heldUpDown && deeper)
                EXPECT_NEAR(beyondNear - marginNear, beyondFar - marginFar, eps) << "a deep view shows the whole arena";
            if (!heldBySide && !wider) {
                EXPECT_LE(beyondLeft, marginSide + eps) << "too much ground beyond the left wall";
                EXPECT_LE(beyondRight, marginSide + eps) << "too much ground beyond the right wall";
                // At a wall the view goes as far as its margin allows.
                if (p.wallX < 0) EXPECT_NEAR(beyondLeft, marginSide, eps);
                if (p.wallX > 0) EXPECT_NEAR(beyondRight, marginSide, eps);
            }
            if (!heldUpDown && !deeper) {
                EXPECT_LE(beyondNear, marginNear + eps) << "too much ground beyond the near wall";
                EXPECT_LE(beyondFar, marginFar + eps) << "too much ground beyond the far wall";
                if (p.wallZ < 0) EXPECT_NEAR(beyondNear, marginNear, eps);
                if (p.wallZ > 0) EXPECT_NEAR(beyondFar, marginFar, eps);
            }
            EXPECT_EQ(hero->Level(), 1) << "the camera must keep its level-1 reach";
        }
    }
}

// What a player sees on every screen shape from level 1: enough of the arena to plan a route,
// a hero large enough to read, and a hero drawn above the lower part of the screen, where the
// thumb and the joystick are, wherever it stands.
TEST_F(CameraFraming, EveryScreenShowsMuchOfTheArenaAndTheHeroClearOfTheThumb) {
    struct Shape {
        const char* name;
        int width, height;
    } shapes[] = {{"9:16 phone", 1080, 1920}, {"9:19.5 phone", 390, 844}, {"9:21 phone", 1080, 2520},
                  {"3:4 tablet", 1536, 2048}, {"16:9 window", 960, 540}};
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        EngineOptions o = DefaultOptions();
        o.windowWidth = s.width;
        o.windowHeight = s.height;
        Reboot(o);
        ASSERT_NO_FATAL_FAILURE(OpenArena());
        ASSERT_EQ(Screen::height(), s.height);
        Camera* cam = scene().FindFirst<CameraRig>()->camera();
        ASSERT_NE(cam, nullptr);
        const float in = walls.max.x - 1.0f - 0.5f;
        for (Vec2 at : {Vec2(0, 0), Vec2(0, -in), Vec2(-in, -in), Vec2(in, in)}) {
            SCOPED_TRACE(testing::Message() << "hero at " << at.x << ", " << at.y);
            hero->transform().SetPosition(Vec3(at.x, 0, at.y));
            Step(3);
            // The hero's feet stand in the upper 60 % of the screen, and it is drawn at least
            // a fifteenth of the screen's shorter side wide.
            Vec3 feet = cam->WorldToScreenPoint(hero->transform().position());
            EXPECT_GE(feet.y, 0.4f * static_cast<float>(s.height)) << "the hero is drawn under the thumb";
            Bounds body;
            for (Renderer* r : hero->gameObject().GetComponentsInChildren<Renderer>()) body.Encapsulate(r->bounds());
            ASSERT_FALSE(body.empty());
            Vec3 left = cam->WorldToScreenPoint(Vec3(body.min.x, body.center().y, body.center().z));
            Vec3 right = cam->WorldToScreenPoint(Vec3(body.max.x, body.center().y, body.center().z));
            const float shorter = static_cast<float>(std::min(s.width, s.height));
            EXPECT_GE(right.x - left.x, shorter / 15.0f) << "the hero is too small to read";
        }
        // From the middle, at least four ninths of the arena's floor are on the screen (points a
        // metre apart each way, inside the walls' inner faces); a tall phone saw about a quarter
        // when the lens kept its vertical field of view.
        hero->transform().SetPosition(Vec3(0, 0, 0));
        Step(3);
        int seen = 0, all = 0;
        for (float x = walls.min.x + 1.5f; x <= walls.max.x - 1.5f; x += 1.0f) {
            for (float z = walls.min.z + 1.5f; z <= walls.max.z - 1.5f; z += 1.0f) {
                Vec3 p = cam->WorldToScreenPoint(Vec3(x, 0, z));
                ++all;
                if (p.z > 0 && p.x >= 0 && p.y >= 0 && p.x <= s.width && p.y <= s.height) ++seen;
            }
        }
        EXPECT_GE(seen * 9, all * 4) << seen << " of " << all << " points of the floor are seen";
    }
}

// The drawn camera eases to a level-up's pull-back: it starts moving at once, never passes the
// new place and arrives within half a second, while the rig's values jump as the rules say.
TEST_F(CameraFraming, TheDrawnCameraEasesToAPullBackAndArrives) {
    EngineOptions o = DefaultOptions();
    o.windowWidth = 390;
    o.windowHeight = 844;
    Reboot(o);
    ASSERT_NO_FATAL_FAILURE(OpenArena());
    auto* rig = scene().FindFirst<CameraRig>();
    ASSERT_NE(rig, nullptr);
    Camera* cam = rig->camera();
    ASSERT_NE(cam, nullptr);
    StepSeconds(0.5f);
    const Vec3 before = rig->drawnOffset();
    ASSERT_LT(glm::length(before - rig->followOffset()), 1e-3f) << "the opening zoom has not settled";
    hero->SetLevel(4);
    const Vec3 goal = rig->followOffset();
    const float goalFov = rig->fieldOfView();
    ASSERT_GT(goal.y, before.y + 2.0f);
    Step(1);
    float gap = glm::length(goal - rig->drawnOffset());
    EXPECT_LT(gap, glm::length(goal - before)) << "the camera starts moving at once";
    EXPECT_GT(gap, 0.5f * glm::length(goal - before)) << "the camera jumps instead of easing";
    // Arrived: within 1 % of the way; then it settles on the new place.
    const float way = glm::length(goal - before);
    float t = Time::deltaTime(), arrived = -1;
    while (t < 1.0f) {
        Step(1);
        t += Time::deltaTime();
        Vec3 d = rig->drawnOffset();
        EXPECT_LE(d.y, goal.y + 1e-4f) << "the camera passes its new place";
        EXPECT_LE(rig->drawnFieldOfView(), goalFov + 1e-4f);
        gap = glm::length(goal - d);
        if (arrived < 0 && gap <= 0.01f * way) arrived = t;
    }
    EXPECT_GE(arrived, 0.25f) << "the camera arrived in " << arrived << " s: hardly eased";
    EXPECT_LE(arrived, 0.5f) << "the camera took " << arrived << " s to arrive";
    EXPECT_LT(gap, 1e-3f) << "the camera never settles";
    // Drawn: the camera stands at the new offset from the focus, with the fitted lens.
    Step(1);
    Vec3 eye = cam->transform().position() - focus()->transform().position();
    EXPECT_NEAR(glm::length(eye - goal), 0.0f, 0.01f);
    EXPECT_NEAR(cam->fieldOfView, rig->LensFieldOfView(goalFov, cam->aspect()), 0.01f);
    EXPECT_GT(cam->fieldOfView, goalFov) << "a tall phone's lens is widened";
}

}  // namespace
}  // namespace pf
