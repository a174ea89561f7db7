// The panel framework: the stack's call order, showing and hiding panels, element animations,
// transparency and touches, the safe area and the screen setters.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "support/headless_game.h"
#include "panels/animations_ui.h"
#include "panels/base_ui.h"
#include "panels/character_creator_ui_setter.h"
#include "panels/game_ui_setter.h"
#include "panels/new_character_ui_setter.h"
#include "panels/safe_area_ui.h"
#include "panels/stack_ui.h"
#include "panels/switchable_button_ui.h"

namespace pf {
namespace {

// One log shared by every ProbePanel, in call order. SetUp empties it, and tests that loop over
// cases empty it again for each case.
std::vector<std::string> g_calls;

// A panel that writes down what the stack asks of it, and shows or hides like the game's panels.
class ProbePanel : public BaseUI, public IPanelUI {
    PF_TYPE(ProbePanel)
public:
    // Push and Show have the same visible effect, as do Pop and Hide, so only the logged name
    // tells a test which of them the stack chose.
    void Push() override { g_calls.push_back(gameObject().Name() + ".Push"); ShowUI(); }
    void Show() override { g_calls.push_back(gameObject().Name() + ".Show"); ShowUI(); }
    void Pop() override { g_calls.push_back(gameObject().Name() + ".Pop"); HideUI(); }
    void Hide() override { g_calls.push_back(gameObject().Name() + ".Hide"); HideUI(); }
};
PF_REGISTER_COMPONENT(ProbePanel);

// Each test starts with a fresh root canvas, under which MakePanel and MakeElement hang their
// objects.
class PanelsTest : public test::HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        g_calls.clear();
        root = CreateGameObject("Root");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
    }
    // A panel with its own canvas and opacity group under the root canvas.
    ProbePanel* MakePanel(const char* name) {
        // Anchors from 0 to 1 with a zero size delta stretch the panel over the whole of its
        // parent. The object's name matters too, since it becomes the prefix of the log entries.
        GameObject* g = CreateGameObject(name, &root->transform());
        auto* r = g->AddComponent<RectTransform>();
        r->SetAnchorMin({0, 0});
        r->SetAnchorMax({1, 1});
        r->SetSizeDelta({0, 0});
        g->AddComponent<Canvas>();
        g->AddComponent<CanvasGroup>();
        return g->AddComponent<ProbePanel>();
    }
    // Fields are applied right after the component is added, before the test steps a frame, so the
    // element meets its first frame already configured.
    AnimationsUI* MakeElement(GameObject* parent, const char* name, const std::string& json) {
        GameObject* g = CreateGameObject(name, &parent->transform());
        g->AddComponent<RectTransform>()->SetSizeDelta({200, 100});
        auto* a = g->AddComponent<AnimationsUI>();
        ApplyFields(*a, json);
        return a;
    }
    // Defined further down, because the body needs the complete DesignerFields type.
    static void ApplyFields(Component& c, const std::string& json);
    // Replaced by tests that reboot the engine; MakePanel uses whatever root points to at the time
    // of the call.
    GameObject* root = nullptr;
};

// Sets designer fields as a scene file would: plain values from JSON, references and pictures by
// field name.
struct DesignerFields : Fields {
    // Keys are the field names a component passes in Describe. A field with no key here keeps the
    // value it had, so the JSON of a test needs only what differs from the defaults.
    nlohmann::json j = nlohmann::json::object();
    // Pointers are borrowed: the objects must live at least until Describe has run.
    std::map<std::string, const Object*> refs;
    std::map<std::string, const Asset*> assets;
    void Bool(const char* n, bool& v) override { if (j.contains(n)) v = j[n].get<bool>(); }
    void Int(const char* n, int& v) override { if (j.contains(n)) v = j[n].get<int>(); }
    void Float(const char* n, float& v) override { if (j.contains(n)) v = j[n].get<float>(); }
    void String(const char* n, std::string& v) override { if (j.contains(n)) v = j[n].get<std::string>(); }
    // Vec2 takes two numbers, Vec3 three and the other kinds four. A shorter JSON array sets only
    // the leading components and leaves the rest as they were.
    void Floats(const char* n, float* v, FloatKind k) override {
        if (!j.contains(n)) return;
        size_t count = k == FloatKind::Vec2 ? 2 : k == FloatKind::Vec3 ? 3 : 4;
        for (size_t i = 0; i < count && i < j[n].size(); ++i) v[i] = j[n][i].get<float>();
    }
    // The type check argument is not used, so a test must itself put an object of the right class
    // under each name.
    void ObjectRef(const char* n, RefBase& r, TypeCheck, const char*) override {
        if (refs.count(n)) r = RefBase(refs[n]);
    }
    // SetAsset wants a non-const pointer while the tests hold assets as const, hence the cast.
    void AssetField(const char* n, AssetRefBase& r, TypeCheck, const char*) override {
        if (assets.count(n)) r.SetAsset(const_cast<Asset*>(assets[n]));
    }
    // Lists and records stay untouched; a test that needs one has to fill it some other way.
    void List(const char*, ListAccess&) override {}
    void Record(const char*, RecordAccess&) override {}
};

