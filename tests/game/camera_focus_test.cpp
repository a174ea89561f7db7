// The arena's framing on the real "Game" scene: wherever the hero stands and whatever the
// screen's shape, the hero stays well inside the view and no more ground beyond the walls shows
// than each margin allows; a new screen shape is followed on the next frame.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "arena/hazards.h"
#include "arena/level_up_bonus.h"
#include "enemies/simple_enemy.h"
#include "game/character.h"
#include "game/game_camera.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "support/headless_game.h"

namespace pf {
namespace {

class CameraFraming : public test::HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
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
    Ref<Character> hero;
    Bounds walls;
    float marginSide = 0, marginNear = 0, marginFar = 0;
};

TEST_F(CameraFraming, HeroAtEachWallOnEveryScreenShape) {
    struct Shape {
        const char* name;
        int width, height;
    } shapes[] = {{"9:21", 900, 2100}, {"9:20", 900, 2000}, {"9:16", 900, 1600},
                  {"2:3", 1000, 1500}, {"3:4", 1200, 1600}, {"9:19.5", 900, 1950}};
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
    const float half = rig->fieldOfView() * 0.5f * kDeg2Rad;
    const float eps = 0.03f, held = 0.005f;
    for (const Shape& s : shapes) {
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
            const View view(focus->transform().position(), rig->followOffset(), rig->fieldOfView(),
                            static_cast<float>(s.width) / static_cast<float>(s.height));
            // The hero stands inside its room: a share of the half view to either side, and of
            // the half field of view above and below the middle.
            Vec2 on = view.Screen(hero->transform().position());
            float side = std::fabs(on.x);
            float upDown = on.y * std::tan(half);  // tan of the angle off the middle
            EXPECT_LE(side, CameraFocus::kHeroRoomSide + eps) << "the hero is too near the screen's side";
            EXPECT_LE(upDown, std::tan(half * CameraFocus::kHeroRoomAhead) + eps) << "the hero is too near the top";
            EXPECT_GE(upDown, -std::tan(half * CameraFocus::kHeroRoomBehind) - eps) << "the hero is too near the bottom";
            bool heldBySide = side >= CameraFocus::kHeroRoomSide - held;
            bool heldUpDown = upDown >= std::tan(half * CameraFocus::kHeroRoomAhead) - held ||
                              upDown <= -std::tan(half * CameraFocus::kHeroRoomBehind) + held;
            // Ground beyond the walls at the screen's edges, level with the middle of the view.
            float beyondLeft = walls.min.x - view.Ground(-1, 0).x;
            float beyondRight = view.Ground(1, 0).x - walls.max.x;
            float beyondNear = walls.min.z - view.Ground(0, -1).z;
            float beyondFar = view.Ground(0, 1).z - walls.max.z;
            if (!heldBySide) {
                EXPECT_LE(beyondLeft, marginSide + eps) << "too much ground beyond the left wall";
                EXPECT_LE(beyondRight, marginSide + eps) << "too much ground beyond the right wall";
            }
            if (!heldUpDown) {
                EXPECT_LE(beyondNear, marginNear + eps) << "too much ground beyond the near wall";
                EXPECT_LE(beyondFar, marginFar + eps) << "too much ground beyond the far wall";
            }
            // At a wall the view goes as far as its margin allows (or the hero's room holds it).
            if (p.wallX < 0 && !heldBySide) EXPECT_NEAR(beyondLeft, marginSide, eps);
            if (p.wallX > 0 && !heldBySide) EXPECT_NEAR(beyondRight, marginSide, eps);
            if (p.wallZ < 0 && !heldUpDown) EXPECT_NEAR(beyondNear, marginNear, eps);
            if (p.wallZ > 0 && !heldUpDown) EXPECT_NEAR(beyondFar, marginFar, eps);
            EXPECT_EQ(hero->Level(), 1) << "the camera must keep its level-1 reach";
        }
    }
}

}  // namespace
}  // namespace pf
