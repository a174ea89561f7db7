// The frame's draws as the null backend plans them, with the code the GL backend draws from:
// real scenes played headless (the creator, a fight) hold the batching's rules on every frame,
// and small frames show where a run breaks, what order the kinds of draws come in, and what is
// sent to the GPU (a glyph once, a picture once).
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "game/arena_scene.h"
#include "engine/assets.h"
#include "engine/camera.h"
#include "engine/render.h"
#include "engine/render/frame_plan.h"
#include "engine/ui.h"
#include "engine/ui/font.h"
#include "support/headless_game.h"

namespace pf {
namespace {

std::unique_ptr<Texture> Picture(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 + 1);
    return Texture::FromPixels(w, h, px);
}

FrameData Frame(const UiDrawList* ui) {
    FrameData f{};
    f.width = 100;
    f.height = 200;
    f.ui = ui;
    return f;
}

// A null backend of its own, drawing frames made by hand.
struct NullRenderer {
    std::unique_ptr<RenderBackend> backend = MakeNullBackend(EngineOptions{});
    RenderStats stats;
    const FramePlan& Draw(const FrameData& f) {
        stats = {};
        backend->Render(f, stats);
        return *backend->plan();
    }
};

bool SameClip(const PlannedDraw& a, const PlannedDraw& b) { return a.clipped == b.clipped && (!a.clipped || a.clip == b.clip); }

// What every planned frame holds: passes in order and each kind of draw in its place, opaque
// meshes by material then near to far, transparent ones and particles back to front, sprite runs
// that cover the frame's vertices in order and break only where the texture or the clip changes.
void ExpectPlanHolds(const FramePlan& plan, const RenderStats& stats, const char* where) {
    SCOPED_TRACE(where);
    const std::vector<PlannedDraw>& d = plan.draws();
    ASSERT_EQ(stats.drawCalls, int(d.size()));
    uint32_t next = 0;  // the next sprite vertex
    size_t at = 0;
    auto sprites = [&](const PlannedDraw& p) {
        EXPECT_EQ(p.first, next) << "draw " << at << ": runs follow each other";
        next = p.first + p.count;
    };
    const std::vector<Camera*>& cams = Camera::allCameras();
    ASSERT_EQ(plan.passes().size(), cams.size());
    for (size_t pass = 0; pass < plan.passes().size(); ++pass) {
        ASSERT_EQ(plan.passes()[pass].begin, at) << "pass " << pass << " follows the one before";
        const Vec3 eye = cams[pass]->transform().position(), fwd = cams[pass]->transform().forward();
        float lastDepth = 0;
        for (; at < plan.passes()[pass].end; ++at) {
            const PlannedDraw& p = d[at];
            const bool first = at == plan.passes()[pass].begin, sameKind = !first && d[at - 1].kind == p.kind;
            if (!first) { ASSERT_GE(int(p.kind), int(d[at - 1].kind)) << "draw " << at << ": kinds in their order"; }
            ASSERT_LE(int(p.kind), int(DrawKind::kParticle));
            ASSERT_EQ(p.mesh != nullptr, IsMeshDraw(p.kind));
            if (p.kind == DrawKind::kOpaque && sameKind) {
                const DrawItem& a = *d[at - 1].mesh;
                const DrawItem& b = *p.mesh;
                ASSERT_LE(a.material->Id(), b.material->Id()) << "draw " << at << ": grouped by material";
                if (a.material == b.material) { EXPECT_LE(a.sortDepth, b.sortDepth) << "draw " << at << ": near to far"; }
            } else if (p.kind == DrawKind::kTransparent && sameKind) {
                EXPECT_GE(d[at - 1].mesh->sortDepth, p.mesh->sortDepth) << "draw " << at << ": back to front";
            } else if (p.kind == DrawKind::kShadow) {
                EXPECT_FALSE(sameKind) << "every shadow of a pass in one draw";
            }
            if (p.mesh) continue;
            sprites(p);
            if (sameKind) { EXPECT_NE(d[at - 1].texture, p.texture) << "draw " << at << ": a run that could go on"; }
            if (p.kind != DrawKind::kParticle) continue;
            for (uint32_t q = p.first; q < p.first + p.count; q += 6) {  // a quad's middle
                const SpriteVertex &a = plan.sprites().vertices()[q], &c = plan.sprites().vertices()[q + 2];
                float depth = glm::dot((Vec3(a.x, a.y, a.z) + Vec3(c.x, c.y, c.z)) * 0.5f - eye, fwd);
                if (sameKind || q > p.first) { EXPECT_LE(depth, lastDepth + 1e-3f) << "particles back to front"; }
                lastDepth = depth;
            }
        }
    }
    ASSERT_EQ(plan.uiBegin(), at);
    for (; at < d.size(); ++at) {
        const PlannedDraw& p = d[at];
        ASSERT_TRUE(p.kind == DrawKind::kUi || (p.kind == DrawKind::kScene && at == plan.uiBegin())) << "draw " << at;
        sprites(p);
        if (at > plan.uiBegin() && d[at - 1].kind == DrawKind::kUi) {
            EXPECT_FALSE(d[at - 1].texture == p.texture && SameClip(d[at - 1], p)) << "draw " << at << ": a run that could go on";
        }
    }
    EXPECT_EQ(next, plan.sprites().vertices().size()) << "every sprite vertex drawn";
}

// Headless games that draw every frame: on a scene of the test's making, and in a fight.
template <class Game>
class Drawing : public Game {
protected:
    void SetUp() override {
        EngineOptions o = this->DefaultOptions();
        o.drawHeadless = true;
        this->Reboot(o);
    }
};
class FramePlanTest : public Drawing<test::HeadlessGame> {
protected:
    // A text of its own on a canvas of its own.
    Text* Label() {
        GameObject* canvas = CreateGameObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* label = CreateGameObject("Label", &canvas->transform());
        label->AddComponent<RectTransform>()->SetSizeDelta({600, 200});
        return label->AddComponent<Text>();
    }
};
class FramePlanFightTest : public Drawing<test::ArenaScene> {};

TEST_F(FramePlanTest, AUiRunBreaksAtAnotherTextureOrAnotherClip) {
    auto a = Picture(4, 4), b = Picture(4, 4), empty = Picture(0, 0);
    struct Quad {
        const Texture* tex;
        bool clipped;
        Vec4 clip;
    };
    const Vec4 c1(0, 0, 8, 8), c2(0, 0, 9, 9);
    struct Case {
        const char* what;
        std::vector<Quad> quads;
        size_t runs;
    } cases[] = {
        {"one texture: one run", {{a.get(), false, {}}, {a.get(), false, {}}}, 1},
        {"plain colour and an empty picture both draw white: one run", {{nullptr, false, {}}, {empty.get(), false, {}}}, 1},
        {"another texture breaks it", {{a.get(), false, {}}, {b.get(), false, {}}, {a.get(), false, {}}}, 3},
        {"a clip breaks it", {{a.get(), false, {}}, {a.get(), true, c1}}, 2},
        {"the same clip goes on", {{a.get(), true, c1}, {a.get(), true, c1}}, 1},
        {"another clip breaks it", {{a.get(), true, c1}, {a.get(), true, c2}}, 2},
        {"the end of a clip breaks it", {{a.get(), true, c1}, {a.get(), false, {}}}, 2},
    };
    for (const Case& c : cases) {
        UiDrawList ui;
        for (const Quad& q : c.quads) {
            if (q.clipped) ui.SetClip(q.clip);
            else ui.ClearClip();
            ui.AddQuad(q.tex, {0, 0}, {10, 10}, Color(1, 1, 1, 1));
        }
        NullRenderer r;
        const FramePlan& plan = r.Draw(Frame(&ui));
        ExpectPlanHolds(plan, r.stats, c.what);
        ASSERT_EQ(plan.draws().size(), c.runs) << c.what;
        EXPECT_EQ(plan.uiBegin(), 0u) << c.what;
        EXPECT_EQ(plan.sprites().vertices().size(), 6 * c.quads.size()) << c.what;
        for (const PlannedDraw& p : plan.draws()) {
            EXPECT_EQ(p.kind, DrawKind::kUi) << c.what;
            const Quad& q = c.quads[p.first / 6];
            EXPECT_EQ(p.clipped, q.clipped) << c.what;
            if (q.clipped) { EXPECT_EQ(p.clip, q.clip) << c.what; }
        }
    }
}

// A pass's meshes and sprites in their order, the scene's picture first over the screen, then
// the UI; a mesh scaled to nothing costs no draw.
TEST_F(FramePlanTest, EachKindOfDrawComesInItsPlaceAndAFlatMeshIsNotDrawn) {
    auto small = Picture(16, 16), large = Picture(200, 200), sharp = Picture(16, 16);
    sharp->linearFilter = false;
    Mesh mesh;
    mesh.positions = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 1, 0)};
    mesh.indices = {0, 1, 2};
    Material solid, glass;
    glass.transparent = true;
    CameraPass p{};
    p.right = Vec3(1, 0, 0);
    p.up = Vec3(0, 1, 0);
    p.opaque = {{&mesh, &solid, 0, 3, Mat4(1), Color(1, 1, 1, 1), 1}, {&mesh, &solid, 0, 3, Mat4(0), Color(1, 1, 1, 1), 2}};
    p.transparent = {{&mesh, &glass, 0, 3, Mat4(1), Color(1, 1, 1, 1), 1}};
    p.shadows = {{Vec3(0), Vec2(1), 0.5f}, {Vec3(1), Vec2(1), 0.5f}};
    // The dot and a small picture share the atlas; a large and a sharp picture draw alone.
    auto particle = [](const Texture* t, float z) { return Billboard{Vec3(0, 0, z), 1.0f, Color(1, 1, 1, 1), t}; };
    p.billboards = {particle(nullptr, 5), particle(small.get(), 4), particle(large.get(), 3), particle(sharp.get(), 2),
                    particle(nullptr, 1)};
    UiDrawList ui;
    ui.AddQuad(nullptr, {0, 0}, {10, 10}, Color(1, 1, 1, 1));
    FrameData f = Frame(&ui);
    f.passes = {p, p};
    f.sceneScale = 0.5f;
    NullRenderer r;
    const FramePlan& plan = r.Draw(f);
    using K = DrawKind;
    const std::vector<K> pass = {K::kOpaque, K::kShadow, K::kTransparent, K::kParticle, K::kParticle, K::kParticle, K::kParticle};
    std::vector<K> want = pass;
    want.insert(want.end(), pass.begin(), pass.end());
    want.insert(want.end(), {K::kScene, K::kUi});
    std::vector<K> kinds;
    for (const PlannedDraw& d : plan.draws()) kinds.push_back(d.kind);
    ASSERT_EQ(kinds, want);
    ASSERT_EQ(plan.passes().size(), 2u);
    EXPECT_EQ(plan.passes()[1].begin, pass.size());
    for (const FramePlan::PassDraws& pd : plan.passes()) {
        const PlannedDraw* d = &plan.draws()[pd.begin];
        EXPECT_EQ(d[0].mesh, &f.passes[&pd - &plan.passes()[0]].opaque[0]) << "the flat one is left out";
        EXPECT_EQ(d[1].count, 12u) << "both shadows";
        EXPECT_EQ(d[3].count, 12u) << "the dot and the small picture together";
        EXPECT_EQ(d[1].texture, d[3].texture) << "shadows and particles from the atlas";
        EXPECT_NE(d[4].texture, d[5].texture) << "the large and the sharp picture each from its own";
        EXPECT_EQ(d[6].texture, d[3].texture);
    }
    const PlannedDraw& scene = plan.draws()[plan.uiBegin()];
    EXPECT_EQ(scene.count, 6u);
    EXPECT_EQ(plan.sprites().vertices()[scene.first + 2].x, 100.0f) << "stretched over the screen";
    EXPECT_EQ(plan.sprites().vertices()[scene.first + 2].y, 200.0f);
    EXPECT_NE(plan.draws().back().texture, plan.draws()[1].texture) << "a plain UI quad is not a particle";
    EXPECT_EQ(r.stats.drawCalls, int(want.size()));
}

