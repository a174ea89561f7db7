// The UI toolkit: layout, drawing, touch routing between UI and 3D objects, buttons bound in
// scene files, the joystick, and a real rendered frame with text.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "engine/ui/ui_draw.h"
#include "support/headless_game.h"

namespace pf {
namespace {

class UiPointerProbe : public Component {
    PF_TYPE(UiPointerProbe)
public:
    int downs = 0, ups = 0;
    void OnPointerDown() override { ++downs; }
    void OnPointerUp() override { ++ups; }
};
PF_REGISTER_COMPONENT(UiPointerProbe);

class ClickCounter : public Component {
    PF_TYPE(ClickCounter)
public:
    int clicks = 0;
    void Add() { ++clicks; }
    void DescribeMethods(Methods& m) override { m("Add", this, &ClickCounter::Add); }
};
PF_REGISTER_COMPONENT(ClickCounter);

GameObject* MakeCanvas(int sortOrder = 0, const char* name = "Canvas") {
    GameObject* g = CreateGameObject(name);
    g->AddComponent<RectTransform>();
    g->AddComponent<Canvas>()->sortOrder = sortOrder;
    return g;
}

// An element placed by its lower-left corner in the parent (anchors and pivot at 0, 0).
RectTransform* MakeBox(GameObject* parent, const char* name, Vec2 pos, Vec2 size) {
    GameObject* g = CreateGameObject(name, &parent->transform());
    auto* r = g->AddComponent<RectTransform>();
    r->SetAnchorMin({0, 0});
    r->SetAnchorMax({0, 0});
    r->SetPivot({0, 0});
    r->SetAnchoredPosition(pos);
    r->SetSizeDelta(size);
    return r;
}

Button* MakeButton(GameObject* parent, const char* name, Vec2 pos, Vec2 size, int* clicks) {
    RectTransform* r = MakeBox(parent, name, pos, size);
    r->gameObject().AddComponent<Image>();
    Button* b = r->gameObject().AddComponent<Button>();
    b->onClick.Add([clicks] { ++*clicks; });
    return b;
}

void ExpectRect(const UiRect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 0.01f);
    EXPECT_NEAR(r.y, y, 0.01f);
    EXPECT_NEAR(r.width, w, 0.01f);
    EXPECT_NEAR(r.height, h, 0.01f);
}

class UiTest : public test::HeadlessGame {
protected:
    void Press(Vec2 p, int finger = 0) { Input::InjectTouch(finger, p, TouchPhase::Began); Step(); }
    void MoveTo(Vec2 p, int finger = 0) { Input::InjectTouch(finger, p, TouchPhase::Moved); Step(); }
    void Release(Vec2 p, int finger = 0) { Input::InjectTouch(finger, p, TouchPhase::Ended); Step(); }
    void Tap(Vec2 p) { Press(p); Release(p); }

    // A camera looking down +z at a 2 m cube in the middle of the screen.
    UiPointerProbe* MakeCubeUnderCamera() {
        GameObject* cam = CreateGameObject("Camera");
        cam->transform().SetPosition({0, 0, -10});
        cam->AddComponent<Camera>();
        GameObject* cube = CreateGameObject("Cube");
        cube->AddComponent<BoxCollider>()->size = Vec3(2);
        auto* probe = cube->AddComponent<UiPointerProbe>();
        Step();
        return probe;
    }
    Vec2 Center() const { return {Screen::width() * 0.5f, Screen::height() * 0.5f}; }
};

// ---- layout ---------------------------------------------------------------------------------

struct LayoutCase {
    int screenW, screenH;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    UiRect expected;
};

TEST_F(UiTest, RectanglesFollowAnchorsPivotAndScreenScale) {
    const LayoutCase cases[] = {
        // corner-placed, on the reference screen and on one half its size
        {1080, 1920, {0, 0}, {0, 0}, {0, 0}, {100, 200}, {300, 400}, {100, 200, 300, 400}},
        {720, 1280, {0, 0}, {0, 0}, {0, 0}, {150, 300}, {300, 450}, {100, 200, 200, 300}},
        // stretched with a margin of 50 on every side
        {1080, 1920, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100}, {50, 50, 980, 1820}},
        // hung from the top-right corner
        {1080, 1920, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 100}, {970, 1810, 100, 100}},
        // a wider phone: the reference fits the height, the canvas gets wider
        {1440, 1920, {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 0}, {200, 100}, {620, 0, 200, 100}},
    };
    for (const auto& c : cases) {
        EngineOptions o = DefaultOptions();
        o.windowWidth = c.screenW;
        o.windowHeight = c.screenH;
        Reboot(o);
        GameObject* canvas = MakeCanvas();
        GameObject* g = CreateGameObject("Box", &canvas->transform());
        auto* r = g->AddComponent<RectTransform>();
        r->SetAnchorMin(c.anchorMin);
        r->SetAnchorMax(c.anchorMax);
        r->SetPivot(c.pivot);
        r->SetAnchoredPosition(c.pos);
        r->SetSizeDelta(c.size);
        SCOPED_TRACE(testing::Message() << c.screenW << "x" << c.screenH << " pos " << c.pos.x << "," << c.pos.y);
        ExpectRect(r->screenRect(), c.expected.x, c.expected.y, c.expected.width, c.expected.height);
    }
}