// Describe hands every field to the visitor by name and reference, and the visitor writes the
// values in. Malformed JSON throws from parse and fails the test before any field is changed.
void PanelsTest::ApplyFields(Component& c, const std::string& json) {
    DesignerFields f;
    f.j = nlohmann::json::parse(json);
    c.Describe(f);
}

// ---- the stack ------------------------------------------------------------------------------

TEST_F(PanelsTest, TheStackCallsPanelsInTheirOrder) {
    // All three start outside the stack; their letters are the names that appear in the log and in
    // the steps below.
    ProbePanel* a = MakePanel("A");
    ProbePanel* b = MakePanel("B");
    ProbePanel* c = MakePanel("C");
    StackUI stack;
    struct Step {
        const char* op;  // "push X" or "pop"
        std::vector<std::string> calls;
        const char* popped;  // name of the returned panel, "" for none
        int count;
    };
    // The rows run in order on one stack, so each depends on the state its predecessors left.
    // Adding or moving a row changes what the later ones should expect.
    const Step steps[] = {
        {"pop", {}, "", 0},                           // an empty stack: nothing
        {"push A", {"A.Push"}, "", 1},                // onto an empty stack: only the new panel
        {"pop", {}, "", 1},                           // the first panel is never popped
        {"push B", {"A.Hide", "B.Push"}, "", 2},      // the one below is hidden first
        {"push C", {"B.Hide", "C.Push"}, "", 3},
        {"pop", {"C.Pop", "B.Show"}, "C", 2},         // popped, then the one below shown
        {"pop", {"B.Pop", "A.Show"}, "B", 1},
        {"pop", {}, "", 1},
    };
    std::map<std::string, ProbePanel*> panels{{"A", a}, {"B", b}, {"C", c}};
    for (const auto& s : steps) {
        // Emptied before each operation, so the comparison sees only the calls of this step,
        // including their order.
        g_calls.clear();
        std::string op = s.op;
        IPanelUI* popped = nullptr;
        // The panel's name starts at index 5, after "push ", so "push B" looks up "B".
        if (op == "pop") popped = stack.Pop();
        else stack.Push(panels[op.substr(5)]);
        SCOPED_TRACE(op);
        EXPECT_EQ(g_calls, s.calls);
        EXPECT_EQ(stack.Count(), s.count);
        // An empty name stands for a null result. The cast turns the ProbePanel pointer into its
        // IPanelUI base, the type the stack returns.
        if (std::string(s.popped).empty()) EXPECT_EQ(popped, nullptr);
        else EXPECT_EQ(popped, static_cast<IPanelUI*>(panels[s.popped]));
    }
    // After B and C are gone and the last pop is refused, A must still be on top.
    EXPECT_EQ(stack.Peek(), static_cast<IPanelUI*>(a));
}

// ---- showing and hiding ---------------------------------------------------------------------