// Cubes in two solid materials and of glass, at depths out of order: the solid ones by material,
// then near to far; the glass ones after them, back to front.
TEST_F(FramePlanTest, SolidMeshesGoByMaterialAndGlassOnesBackToFront) {
    GameObject* cam = CreateGameObject("Camera");
    cam->AddComponent<Camera>();
    Material red, blue, glass;
    red.baseColor = Color(1, 0, 0, 1);
    blue.baseColor = Color(0, 0, 1, 1);
    glass.transparent = true;
    const Mesh& cube = Assets::Load<Mesh>("models/crate.gltf");
    const struct {
        float z;
        const Material* material;
    } cubes[] = {{9, &red}, {4, &glass}, {6, &blue}, {3, &red}, {12, &glass}, {5, &blue}, {7, &glass}, {8, &red}};
    for (const auto& c : cubes) {
        GameObject* g = CreateGameObject("cube");
        g->transform().SetPosition({0, 0, c.z});
        auto* r = g->AddComponent<MeshRenderer>();
        r->SetMesh(&cube);
        r->SetMaterials(std::vector<const Material*>(cube.submeshCount(), c.material));
    }
    Step();
    const FramePlan& plan = *RenderModule::Get().framePlan();
    ExpectPlanHolds(plan, RenderModule::Get().stats(), "cubes");
    std::vector<std::pair<const Material*, float>> drawn;
    for (const PlannedDraw& d : plan.draws()) drawn.emplace_back(d.mesh->material, d.mesh->sortDepth);
    const size_t n = cube.submeshCount();
    ASSERT_EQ(drawn.size(), 8 * n);
    auto at = [&](size_t k) { return drawn[k * n]; };  // the first submesh of the k-th cube drawn
    const std::pair<const Material*, float> want[] = {{&red, 3}, {&red, 8}, {&red, 9}, {&blue, 5},
                                                      {&blue, 6}, {&glass, 12}, {&glass, 7}, {&glass, 4}};
    for (size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(at(k).first, want[k].first) << "cube " << k;
        EXPECT_NEAR(at(k).second, want[k].second, 0.5f) << "cube " << k;
    }
}