TEST_F(UiTest, ScaleOfAParentCarriesItsChildrenAndScreenPointsMapBack) {
    GameObject* canvas = MakeCanvas();
    GameObject* panel = CreateGameObject("Panel", &canvas->transform());
    auto* pr = panel->AddComponent<RectTransform>();
    pr->SetSizeDelta({500, 500});  // centred
    panel->transform().SetLocalScale({2, 2, 1});
    RectTransform* child = MakeBox(panel, "Child", {0, 0}, {100, 100});
    ExpectRect(pr->screenRect(), 40, 460, 1000, 1000);
    ExpectRect(child->screenRect(), 40, 460, 200, 200);

    // Putting an element at a screen point puts its pivot there, whatever the parents' scale.
    child->SetPivot({0.5f, 0.5f});
    child->SetScreenPosition({300, 700});
    Vec2 c = child->screenCenter();
    EXPECT_NEAR(c.x, 300, 0.01f);
    EXPECT_NEAR(c.y, 700, 0.01f);
    EXPECT_TRUE(child->ContainsScreenPoint({300 + 99, 700}));
    EXPECT_FALSE(child->ContainsScreenPoint({300 + 101, 700}));
}

// ---- drawing --------------------------------------------------------------------------------

TEST_F(UiTest, ImagesFillFromTheLeftAndTextStaysInItsBox) {
    GameObject* canvas = MakeCanvas();
    RectTransform* bar = MakeBox(canvas, "Bar", {100, 100}, {400, 50});
    Image* img = bar->gameObject().AddComponent<Image>();
    img->SetFillAmount(0.25f);
    UiDrawList list;
    UI::DrawTo(list);
    ASSERT_EQ(list.vertices().size(), 4u);
    float minX = 1e9f, maxX = -1e9f;
    for (auto& v : list.vertices()) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    EXPECT_NEAR(minX, 100, 0.01f);
    EXPECT_NEAR(maxX, 200, 0.01f);

    img->SetFillAmount(0);
    RectTransform* label = MakeBox(canvas, "Label", {100, 500}, {600, 120});
    Text* t = label->gameObject().AddComponent<Text>();
    t->SetText("Level - 4");
    t->SetFontSize(80);
    UiDrawList plain;
    UI::DrawTo(plain);
    const size_t glyphs = 7;  // the spaces draw nothing
    ASSERT_EQ(plain.vertices().size(), glyphs * 4);
    for (auto& v : plain.vertices()) {
        EXPECT_GE(v.x, 100 - 0.5f);
        EXPECT_LE(v.x, 700 + 0.5f);
        EXPECT_GE(v.y, 500 - 0.5f);
        EXPECT_LE(v.y, 620 + 0.5f);
    }
    ASSERT_FALSE(plain.commands().empty());
    EXPECT_NE(plain.commands()[0].texture, nullptr);  // the glyph atlas

    // The outline is eight shifted copies under the text.
    t->SetOutline(true);
    UiDrawList outlined;
    UI::DrawTo(outlined);
    EXPECT_EQ(outlined.vertices().size(), glyphs * 4 * 9);
    EXPECT_EQ(outlined.vertices().front().r, 0);
    EXPECT_EQ(outlined.vertices().back().r, 255);

    // A label is laid out again whenever its text, size or box changes (and only then).
    t->SetOutline(false);
    t->SetText("Level - 12");
    UiDrawList longer;
    UI::DrawTo(longer);
    EXPECT_EQ(longer.vertices().size(), (glyphs + 1) * 4);
    t->SetFontSize(40);
    UiDrawList smaller;
    UI::DrawTo(smaller);
    ASSERT_EQ(smaller.vertices().size(), longer.vertices().size());
    EXPECT_LT(smaller.vertices()[2].y - smaller.vertices()[0].y, longer.vertices()[2].y - longer.vertices()[0].y);
    label->SetAnchoredPosition(label->anchoredPosition() + Vec2(0, -100));
    UiDrawList moved;
    UI::DrawTo(moved);
    ASSERT_EQ(moved.vertices().size(), smaller.vertices().size());
    EXPECT_NEAR(moved.vertices()[0].y, smaller.vertices()[0].y - 100, 0.01f);
    // A shorter text leaves nothing of the longer one behind.
    t->SetText("Lv 3");
    UiDrawList shorter;
    UI::DrawTo(shorter);
    EXPECT_EQ(shorter.vertices().size(), 3u * 4);
}

