// Cameras: screen/world conversions, rays, frustum tests, the camera rig's follow and shake, and
// renderers leaving the view. All headless (the screen is the 1080 x 1920 portrait default).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/assets.h"
#include "engine/camera.h"
#include "engine/render.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Checks the camera's maths against numbers worked out by hand and by converting points there and
// back, then steps a headless game to see how the camera rig and the visibility pass behave from
// frame to frame. The conversion, ray and frustum tests share one camera placement and need no
// step, since they ask the camera directly. The rig tests set a target, an offset and a gain, then
// read the camera's transform after a step. The visibility tests move a box between steps and
// count the notices its component gets.
class CameraTest : public test::HeadlessGame {
protected:
    // The creator's camera placement: (0, 12.8, -15.5), pitched down 15 degrees, 60 degrees.
    Camera* CreatorCamera() {
        GameObject* go = CreateGameObject("Main Camera");
        go->transform().SetPosition({0, 12.8f, -15.5f});
        go->transform().SetEulerAngles({15, 0, 0});
        auto* cam = go->AddComponent<Camera>();
        cam->fieldOfView = 60;
        return cam;
    }
};

// Compares the axes one by one, so a failure shows which of them is off. The failure is reported
// inside this helper, not at the caller, so the text in what has to tell the calls of a test
// apart.
void ExpectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST_F(CameraTest, HeadlessScreenIsPortraitPhoneSize) {
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    Vec4 safe = Screen::safeArea();
    EXPECT_EQ(safe, Vec4(0, 0, 1080, 1920));
}

TEST_F(CameraTest, SafeAreaAndWindowSizeComeFromOptions) {
    EngineOptions o = DefaultOptions();
    o.windowWidth = 720;
    o.windowHeight = 1280;
    o.safeAreaGiven = true;
    float sa[4] = {0, 60, 720, 1160};
    std::copy(sa, sa + 4, o.safeArea);
    Reboot(o);
    EXPECT_EQ(Screen::width(), 720);
    EXPECT_EQ(Screen::height(), 1280);
    EXPECT_EQ(Screen::safeArea(), Vec4(0, 60, 720, 1160));
}

// Expected values worked out by hand: for d = p - camera, depth = d.(0, -sin15, cos15),
// height = d.(0, cos15, sin15), x = d.x; screen = (x / (depth tan30 aspect), height / (depth tan30))
// mapped from -1..1 onto 1080 x 1920.
TEST_F(CameraTest, WorldToScreenMatchesHandComputedCreatorView) {
    Camera* cam = CreatorCamera();
    struct Case { Vec3 world; Vec3 screen; };
    // For the origin, d = (0, -12.8, 15.5), so depth = 12.8 x 0.2588 + 15.5 x 0.9659 = 18.28 and
    // height = 15.5 x 0.2588 - 12.8 x 0.9659 = -8.35. Dividing by depth x tan30 = 10.56 gives
    // -0.791, and (1 - 0.791) x 960 is about 200.5: y counts up from the bottom of the screen. z
    // is the depth in world units, not a value from 0 to 1.
    const Case cases[] = {
        {{0, 0, 0}, {540.0f, 200.476f, 18.2847f}},
        {{3, 0, 0}, {812.813f, 200.476f, 18.2847f}},
        {{0, 2, 5}, {540.0f, 582.79f, 22.5967f}},
        {{-4, 1, 10}, {299.76f, 671.83f, 27.6852f}},
    };
    for (const Case& c : cases) {
        Vec3 s = cam->WorldToScreenPoint(c.world);
        EXPECT_NEAR(s.x, c.screen.x, 0.05f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.y, c.screen.y, 0.05f) << c.world.x << "," << c.world.y << "," << c.world.z;
        EXPECT_NEAR(s.z, c.screen.z, 0.001f) << c.world.x << "," << c.world.y << "," << c.world.z;
    }
}

TEST_F(CameraTest, ScreenAndWorldPointsRoundTrip) {
    Camera* cam = CreatorCamera();
    for (float x : {0.0f, 100.0f, 540.0f, 1079.0f})
        for (float y : {0.0f, 960.0f, 1919.0f})
            for (float depth : {0.5f, 18.0f, 250.0f}) {
                Vec3 w = cam->ScreenToWorldPoint({x, y, depth});
                Vec3 back = cam->WorldToScreenPoint(w);
                // The allowance stays at 0.02 up to depth 20 and then grows with it, to 0.25 at
                // depth 250, as the rounding of a float grows with its size. It covers x and y in
                // pixels and z in world units alike.
                ExpectNear(back, {x, y, depth}, 0.02f * std::max(1.0f, depth / 20.0f), "screen->world->screen");
            }
    for (Vec3 w : {Vec3(0, 0, 0), Vec3(-3, 1, 4), Vec3(5, -2, 30)}) {
        Vec3 s = cam->WorldToScreenPoint(w);
        ExpectNear(cam->ScreenToWorldPoint(s), w, 1e-3f, "world->screen->world");
    }
    // The screen point at a depth lies that far along the view axis.
    Vec3 centre = cam->ScreenToWorldPoint({540, 960, 10});
    ExpectNear(centre, Vec3(0, 12.8f, -15.5f) + cam->transform().forward() * 10.0f, 1e-4f, "centre at depth 10");
}