// What a run of frames drew, every frame checked against the rules.
struct Drawn {
    std::set<uint64_t> materials;  // of the opaque draws
    int uiDraws = 0, particles = 0;
    int latePictures = 0;  // pictures sent in the last third of the frames
};

template <class StepOnce>
Drawn DrawFrames(int frames, const char* where, StepOnce step) {
    Drawn seen;
    for (int frame = 0; frame < frames; ++frame) {
        step();
        const FramePlan& plan = *RenderModule::Get().framePlan();
        ExpectPlanHolds(plan, RenderModule::Get().stats(), where);
        if (testing::Test::HasFailure()) break;
        for (const PlannedDraw& d : plan.draws()) {
            if (d.kind == DrawKind::kOpaque) seen.materials.insert(d.mesh->material->Id());
            seen.uiDraws += d.kind == DrawKind::kUi;
            if (d.kind == DrawKind::kParticle) seen.particles += int(d.count / 6);
        }
        if (frame * 3 >= frames * 2) seen.latePictures += plan.sends().pictures;
    }
    return seen;
}

// The real scenes, frame by frame: the creator's platforms, parts and panels, and a fight's
// arena, hero, enemy, labels and effects.
TEST_F(FramePlanTest, EveryFrameOfTheCreatorKeepsTheRules) {
    LoadScene("CharacterCreator");
    Drawn seen = DrawFrames(90, "the creator", [&] { Step(); });
    EXPECT_GE(seen.materials.size(), 3u) << "enough materials to show their order";
    EXPECT_GT(seen.uiDraws, 0);
    EXPECT_EQ(seen.latePictures, 0) << "every picture was sent before";
}