// The drawing keeps each label's layout, and about as many as there are labels: labels that come
// and go on ever new object slots (a long fight) leave no layouts behind.
TEST_F(UiTest, LabelsThatComeAndGoLeaveNoLayoutsBehind) {
    GameObject* canvas = MakeCanvas();
    Text* kept = MakeBox(canvas, "Kept", {100, 100}, {600, 120})->gameObject().AddComponent<Text>();
    kept->SetText("Level 7");
    std::vector<GameObject*> fillers;
    for (int i = 0; i < 2000; ++i) {
        Text* t = MakeBox(canvas, "Passing", {100, 300}, {600, 120})->gameObject().AddComponent<Text>();
        t->SetText("Lv " + std::to_string(i));
        UiDrawList list;
        UI::DrawTo(list);
        Destroy(&t->gameObject());
        Step();
        fillers.push_back(CreateGameObject("Filler"));  // takes the label's slot: the next label gets a new one
    }
    EXPECT_LE(UiDraw::KeptLayouts(), 130u);
    UiDrawList list;
    UI::DrawTo(list);
    EXPECT_EQ(list.vertices().size(), 6u * 4);  // "Level 7" is still laid out right
}

// ---- routing --------------------------------------------------------------------------------

TEST_F(UiTest, ATouchOnAButtonOverA3DObjectReachesOnlyTheButton) {
    UiPointerProbe* cube = MakeCubeUnderCamera();
    GameObject* canvas = MakeCanvas();
    int clicks = 0;
    MakeButton(canvas, "Button", Center() - Vec2(100), {200, 200}, &clicks);

    Tap(Center());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(cube->downs, 0);
    EXPECT_EQ(cube->ups, 0);
    EXPECT_FALSE(UI::IsTouchOnUI(0));  // the touch is over

    // Beside the button, still over the cube (its face shows about 360 pixels wide), the cube gets it.
    Tap(Center() + Vec2(0, 140));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(cube->downs, 1);
    EXPECT_EQ(cube->ups, 1);
}

TEST_F(UiTest, APressThatBeganOnAnObjectIsReleasedOnItWhereverItEnds) {
    UiPointerProbe* cube = MakeCubeUnderCamera();
    GameObject* canvas = MakeCanvas();
    int clicks = 0;
    MakeButton(canvas, "Button", {0, 0}, {300, 300}, &clicks);

    Press(Center());
    EXPECT_EQ(cube->downs, 1);
    MoveTo({150, 150});
    Release({150, 150});  // over the button
    EXPECT_EQ(cube->ups, 1);
    EXPECT_EQ(clicks, 0);

    // A press that begins on nothing releases nothing.
    Press({900, 1800});
    Release(Center());
    EXPECT_EQ(cube->downs, 1);
    EXPECT_EQ(cube->ups, 1);
}