TEST_F(PanelsTest, APanelStartsHiddenFadesInOverASecondAndHidesAtOnce) {
    ProbePanel* p = MakePanel("P");
    // The two elements differ in _isShowOnStart, which decides whether ShowUI starts them along
    // with the panel. Their finish positions differ as well, so one cannot be mistaken for the
    // other.
    AnimationsUI* onStart = MakeElement(&p->gameObject(), "OnStart",
        R"({"_isShowOnStart": true, "_isMoving": true, "_startPosition": [0, -500], "_finishPosition": [0, 0], "_timeOfMovement": 0.5})");
    AnimationsUI* manual = MakeElement(&p->gameObject(), "Manual",
        R"({"_isShowOnStart": false, "_isMoving": true, "_startPosition": [0, -500], "_finishPosition": [0, 200], "_timeOfMovement": 0.5})");
    // Both are put at their start position by hand, so a later (0, -500) means the element did not
    // move or has come back.
    onStart->GetComponent<RectTransform>()->SetAnchoredPosition({0, -500});
    manual->GetComponent<RectTransform>()->SetAnchoredPosition({0, -500});
    Canvas* canvas = p->GetComponent<Canvas>();
    CanvasGroup* group = p->GetComponent<CanvasGroup>();
    // MakePanel never touches the canvas's enabled flag, so it is the panel itself that starts out
    // hidden.
    EXPECT_FALSE(canvas->enabled());
    // Begins the fade from fully transparent, so the value measured halfway comes from the fade.
    group->SetAlpha(0);

    p->ShowUI();
    EXPECT_TRUE(canvas->enabled());
    EXPECT_TRUE(group->blocksRaycasts());
    StepSeconds(0.5f);
    // The bounds are wide on purpose of the check: halfway through, the alpha must be between the
    // ends, whatever curve the fade follows.
    EXPECT_GT(group->alpha(), 0.3f);
    EXPECT_LT(group->alpha(), 0.95f);
    // Brings the total to 1.05 s, a little past the one-second fade, so frame rounding cannot
    // leave it unfinished.
    StepSeconds(0.55f);
    EXPECT_FLOAT_EQ(group->alpha(), 1.0f);
    EXPECT_EQ(onStart->GetComponent<RectTransform>()->anchoredPosition(), Vec2(0, 0));
    EXPECT_EQ(manual->GetComponent<RectTransform>()->anchoredPosition(), Vec2(0, -500));  // not shown on start

    // Shown by hand for longer than its 0.5 s movement, so that it is away from its start position
    // when the panel hides.
    manual->Show();
    StepSeconds(0.6f);
    p->HideUI();
    // No frame is stepped after HideUI, so these checks demand that alpha, touches and canvas all
    // change within the call.
    EXPECT_EQ(group->alpha(), 0.0f);
    EXPECT_FALSE(group->blocksRaycasts());
    EXPECT_FALSE(canvas->enabled());
    // Every element jumps back, shown on start or not.
    EXPECT_EQ(onStart->GetComponent<RectTransform>()->anchoredPosition(), Vec2(0, -500));
    EXPECT_EQ(manual->GetComponent<RectTransform>()->anchoredPosition(), Vec2(0, -500));
}

TEST_F(PanelsTest, MovingElementsJumpBackOnHideWhileScalingOnesShrinkOverTime) {
    // Movement and scaling get different durations, 0.4 s and 0.6 s, so that each can be seen on
    // its own clock.
    AnimationsUI* both = MakeElement(root, "Both",
        R"({"_isMoving": true, "_isScaling": true, "_startPosition": [-300, 0], "_finishPosition": [100, 50],
            "_timeOfMovement": 0.4, "_timeOfScaling": 0.6, "_finishScale": 1.5})");
    RectTransform* r = both->GetComponent<RectTransform>();
    r->SetAnchoredPosition({-300, 0});
    // Scale zero is the hidden state; Show grows the element to _finishScale and Hide brings it
    // back to zero.
    both->transform().SetLocalScale(Vec3(0));
    Step();

    both->Show();
    // Half of the 0.4 s movement, so x must lie strictly between -300 and 100.
    StepSeconds(0.2f);
    EXPECT_GT(r->anchoredPosition().x, -300.0f);
    EXPECT_LT(r->anchoredPosition().x, 100.0f);
    // Now 0.65 s in all, past both the movement and the longer scaling.
    StepSeconds(0.45f);
    EXPECT_EQ(r->anchoredPosition(), Vec2(100, 50));
    EXPECT_EQ(both->transform().localScale(), Vec3(1.5f));

    both->Hide();
    EXPECT_EQ(r->anchoredPosition(), Vec2(-300, 0));  // at once
    EXPECT_EQ(both->transform().localScale(), Vec3(1.5f));  // not yet
    // Half of the 0.6 s scaling: the element is shrinking but has not vanished. The next 0.35 s
    // take it past the end.
    StepSeconds(0.3f);
    float s = both->transform().localScale().x;
    EXPECT_GT(s, 0.0f);
    EXPECT_LT(s, 1.5f);
    StepSeconds(0.35f);
    EXPECT_EQ(both->transform().localScale(), Vec3(0));

    // A new finish position moves the element there at once, shown or not.
    both->SetFinishPosition({0, 400});
    // Longer than the 0.4 s of movement, so the check below is about where the element ends up,
    // not how soon it gets there.
    StepSeconds(0.45f);
    EXPECT_EQ(r->anchoredPosition(), Vec2(0, 400));
    // The immediate calls are checked with no frame in between. HideImmediate returns to the
    // original _startPosition, while ShowImmediate uses the finish position set last, (0, 400).
    both->HideImmediate();
    EXPECT_EQ(r->anchoredPosition(), Vec2(-300, 0));
    both->ShowImmediate();
    EXPECT_EQ(r->anchoredPosition(), Vec2(0, 400));
}