TEST_F(FramePlanFightTest, EveryFrameOfAFightKeepsTheRules) {
    Play();
    Drawn seen = DrawFrames(240, "a fight", [&] { Step(); });
    EXPECT_GE(seen.materials.size(), 3u) << "enough materials to show their order";
    EXPECT_GT(seen.particles, 240) << "more than one particle a frame, to show their order";
    EXPECT_GT(seen.uiDraws, 0);
}

// The font's atlas goes to the GPU whole once; a glyph no text showed before goes as one block
// of about its size, the first frame it shows, and never again.
TEST_F(FramePlanTest, AGlyphIsPlacedAndSentOnce) {
    Text* text = Label();
    text->SetText("AB");
    text->SetFontSize(80);
    auto sent = [&](const char* shown) {
        text->SetText(shown);
        Step();
        return RenderModule::Get().framePlan()->sends();
    };
    FrameSends first = sent("AB");
    EXPECT_EQ(first.pictures, 1) << "the font's atlas, whole";
    struct Case {
        const char* shown;
        int blocks;  // blocks of the font's atlas sent that frame
    } cases[] = {
        {"AB", 0},
        {"A\u0416B", 1},  // a letter no text of the game shows
        {"A\u0416B", 0},
        {"\u0416\u0416", 0},
        {"\u0416\u042F", 1},
        {"AB", 0},
    };
    for (const Case& c : cases) {
        FrameSends s = sent(c.shown);
        EXPECT_EQ(s.pictures, 0) << c.shown;
        EXPECT_EQ(s.pictureBlocks, c.blocks) << c.shown;
        if (c.blocks) {
            EXPECT_LT(s.blockPixels, 90 * 90) << c.shown << ": about the glyph's size";
        } else {
            EXPECT_EQ(s.blockPixels, 0) << c.shown;
        }
    }
}