TEST_F(UiTest, TwoFingersEachKeepWhatTheyPressed) {
    UiPointerProbe* cube = MakeCubeUnderCamera();
    GameObject* canvas = MakeCanvas();
    int clicks = 0;
    MakeButton(canvas, "Button", {0, 0}, {300, 300}, &clicks);

    Press({150, 150}, 0);  // the button
    Press(Center(), 1);    // the cube
    EXPECT_TRUE(UI::IsTouchOnUI(0));
    EXPECT_FALSE(UI::IsTouchOnUI(1));
    EXPECT_EQ(cube->downs, 1);

    Release(Center(), 1);
    EXPECT_EQ(cube->ups, 1);
    EXPECT_TRUE(UI::IsTouchOnUI(0));  // the first finger still holds the button
    EXPECT_EQ(clicks, 0);
    Release({150, 150}, 0);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(UI::IsTouchOnUI(0));

    // The same finger again after its release starts a new press.
    Press(Center(), 0);
    Release(Center(), 0);
    EXPECT_EQ(cube->downs, 2);
    EXPECT_EQ(cube->ups, 2);
    EXPECT_EQ(clicks, 1);
}

struct BlockCase {
    const char* what;
    void (*setup)(GameObject& button);
    int clicks, cubeDowns;
};

TEST_F(UiTest, OpacityGroupsAndCanvasesDecideWhoGetsTheTouch) {
    const BlockCase cases[] = {
        {"plain button", [](GameObject&) {}, 1, 0},
        {"group lets touches through", [](GameObject& b) { b.AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); }, 0, 1},
        {"group fully transparent", [](GameObject& b) { b.AddComponent<CanvasGroup>()->SetAlpha(0); }, 0, 1},
        {"group on the canvas lets touches through",
         [](GameObject& b) { b.transform().parent()->gameObject().AddComponent<CanvasGroup>()->SetBlocksRaycasts(false); }, 0, 1},
        {"group not interactable: blocks but no click", [](GameObject& b) { b.AddComponent<CanvasGroup>()->SetInteractable(false); }, 0, 0},
        {"button not interactable: blocks but no click", [](GameObject& b) { b.GetComponent<Button>()->SetInteractable(false); }, 0, 0},
        {"canvas disabled", [](GameObject& b) { b.transform().parent()->gameObject().GetComponent<Canvas>()->SetEnabled(false); }, 0, 1},
        {"image takes no touches, the button still does", [](GameObject& b) { b.GetComponent<Image>()->SetRaycastTarget(false); }, 1, 0},
        {"button object inactive", [](GameObject& b) { b.SetActive(false); }, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reboot(DefaultOptions());
        UiPointerProbe* cube = MakeCubeUnderCamera();
        GameObject* canvas = MakeCanvas();
        int clicks = 0;
        Button* b = MakeButton(canvas, "Button", Center() - Vec2(150), {300, 300}, &clicks);
        c.setup(b->gameObject());
        Tap(Center());
        EXPECT_EQ(clicks, c.clicks);
        EXPECT_EQ(cube->downs, c.cubeDowns);
    }
}

TEST_F(UiTest, TheTopMostElementTakesTheTouch) {
    // Later siblings lie on top; a canvas with a higher sort order lies over one made later.
    GameObject* high = MakeCanvas(5, "High");
    GameObject* low = MakeCanvas(0, "Low");
    int a = 0, b = 0, c = 0;
    MakeButton(low, "A", {100, 100}, {400, 400}, &a);
    MakeButton(low, "B", {300, 300}, {400, 400}, &b);
    MakeButton(high, "C", {600, 600}, {200, 200}, &c);
    Tap({350, 350});  // A and B overlap here
    Tap({150, 150});  // only A
    Tap({650, 650});  // B and C overlap here
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
}

TEST_F(UiTest, AButtonClicksOnlyWhenReleasedOverItAndLooksPressedMeanwhile) {
    GameObject* canvas = MakeCanvas();
    int clicks = 0;
    Button* b = MakeButton(canvas, "Button", {100, 100}, {300, 300}, &clicks);
    Press({200, 200});
    EXPECT_TRUE(b->isPressed());
    EXPECT_LT(b->CurrentTint().r, 1.0f);
    MoveTo({800, 800});
    Release({800, 800});
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(b->CurrentTint(), Color(1, 1, 1, 1));
    // A press and a release queued for the same frame still make one click.
    Input::InjectTouch(0, {200, 200}, TouchPhase::Began);
    Input::InjectTouch(0, {200, 200}, TouchPhase::Ended);
    Step(2);
    EXPECT_EQ(clicks, 1);
}