TEST_F(PanelsTest, TransparencyZeroBlocksTouchesAtOnceBeforeTheFadeEnds) {
    GameObject* g = CreateGameObject("Element", &root->transform());
    auto* r = g->AddComponent<RectTransform>();
    r->SetSizeDelta({400, 400});
    g->AddComponent<Image>();
    auto* group = g->AddComponent<CanvasGroup>();
    int clicks = 0;
    // Counts clicks that get through; the capture by reference is fine because the button is only
    // used within this test.
    g->AddComponent<Button>()->onClick.Add([&clicks] { ++clicks; });
    auto* a = g->AddComponent<AnimationsUI>();
    ApplyFields(*a, R"({"_timeOfFading": 1.0})");
    const Vec2 center{540, 960};
    Step();

    a->SetTransparency(0);
    // Checked before any frame runs: the touch block comes from the call itself, not from the fade
    // reaching zero.
    EXPECT_FALSE(group->blocksRaycasts());
    EXPECT_EQ(UI::ElementAt(center), nullptr);
    // Began and Ended go into separate frames to make a complete tap, which would raise the count
    // if the button could still be reached.
    Input::InjectTouch(0, center, TouchPhase::Began);
    Step();
    Input::InjectTouch(0, center, TouchPhase::Ended);
    Step();
    EXPECT_EQ(clicks, 0);
    // Only two frames of a one-second fade have passed, so the element is plainly visible and yet
    // already ignores the tap.
    EXPECT_GT(group->alpha(), 0.5f) << "still fading";
    StepSeconds(1.0f);
    EXPECT_EQ(group->alpha(), 0.0f);

    a->SetTransparency(0.5f);
    EXPECT_TRUE(group->blocksRaycasts());
    Step();  // once it shows at all it takes touches again
    EXPECT_EQ(UI::ElementAt(center), g);
    // Covers the whole fade time again, this time to a target between the ends, which must be
    // reached exactly rather than run on to 1.
    StepSeconds(1.05f);
    EXPECT_FLOAT_EQ(group->alpha(), 0.5f);
    a->SetTransparencyImmediate(0);
    EXPECT_EQ(group->alpha(), 0.0f);
    EXPECT_FALSE(group->blocksRaycasts());
}

// ---- safe area and setters --------------------------------------------------------------------

struct SafeCase {
    int w, h;
    bool given;
    // Left edge, lower bound, width and height in pixels, in the order EngineOptions::safeArea
    // takes them.
    Vec4 area;
    Vec2 minAnchor, maxAnchor;
};

TEST_F(PanelsTest, TheSafeAreaBecomesTheRootsAnchorBox) {
    // Each anchor is a pixel edge divided by the window size. In the first row y runs from 88 /
    // 2532 = 0.0348 to (88 + 2356) / 2532 = 0.9652; in the last x ends at (30 + 1000) / 1080 =
    // 0.9537. With no area given, the anchors span the full window.
    const SafeCase cases[] = {
        {1170, 2532, true, {0, 88, 1170, 2356}, {0, 0.0348f}, {1, 0.9652f}},
        {1170, 2532, false, {0, 0, 0, 0}, {0, 0}, {1, 1}},
        {1080, 2400, true, {30, 100, 1000, 2200}, {0.0278f, 0.0417f}, {0.9537f, 0.9583f}},
    };
    for (const auto& c : cases) {
        EngineOptions o = DefaultOptions();
        o.windowWidth = c.w;
        o.windowHeight = c.h;
        o.safeAreaGiven = c.given;
        for (int i = 0; i < 4; ++i) o.safeArea[i] = c.area[i];
        // The window size and safe area are engine options, so each row needs its own boot. The
        // objects are created after it and none from before are used.
        Reboot(o);
        GameObject* g = CreateGameObject("SafeRoot");
        auto* rt = g->AddComponent<RectTransform>();
        auto* safe = g->AddComponent<SafeAreaUI>();
        safe->SetSafeArea();
        // The table holds four decimals, so the computed anchors are rounded to the same precision
        // before they are compared.
        auto round4 = [](float v) { return std::round(v * 10000.0f) / 10000.0f; };
        SCOPED_TRACE(testing::Message() << c.area.x << "," << c.area.y << "," << c.area.z << "," << c.area.w);
        EXPECT_FLOAT_EQ(round4(rt->anchorMin().x), c.minAnchor.x);
        EXPECT_FLOAT_EQ(round4(rt->anchorMin().y), c.minAnchor.y);
        EXPECT_FLOAT_EQ(round4(rt->anchorMax().x), c.maxAnchor.x);
        EXPECT_FLOAT_EQ(round4(rt->anchorMax().y), c.maxAnchor.y);
    }
}