// The font's atlas keeps no copy of its pixels on the CPU: each glyph goes as a block of its
// own, and after a lost context the atlas goes whole with every glyph shown so far drawn again.
TEST_F(FramePlanTest, TheFontsAtlasKeepsNoPixelsAndALostContextDrawsItsGlyphsAgain) {
    Text* text = Label();
    text->SetFontSize(80);
    auto sent = [&](const char* shown) {
        text->SetText(shown);
        Step();
        return RenderModule::Get().framePlan()->sends();
    };
    const Texture& atlas = Font::Default().atlas();
    FrameSends first = sent("ABBA");
    EXPECT_EQ(first.pictures, 1);
    EXPECT_EQ(first.pictureBlocks, 2) << "A and B";
    FrameSends more = sent("ABЖ");
    EXPECT_EQ(more.pictureBlocks, 1);
    EXPECT_FALSE(atlas.pixelsHeld());
    EXPECT_TRUE(atlas.blocks().empty() && atlas.blockPixels().empty()) << "sent and let go of";
    RenderModule::Get().SimulateContextLoss();
    FrameSends again = sent("AB");
    EXPECT_EQ(again.pictures, 1) << "a new context has none";
    EXPECT_EQ(again.pictureBlocks, 3) << "every glyph shown so far";
    EXPECT_EQ(again.blockPixels, first.blockPixels + more.blockPixels);
    EXPECT_EQ(sent("AB").pictures + sent("AB").pictureBlocks, 0);
}

// A picture goes to the GPU once, again when it changes, and again, whole, after a lost context.
TEST_F(FramePlanTest, APictureIsSentOnceThenOnlyWhenItChangesOrTheContextIsLost) {
    auto t = Picture(300, 300);  // too large for an atlas: drawn from its own texture
    auto frame = [&] {
        RenderModule::Get().UiLayer().AddQuad(t.get(), {0, 0}, {10, 10}, Color(1, 1, 1, 1));
        Step();
        return RenderModule::Get().framePlan()->sends();
    };
    EXPECT_EQ(frame().pictures, 1);
    EXPECT_EQ(frame().pictures, 0);
    std::vector<uint8_t> block(size_t(4) * 5 * 4, 200);
    t->SetRegion(2, 3, 4, 5, block.data());
    FrameSends changed = frame();
    EXPECT_EQ(changed.pictures, 0);
    EXPECT_EQ(changed.pictureBlocks, 1);
    EXPECT_EQ(changed.blockPixels, 4 * 5);
    std::vector<uint8_t> grey(size_t(8) * 8 * 4, 90);
    t->SetPixels(8, 8, grey.data());
    EXPECT_EQ(frame().pictures, 1) << "new pixels of another size";
    RenderModule::Get().SimulateContextLoss();
    EXPECT_EQ(frame().pictures, 1) << "a new context has none";
    EXPECT_EQ(frame().pictures, 0);
}

}  // namespace
}  // namespace pf