// ---- buttons bound in scene files ----------------------------------------------------------

class UiSceneTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        EngineOptions o = DefaultOptions();
        o.assetsDir = std::string(PARTFORGE_TEST_FIXTURES) + "/ui";
        Reboot(o);
    }
    ClickCounter* Counter(const char* id) { return scene().FindBySceneId(id)->GetComponent<ClickCounter>(); }
};

TEST_F(UiSceneTest, SceneFileHandlersRunOnClickAndBadOnesAreReported) {
    Log::StartCapture();
    LoadScene("Buttons");
    Step();
    Tap({200, 200});  // "play": the scene's counter and the one inside the template instance
    EXPECT_EQ(Counter("counter")->clicks, 1);
    EXPECT_EQ(Counter("hud.inner")->clicks, 1);
    Tap({200, 700});  // the template's own button, bound relative to its instance
    EXPECT_EQ(Counter("hud.inner")->clicks, 2);
    Tap({700, 200});  // bound to a handler that does not exist
    EXPECT_EQ(Counter("counter")->clicks, 1);
    bool reported = false;
    for (auto& line : Log::Captured())
        if (line.find("#counter/ClickCounter.Missing") != std::string::npos && line.find("no handler 'Missing'") != std::string::npos &&
            line.find("Add") != std::string::npos)
            reported = true;
    Log::StopCapture();
    EXPECT_TRUE(reported) << "a bad binding names the binding, the missing handler and the ones there are";
}

// ---- joystick -------------------------------------------------------------------------------

class JoystickTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* canvas = MakeCanvas();
        RectTransform* area = MakeBox(canvas, "Area", {0, 0}, {1080, 900});
        RectTransform* base = MakeBox(&area->gameObject(), "Base", {0, 0}, {300, 300});
        base->SetPivot({0.5f, 0.5f});
        base->SetAnchoredPosition({540, 300});
        base->gameObject().AddComponent<Image>()->SetRaycastTarget(false);
        GameObject* knobGo = CreateGameObject("Knob", &base->transform());
        knob = knobGo->AddComponent<RectTransform>();
        knob->SetSizeDelta({120, 120});
        knobGo->AddComponent<Image>()->SetRaycastTarget(false);
        stick = area->gameObject().AddComponent<Joystick>();
        stick->SetPictures(base, knob);
        baseRt = base;
        Step();
    }
    Joystick* stick = nullptr;
    RectTransform* baseRt = nullptr;
    RectTransform* knob = nullptr;
};

TEST_F(JoystickTest, BaseAppearsUnderTheThumbAndTheKnobGivesTheAxes) {
    EXPECT_FALSE(baseRt->gameObject().activeSelf());  // hidden while idle

    const Vec2 land{300, 400};
    Press(land);
    EXPECT_TRUE(baseRt->gameObject().activeSelf());
    EXPECT_NEAR(baseRt->screenCenter().x, land.x, 0.01f);
    EXPECT_NEAR(baseRt->screenCenter().y, land.y, 0.01f);
    EXPECT_EQ(stick->Direction(), Vec2(0));

    struct Drag {
        Vec2 offset;
        float h, v;
        Vec2 knobOffset;
    };
    const Drag drags[] = {
        {{300, 0}, 1, 0, {150, 0}},       // beyond the radius: clamped
        {{0, -75}, 0, -0.5f, {0, -75}},
        {{10, 0}, 0, 0, {10, 0}},         // inside the dead zone
        {{-90, 120}, -0.6f, 0.8f, {-90, 120}},
    };
    for (const auto& d : drags) {
        MoveTo(land + d.offset);
        SCOPED_TRACE(testing::Message() << "drag " << d.offset.x << "," << d.offset.y);
        EXPECT_NEAR(stick->Horizontal(), d.h, 1e-4f);
        EXPECT_NEAR(stick->Vertical(), d.v, 1e-4f);
        EXPECT_NEAR(knob->screenCenter().x, land.x + d.knobOffset.x, 0.01f);
        EXPECT_NEAR(knob->screenCenter().y, land.y + d.knobOffset.y, 0.01f);
    }
    Release(land + Vec2(-90, 120));
    EXPECT_EQ(stick->Direction(), Vec2(0));
    EXPECT_FALSE(baseRt->gameObject().activeSelf());
    EXPECT_EQ(baseRt->anchoredPosition(), Vec2(540, 300));
}