TEST_F(CameraTest, RayThroughCentreRunsAlongForward) {
    Camera* cam = CreatorCamera();
    Ray r = cam->ScreenPointToRay({540, 960});
    ExpectNear(r.origin, {0, 12.8f, -15.5f}, 1e-5f, "origin");
    ExpectNear(r.direction, cam->transform().forward(), 1e-5f, "direction");
    ExpectNear(r.direction, {0, -std::sin(15 * kDeg2Rad), std::cos(15 * kDeg2Rad)}, 1e-5f, "pitched 15 down");
    // Off-centre rays pass through the screen point at every depth.
    Ray corner = cam->ScreenPointToRay({0, 0});
    EXPECT_NEAR(glm::length(corner.direction), 1.0f, 1e-5f);
    Vec3 p = cam->ScreenToWorldPoint({0, 0, 7});
    // Depth 7 is measured along the view axis, so a corner point lies further than 7 from the
    // camera; only the normalised directions can be compared.
    Vec3 toP = glm::normalize(p - corner.origin);
    ExpectNear(toP, corner.direction, 1e-5f, "corner ray");
}

TEST_F(CameraTest, FrustumAcceptsWhatIsInViewOnly) {
    Camera* cam = CreatorCamera();
    struct Case { Vec3 centre; float half; bool visible; const char* what; };
    // At the origin's depth of 18.28 the view reaches 18.28 x tan30 x 1080 / 1920 = 5.94 to each
    // side. The box at 6 starts at 5.5 and so still counts, though its centre is outside; the one
    // at 7 starts at 6.5 and does not.
    const Case cases[] = {
        {{0, 0, 0}, 0.5f, true, "arena centre"},
        {{0, 12.8f, -20}, 0.5f, false, "behind the camera"},
        {{40, 0, 0}, 0.5f, false, "far to the right"},
        {{0, 0, 2000}, 1.0f, false, "past the far plane"},
        {{6.0f, 0, 0}, 0.5f, true, "straddling the right edge (5.94 m at this depth)"},
        {{7.0f, 0, 0}, 0.5f, false, "just past the right edge"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cam->IsVisible(Bounds::FromCenterExtents(c.centre, Vec3(c.half))), c.visible) << c.what;
    EXPECT_FALSE(cam->IsVisible(Bounds())) << "an empty box is never seen";
}

TEST_F(CameraTest, MainIsTheFirstEnabledCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = CreatorCamera();
    Camera* b = CreatorCamera();
    EXPECT_EQ(Camera::main(), a);
    a->SetEnabled(false);
    EXPECT_EQ(Camera::main(), b);
    b->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    a->SetEnabled(true);
    EXPECT_EQ(Camera::main(), a);
}

class CameraRigTest : public CameraTest {
protected:
    void SetUp() override {
        CameraTest::SetUp();
        target = CreateGameObject("hero");
        target->transform().SetPosition({2, 0, 3});
        GameObject* go = CreateGameObject("rig");
        cam = go->AddComponent<Camera>();
        // The rig is handed no camera: it drives the one on its own object, so both have to be
        // added to go.
        rig = go->AddComponent<CameraRig>();
        rig->SetFollow(&target->transform());
        rig->SetFollowOffset({0, 9, -7});
        rig->SetFieldOfView(48);
    }
    GameObject* target = nullptr;
    Camera* cam = nullptr;
    CameraRig* rig = nullptr;
};

TEST_F(CameraRigTest, FollowsTargetAtOffsetAndLooksAtIt) {
    Step(2);
    Transform& t = cam->transform();
    ExpectNear(t.position(), Vec3(2, 9, -4), 1e-5f, "target + offset");
    // With the camera at target + offset, the way back to the target is the offset negated, (0,
    // -9, 7).
    ExpectNear(t.forward(), glm::normalize(Vec3(0, -9, 7)), 1e-5f, "looks at the target");
    EXPECT_FLOAT_EQ(cam->fieldOfView, 48);
    // The target projects onto the centre of the screen.
    Vec3 s = cam->WorldToScreenPoint(target->transform().position());
    EXPECT_NEAR(s.x, 540, 0.01f);
    EXPECT_NEAR(s.y, 960, 0.01f);

    target->transform().SetPosition({-1, 0.5f, 10});
    rig->SetFollowOffset({0, 12, -9});
    rig->SetFieldOfView(55);
    // One step is enough to arrive: (-1, 0.5, 10) + (0, 12, -9) = (-1, 12.5, 1). A follow that
    // eased towards its goal would still be on its way and fail here.
    Step();
    ExpectNear(t.position(), Vec3(-1, 12.5f, 1), 1e-5f, "moved with target and new offset");
    EXPECT_FLOAT_EQ(cam->fieldOfView, 55);
}

TEST_F(CameraRigTest, ShakeMovesSmoothlyAndAmplitudeZeroKeepsStill) {
    Step(2);
    Vec3 still = cam->transform().position();
    Quat stillRot = cam->transform().rotation();
    for (int i = 0; i < 30; ++i) {
        Step();
        ExpectNear(cam->transform().position(), still, 0.0f, "amplitude 0 keeps the camera still");
    }
    rig->SetAmplitudeGain(3);
    float maxDev = 0, maxStep = 0;
    // Starting from rest makes the first shaken frame count as a step too, so a jump when the gain
    // is turned up is also caught.
    Vec3 prev = still;
    for (int i = 0; i < 30; ++i) {
        Step();
        Vec3 p = cam->transform().position();
        maxDev = std::max(maxDev, glm::length(p - still));
        maxStep = std::max(maxStep, glm::length(p - prev));
        prev = p;
    }
    // The square root of 3 is the diagonal with all three axes at full swing, and 1.5 leaves room
    // above it: 3 x 1.732 x 1.5 = 7.79 times kShakeMetres. The bounds below are shares of this, so
    // they follow when the constant changes.
    float reach = 3 * CameraRig::kShakeMetres * std::sqrt(3.0f) * 1.5f;
    EXPECT_GT(maxDev, 0.05f * reach) << "the camera shakes";
    EXPECT_LT(maxDev, reach) << "within the amplitude";
    EXPECT_LT(maxStep, 0.6f * reach) << "smooth noise, not a jump every frame";
    rig->SetAmplitudeGain(0);
    // Rest is expected after a single step, so any shake left behind in the transform would fail
    // here.
    Step();
    ExpectNear(cam->transform().position(), still, 1e-6f, "back at rest");
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped; 1 means equal.
    EXPECT_NEAR(std::fabs(glm::dot(cam->transform().rotation(), stillRot)), 1.0f, 1e-6f);
}

// Counts OnBecameInvisible on the renderer's object.
class InvisibleCounter : public Component {
    PF_TYPE(InvisibleCounter)
public:
    void OnBecameInvisible() override { ++count; }
    int count = 0;
};

TEST_F(CameraTest, RendererLeavingEveryViewIsToldOnce) {
    CreatorCamera();
    const Mesh& cube = Assets::Load<Mesh>("models/test_cube.gltf");
    GameObject* box = CreateGameObject("box");
    auto* mr = box->AddComponent<MeshRenderer>();
    mr->SetMesh(&cube);
    auto* counter = box->AddComponent<InvisibleCounter>();
    GameObject* far = CreateGameObject("never seen");
    far->transform().SetPosition({500, 0, 0});
    far->AddComponent<MeshRenderer>()->SetMesh(&cube);
    auto* farCounter = far->AddComponent<InvisibleCounter>();

    Step();
    EXPECT_TRUE(mr->isVisible());
    box->transform().SetPosition({0, 0, -60});  // behind the camera
    Step();
    EXPECT_FALSE(mr->isVisible());
    EXPECT_EQ(counter->count, 1);
    Step(3);
    EXPECT_EQ(counter->count, 1) << "told once, not every frame";
    box->transform().SetPosition({0, 0, 0});
    // The box has to be seen by a pass before it can leave again. Without this step the move to
    // -80 would go from unseen to unseen, and the count would stay at 1.
    Step();
    box->transform().SetPosition({-80, 0, 0});
    Step();
    EXPECT_EQ(counter->count, 2);
    EXPECT_EQ(farCounter->count, 0) << "a renderer never seen does not become invisible";
}

// A renderer nobody listens to is not looked at by the visibility pass: asked, it answers for
// where it is now, under the cameras of the last pass; a listener added later hears only what
// happens from the pass that first sees it.
TEST_F(CameraTest, RendererWithoutListenerAnswersWhenAsked) {
    CreatorCamera();
    const Mesh& cube = Assets::Load<Mesh>("models/test_cube.gltf");
    GameObject* box = CreateGameObject("box");
    auto* mr = box->AddComponent<MeshRenderer>();
    mr->SetMesh(&cube);
    EXPECT_FALSE(mr->isVisible()) << "no pass has seen the camera yet";
    Step();
    EXPECT_TRUE(mr->isVisible());
    box->transform().SetPosition({0, 0, -60});  // behind the camera
    EXPECT_FALSE(mr->isVisible()) << "where it is now, not where the pass saw it";
    box->transform().SetPosition({0, 0, 0});
    EXPECT_TRUE(mr->isVisible());
    mr->SetEnabled(false);
    EXPECT_FALSE(mr->isVisible()) << "a disabled renderer is never visible";
    mr->SetEnabled(true);

    // The box is in view of this pass, but nobody listens yet, so the move away after the counter
    // is added goes unreported. The pass with the box back at the origin is the first that counts
    // for it.
    Step();
    auto* counter = box->AddComponent<InvisibleCounter>();
    box->transform().SetPosition({0, 0, -60});
    Step();
    EXPECT_EQ(counter->count, 0) << "not seen by a pass since it listens";
    box->transform().SetPosition({0, 0, 0});
    Step();
    box->transform().SetPosition({0, 0, -60});
    Step();
    EXPECT_EQ(counter->count, 1);
}

}  // namespace
}  // namespace pf