TEST_F(PanelsTest, EachSetterFitsTheSafeAreaAndPushesItsFirstPanel) {
    EngineOptions o = DefaultOptions();
    o.windowWidth = 1170;
    o.windowHeight = 2532;
    o.safeAreaGiven = true;
    o.safeArea[0] = 0; o.safeArea[1] = 88; o.safeArea[2] = 1170; o.safeArea[3] = 2356;
    // Lambdas without captures convert to plain function pointers, which lets one loop build three
    // setter classes through their common UISetter base.
    UISetter* (*const makers[])(GameObject*) = {
        [](GameObject* g) -> UISetter* { return g->AddComponent<GameUISetter>(); },
        [](GameObject* g) -> UISetter* { return g->AddComponent<CharacterCreatorUISetter>(); },
        [](GameObject* g) -> UISetter* { return g->AddComponent<NewCharacterUISetter>(); },
    };
    for (auto make : makers) {
        // Every setter gets a new engine, scene and log, so nothing pushed by the previous one can
        // affect the counts. The root made in SetUp is replaced for the same reason, and MakePanel
        // needs the new one.
        Reboot(o);
        g_calls.clear();
        root = CreateGameObject("Root");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
        auto* safe = root->AddComponent<SafeAreaUI>();
        ProbePanel* first = MakePanel("First");
        ProbePanel* second = MakePanel("Second");
        UISetter* setter = make(CreateGameObject("Setter"));
        SCOPED_TRACE(setter->TypeName());
        DesignerFields refs;
        // These are the two references the setter depends on: what to fit to the safe area, and
        // which panel to push first. They must be in place before SetUI.
        refs.refs["_safeAreaUI"] = safe;
        refs.refs["_startUI"] = first;
        setter->Describe(refs);

        setter->SetUI();
        // SetUI has to apply the safe area itself; the test never calls SetSafeArea here.
        EXPECT_NEAR(root->GetComponent<RectTransform>()->anchorMin().y, 88.0f / 2532.0f, 1e-6f);
        EXPECT_EQ(g_calls, std::vector<std::string>{"First.Push"});
        ASSERT_NE(setter->stackUI(), nullptr);
        EXPECT_EQ(setter->stackUI()->Count(), 1);
        EXPECT_TRUE(first->GetComponent<Canvas>()->enabled());
        EXPECT_FALSE(second->GetComponent<Canvas>()->enabled());
        // The first panel cannot be popped, so the count stays at 1 and nothing is added to the
        // log.
        setter->Pop();
        EXPECT_EQ(setter->stackUI()->Count(), 1);
        setter->Push(second);
        setter->Pop();
        // The log was not emptied since SetUI, so this is the full history: the start panel, then
        // Second pushed over it and popped again. A refused pop that still called a panel would
        // show up between the first two entries.
        EXPECT_EQ(g_calls, (std::vector<std::string>{"First.Push", "First.Hide", "Second.Push", "Second.Pop", "First.Show"}));
    }
}

TEST_F(PanelsTest, ASwitchableButtonShowsItsState) {
    GameObject* g = CreateGameObject("Switch", &root->transform());
    g->AddComponent<RectTransform>();
    Image* img = g->AddComponent<Image>();
    auto* sw = g->AddComponent<SwitchableButtonUI>();
    const Texture& on = Assets::Load<Texture>("pictures/check.png");
    const Texture& off = Assets::Load<Texture>("pictures/cross.png");
    DesignerFields pics;
    // The two pictures go in under the field names, which DesignerFields matches when Describe
    // visits them.
    pics.assets["_enableSprite"] = &on;
    pics.assets["_disableSprite"] = &off;
    sw->Describe(pics);
    sw->SetState(true);  // before its first frame
    // Addresses are compared, so the image must show the very texture that was assigned, not an
    // equal copy.
    EXPECT_EQ(img->sprite(), &on);
    Step();
    // After a frame has run, the change of picture must still happen within the call, with no
    // further step.
    sw->SetState(false);
    EXPECT_EQ(img->sprite(), &off);
}

}  // namespace
}  // namespace pf