TEST_F(JoystickTest, KeysAndTheOverrideDriveItToo) {
    Input::InjectKey(Key::D, true);
    Input::InjectKey(Key::W, true);
    Step();
    EXPECT_NEAR(stick->Horizontal(), 0.70710678f, 1e-5f);
    EXPECT_NEAR(stick->Vertical(), 0.70710678f, 1e-5f);
    Input::InjectKey(Key::W, false);
    Input::InjectKey(Key::Left, true);  // D and Left cancel out
    Step();
    EXPECT_EQ(stick->Direction(), Vec2(0));
    stick->SetOverride({0.3f, -0.2f});
    EXPECT_EQ(stick->Direction(), Vec2(0.3f, -0.2f));
    stick->ClearOverride();
    Input::InjectKey(Key::D, false);
    Step();
    EXPECT_EQ(stick->Direction(), Vec2(-1, 0));
}

// ---- a rendered frame -----------------------------------------------------------------------

class UiWindowTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        EngineOptions o = DefaultOptions();
        o.headless = false;
        o.windowWidth = 540;
        o.windowHeight = 960;
        try {
            Reboot(o);
        } catch (const std::exception& e) {
            GTEST_SKIP() << "no GL here: " << e.what();
        }
        if (!RenderModule::Get().hasGL()) GTEST_SKIP() << "no GL here";
    }
    std::vector<uint8_t> Capture() {
        RenderModule::Get().RequestCapture();
        Step();
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(RenderModule::Get().ReadPixels(px, w, h));
        return px;
    }
};

TEST_F(UiWindowTest, AScreenshotOfAPanelShowsItsText) {
    GameObject* canvas = MakeCanvas();
    RectTransform* panel = MakeBox(canvas, "Panel", {0, 0}, Canvas::OverlaySize());
    panel->gameObject().AddComponent<Image>()->SetColor({0.1f, 0.1f, 0.2f, 1});
    RectTransform* label = MakeBox(&panel->gameObject(), "Label", {140, 860}, {800, 200});
    Text* text = label->gameObject().AddComponent<Text>();
    text->SetFontSize(150);
    text->SetColor({1, 1, 1, 1});

    // Bright pixels inside and outside the label's box, read from the drawn frame.
    auto countBright = [&](int& inside, int& outside) {
        RenderModule::Get().RequestCapture();
        Step();
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(RenderModule::Get().ReadPixels(px, w, h));
        ASSERT_EQ(w, 540);
        UiRect box = label->screenRect();
        inside = outside = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                if (p[0] < 200 || p[1] < 200 || p[2] < 200) continue;
                Vec2 s{x + 0.5f, h - y - 0.5f};  // rows come top first
                (box.Contains(s) ? inside : outside)++;
            }
    };
    int in = 0, out = 0;
    countBright(in, out);
    EXPECT_EQ(in, 0);
    text->SetText("HELLO");
    countBright(in, out);
    const float boxPixels = label->screenRect().width * label->screenRect().height;
    EXPECT_GT(in, boxPixels * 0.05f) << "the letters cover part of their box";
    EXPECT_LT(in, boxPixels * 0.6f);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(RenderModule::Get().WriteScreenshot(DataFile("panel.png")), "");
}

// Pictures and text of a screen draw together, each picture as it looks drawn from its own
// texture (its edges repeating or clamped as its own sampling does), in every state it goes through.
TEST_F(UiWindowTest, PicturesDrawTogetherWithTextAndLookAsFromTheirOwnTextures) {
    auto picture = [](int w, int h, int seed) {
        std::vector<uint8_t> px(size_t(w * h) * 4);
        for (size_t i = 0; i < px.size(); i += 4) {
            uint32_t k = uint32_t(i / 4) * 2654435761u + uint32_t(seed) * 40503u;
            px[i] = uint8_t(k >> 24), px[i + 1] = uint8_t(k >> 16), px[i + 2] = uint8_t(k >> 8), px[i + 3] = 255;
        }
        return Texture::FromPixels(w, h, px);
    };
    auto repeating = picture(4, 4, 1), clamped = picture(4, 4, 2), nearest = picture(4, 4, 3), wide = picture(300, 2, 4);
    clamped->repeat = false;
    nearest->linearFilter = false;
    GameObject* canvas = MakeCanvas();
    struct Shown {
        const Texture* tex;
        Color color;
        RectTransform* box;
    };
    std::vector<Shown> shown;
    auto show = [&](const Texture* tex, Color color, Vec2 pos) {
        RectTransform* box = MakeBox(canvas, "Picture", pos, {300, 300});
        Image* img = box->gameObject().AddComponent<Image>();
        img->SetSprite(tex);
        img->SetColor(color);
        shown.push_back({tex, color, box});
        return img;
    };
    auto label = [&](Vec2 pos) {
        Text* t = MakeBox(canvas, "Label", pos, {300, 100})->gameObject().AddComponent<Text>();
        t->SetText("Picture");
        t->SetFontSize(60);
    };
    show(repeating.get(), {1, 1, 1, 1}, {40, 1500});
    label({40, 1400});
    show(clamped.get(), {1, 1, 1, 1}, {400, 1500});
    show(nullptr, {0.3f, 0.6f, 0.9f, 1}, {760, 1500});
    label({400, 1400});
    show(nearest.get(), {1, 1, 1, 1}, {40, 1000});
    show(wide.get(), {1, 1, 1, 1}, {400, 1000});
    // The same pictures drawn straight from their own textures, the UI hidden.
    auto matches = [&](const std::vector<uint8_t>& ui, const char* when) {
        canvas->SetActive(false);
        for (const Shown& s : shown) {
            UiRect r = s.box->screenRect();
            RenderModule::Get().UiLayer().AddQuad(s.tex, {r.x, r.y}, {r.x + r.width, r.y + r.height}, s.color);
        }
        std::vector<uint8_t> own = Capture();
        canvas->SetActive(true);
        for (const Shown& s : shown) {
            UiRect r = s.box->screenRect();
            int worst = 0;
            for (int y = int(r.y) + 2; y < int(r.y + r.height) - 2; ++y)
                for (int x = int(r.x) + 2; x < int(r.x + r.width) - 2; ++x)
                    for (int c = 0; c < 3; ++c) {
                        size_t i = (size_t(959 - y) * 540 + size_t(x)) * 4 + size_t(c);
                        worst = std::max(worst, std::abs(ui[i] - own[i]));
                    }
            EXPECT_LE(worst, 2) << when << ": the picture at " << r.x << "," << r.y;
        }
    };
    std::vector<uint8_t> first = Capture();
    EXPECT_EQ(RenderModule::Get().stats().drawCalls, 3) << "shared pictures and text, then the two of their own";
    matches(first, "first drawn");
    std::vector<uint8_t> grey(4 * 4 * 4, 90);
    repeating->SetPixels(4, 4, grey.data());
    matches(Capture(), "after new pixels");
    // The atlas keeps no copy of its pixels: after a lost context its glyphs and pictures are
    // drawn again, the very next frame the same.
    std::vector<uint8_t> before = Capture();
    RenderModule::Get().SimulateContextLoss();
    EXPECT_TRUE(Capture() == before) << "the frame after a lost context differs";

    // More pictures than their part of the atlas holds: some draw on their own for a while, and
    // every picture keeps its own pixels through the atlas starting over.
    for (auto& s : shown) s.box->gameObject().SetActive(false);
    shown.clear();
    std::vector<std::unique_ptr<Texture>> many;
    for (int i = 0; i < 12; ++i) {
        many.push_back(picture(256, 256, 10 + i));
        show(many.back().get(), {1, 1, 1, 1}, {40.0f + 250.0f * float(i % 4), 100.0f + 320.0f * float(i / 4)});
    }
    for (int frame = 0; frame < 3; ++frame) matches(Capture(), "with too many pictures");
}

}  // namespace
}  // namespace pf
