// The sprite batching, the particle atlas and the pictures behind them, driven without GL: the
// runs a frame's shadows, particles and UI are cut into, and where pictures go in the atlas.
#include <gtest/gtest.h>

#include <map>

#include "platform/render/sprite_batch.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Names textures as a backend would: one per picture, the same for every picture given `alias`.
class Names final : public SpriteTextures {
public:
    // An alias wins over a name of its own. Otherwise the first picture gets 100, the next 101 and
    // so on; emplace leaves an existing entry alone, so asking twice gives the same name.
    uint32_t NameOf(const Texture* t) override {
        if (auto a = alias.find(t); a != alias.end()) return a->second;
        auto [it, fresh] = names.emplace(t, uint32_t(names.size() + 100));
        return it->second;
    }
    uint32_t AtlasName() override { return kAtlas; }
    // Below 100, so it cannot collide with the names NameOf hands out.
    static constexpr uint32_t kAtlas = 7;
    std::map<const Texture*, uint32_t> names, alias;
};

// The bytes step by 7 modulo 256 and repeat only after 256 of them, so in a tiny picture each
// pixel has its own value and a misplaced one is noticed. Passing false for linear gives a picture
// with sharp filtering.
std::unique_ptr<Texture> Picture(int w, int h, bool linear = true) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 + 1);
    auto t = Texture::FromPixels(w, h, px);
    t->linearFilter = linear;
    return t;
}

// Zero-initialised, so there are no camera passes unless a test adds them. The draw list is held
// by pointer and must outlive the frame.
FrameData Frame(const UiDrawList* ui) {
    FrameData f{};
    f.width = 100;
    f.height = 200;
    f.ui = ui;
    return f;
}

// A null texture stands for the built-in dot.
Billboard Particle(const Texture* t) { return Billboard{Vec3(0), 1.0f, Color(1, 1, 1, 1), t}; }

TEST(SpriteBatchTest, AUiRunBreaksAtAnotherTextureOrAnotherClip) {
    auto a = Picture(4, 4), b = Picture(4, 4), a2 = Picture(4, 4);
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
        {"two pictures of one GL texture: one run", {{a.get(), false, {}}, {a2.get(), false, {}}}, 1},
        {"another texture breaks it", {{a.get(), false, {}}, {b.get(), false, {}}, {a.get(), false, {}}}, 3},
        {"a clip breaks it", {{a.get(), false, {}}, {a.get(), true, c1}}, 2},
        {"the same clip goes on", {{a.get(), true, c1}, {a.get(), true, c1}}, 1},
        {"another clip breaks it", {{a.get(), true, c1}, {a.get(), true, c2}}, 2},
        {"the end of a clip breaks it", {{a.get(), true, c1}, {a.get(), false, {}}}, 2},
    };
    // Every case gets a new list, atlas and batch, so no run or name carries over from the one
    // before.
    for (const Case& c : cases) {
        UiDrawList ui;
        for (const Quad& q : c.quads) {
            // The clip is state of the draw list and applies to the quads added after it, so it is
            // set or cleared before each one.
            if (q.clipped) ui.SetClip(q.clip);
            else ui.ClearClip();
            ui.AddQuad(q.tex, {0, 0}, {10, 10}, Color(1, 1, 1, 1));
        }
        Names names;
        // Gives a2 the name of a, as if both lived in one GL texture. The batch must compare these
        // names, not the Texture pointers, for the second case to yield one run.
        names.alias[a2.get()] = names.NameOf(a.get());
        SpriteAtlas atlas;
        atlas.Restart(1);
        SpriteBatch batch;
        batch.Gather(Frame(&ui), atlas, names);
        ASSERT_EQ(batch.runs().size(), c.runs) << c.what;
        // With no passes in the frame and no scene picture, the UI's runs begin at index 0.
        EXPECT_EQ(batch.uiBegin(), 0u) << c.what;
        // A quad is two triangles of three vertices, so two quads give 12.
        EXPECT_EQ(batch.vertices().size(), 6 * c.quads.size()) << c.what;
        // Tracks where the next run must start. Together with the final check it proves that the
        // runs cover all vertices without gaps or overlaps.
        uint32_t next = 0;
        for (const SpriteRun& r : batch.runs()) {
            EXPECT_EQ(r.first, next) << c.what << ": runs follow each other";
            next += r.count;
        }
        EXPECT_EQ(next, batch.vertices().size()) << c.what;
    }
}

TEST(SpriteBatchTest, ShadowsParticlesPassesAndTheUiNeverShareARun) {
    auto small = Picture(16, 16), large = Picture(200, 200), sharp = Picture(16, 16, false);
    CameraPass p{};
    p.right = Vec3(1, 0, 0);
    p.up = Vec3(0, 1, 0);
    p.shadows = {{Vec3(0), Vec2(1), 0.5f}, {Vec3(1), Vec2(1), 0.5f}};
    // The dot and a small picture share the atlas; a large and a sharp picture draw alone.
    p.billboards = {Particle(nullptr), Particle(small.get()), Particle(large.get()), Particle(sharp.get()),
                    Particle(nullptr)};
    UiDrawList ui;
    ui.AddQuad(nullptr, {0, 0}, {10, 10}, Color(1, 1, 1, 1));
    FrameData f = Frame(&ui);
    // The same pass twice, so that only the pass boundary can separate the end of the first from
    // the start of the second.
    f.passes = {p, p};
    Names names;
    names.alias[nullptr] = Names::kAtlas;  // a UI quad of the atlas's name still starts a run of its own
    SpriteAtlas atlas;
    atlas.Restart(1);
    SpriteBatch batch;
    batch.Gather(f, atlas, names, /*scene=*/55);
    ASSERT_EQ(batch.passes().size(), 2u);
    // The fields are indices into runs(): shadows run from shadows up to billboards, particles
    // from billboards up to end.
    for (const SpriteBatch::PassRuns& pr : batch.passes()) {
        ASSERT_EQ(pr.billboards - pr.shadows, 1u) << "both shadows in one run";
        EXPECT_EQ(batch.runs()[pr.shadows].texture, Names::kAtlas);
        EXPECT_EQ(batch.runs()[pr.shadows].count, 12u);
        // Drawing order is kept, so the last dot cannot join the first atlas run once the large
        // and the sharp picture lie between them: 2 + 1 + 1 + 1 particles make four runs.
        ASSERT_EQ(pr.end - pr.billboards, 4u) << "atlas, large, sharp, atlas";
        EXPECT_EQ(batch.runs()[pr.billboards].count, 12u) << "the dot and the small picture together";
        EXPECT_EQ(batch.runs()[pr.billboards + 1].texture, names.NameOf(large.get()));
        EXPECT_EQ(batch.runs()[pr.billboards + 2].texture, names.NameOf(sharp.get()));
    }
    // The first pass ends and the second begins with the atlas texture, yet the runs stay apart,
    // since each pass is drawn by its own range.
    EXPECT_EQ(batch.passes()[1].shadows, batch.passes()[0].end);
    ASSERT_EQ(batch.runs().size(), batch.uiBegin() + 2) << "the scene's picture, then the UI";
    const SpriteRun& scene = batch.runs()[batch.uiBegin()];
    EXPECT_EQ(scene.texture, 55u);
    EXPECT_EQ(scene.count, 6u);
    // The third vertex of the quad is the far corner, which must equal the frame's 100 x 200.
    EXPECT_EQ(batch.vertices()[scene.first + 2].x, 100.0f) << "stretched over the screen";
    EXPECT_EQ(batch.vertices()[scene.first + 2].y, 200.0f);
    EXPECT_EQ(batch.runs().back().texture, Names::kAtlas);
}

TEST(SpriteAtlasTest, APictureGoesInWithABorderThatRepeatsOrClampsItsEdges) {
    for (bool repeat : {true, false}) {
        auto t = Picture(3, 2);
        t->repeat = repeat;
        SpriteAtlas atlas;
        atlas.Restart(1);
        // Restart queues the dot and the blob for sending. Marking them done leaves the picture's
        // block as the only one below.
        atlas.DoneBlocks();
        SpriteAtlas::Spot s = atlas.SpotFor(t.get());
        ASSERT_EQ(s.w, 3);
        ASSERT_EQ(atlas.blocks().size(), 1u);
        const SpriteAtlas::Block& b = atlas.blocks()[0];
        // The spot names the picture's inner corner, while the block includes the one-pixel border
        // on each side: 3 x 2 becomes 5 x 4.
        EXPECT_EQ(b.x, s.x - 1);
        EXPECT_EQ(b.w, 5);
        EXPECT_EQ(b.h, 4);
        // Compares the first byte of each pixel, which is enough because Picture gives every pixel
        // a different one. The picture's pixel (0, 0) sits at (1, 1) in the frame.
        auto at = [&](int x, int y) {  // framed pixel (x, y) against the picture's own
            return atlas.blockPixels()[b.offset + (size_t(y) * 5 + size_t(x)) * 4];
        };
        auto own = [&](int x, int y) { return t->pixels()[(size_t(y) * 3 + size_t(x)) * 4]; };
        EXPECT_EQ(at(1, 1), own(0, 0));
        EXPECT_EQ(at(0, 1), repeat ? own(2, 0) : own(0, 0)) << "left border, repeat " << repeat;
        // Column 4 is the right border and row 2 is the picture's row 1. Repeating wraps to column
        // 0, clamping stays on the last column, 2.
        EXPECT_EQ(at(4, 2), repeat ? own(0, 1) : own(2, 1)) << "right border";
        EXPECT_EQ(at(1, 0), repeat ? own(0, 1) : own(0, 0)) << "top border";
        // A corner wraps in both directions at once, so with repeat it takes the opposite corner,
        // (2, 1).
        EXPECT_EQ(at(0, 0), repeat ? own(2, 1) : own(0, 0)) << "corner";
        atlas.DoneBlocks();
        EXPECT_EQ(atlas.SpotFor(t.get()).x, s.x) << "placed once";
        EXPECT_TRUE(atlas.blocks().empty()) << "and not sent again";
        // Overwrites the first pixel with the colour of the second, so the content changes while
        // the size stays the same.
        t->SetRegion(0, 0, 1, 1, t->pixels().data() + 4);
        EXPECT_EQ(atlas.SpotFor(t.get()).x, s.x) << "a changed picture keeps its spot";
        EXPECT_EQ(atlas.blocks().size(), 1u) << "and is sent again";
    }
}

TEST(SpriteAtlasTest, APictureThatFindsNoRoomMakesTheAtlasStartOverLater) {
    SpriteAtlas atlas;
    atlas.Restart(1);
    // Keeps every picture alive, so that no new one can reuse the address of an earlier one the
    // atlas already knows.
    std::vector<std::unique_ptr<Texture>> pictures;
    // 130 x 130 with the border: three to a row, and the dot's row holds two beside dot and blob.
    while (!atlas.full()) {
        pictures.push_back(Picture(128, 128));
        atlas.SpotFor(pictures.back().get());
        // Stops the loop if the atlas never reports that it is full.
        ASSERT_LT(pictures.size(), 20u);
    }
    // The picture that failed to fit is the last one added, as the loop ends as soon as full()
    // turns true.
    const Texture* late = pictures.back().get();
    EXPECT_EQ(atlas.SpotFor(late).w, 0) << "no room: it draws from its own texture";
    const uint32_t filling = atlas.filling();
    // One frame short of the limit, counted from the frame 1 passed to Restart.
    atlas.BeginFrame(1 + SpriteAtlas::kRestartFrames - 1);
    EXPECT_EQ(atlas.filling(), filling) << "not before kRestartFrames";
    EXPECT_EQ(atlas.SpotFor(late).w, 0);
    // Clears what the first filling queued, so the blocks counted after the restart all belong to
    // the new one.
    atlas.DoneBlocks();
    atlas.BeginFrame(1 + SpriteAtlas::kRestartFrames);
    EXPECT_NE(atlas.filling(), filling);
    EXPECT_FALSE(atlas.full());
    ASSERT_EQ(atlas.blocks().size(), 2u) << "the dot and the blob come back first";
    EXPECT_EQ(atlas.SpotFor(late).w, 128) << "the late one now finds room";
    EXPECT_EQ(atlas.SpotFor(pictures[0].get()).w, 128) << "an early one is placed again";
    // The dot, the blob, the late picture and the early one: a restart forgets all spots, so each
    // must be sent again.
    EXPECT_EQ(atlas.blocks().size(), 4u);
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// A picture from a file lets go of its pixels and reads them again; one changed at run time keeps them.
class TextureTest : public test::HeadlessGame {};

TEST_F(TextureTest, APictureFromAFileLetsGoOfItsPixelsAndReadsThemAgain) {
    auto t = Texture::LoadAsset(std::string(PARTFORGE_DEFAULT_ASSETS) + "/pictures/coin.png", "pictures/coin.png");
    // A copy, since the picture's own pixels are about to be released.
    const std::vector<uint8_t> before = t->pixels();
    const uint32_t version = t->version();
    t->ReleasePixels();
    EXPECT_FALSE(t->pixelsHeld());
    // The size must stay known without the pixels, and asking for it is no reason to load them.
    EXPECT_EQ(t->width(), 128);
    EXPECT_EQ(t->pixels(), before) << "read from the file again";
    EXPECT_EQ(t->version(), version) << "the same picture: nothing to upload again";
    t->ReleasePixels();
    // Changing one pixel of a released picture must first bring back the rest from the file. The
    // new colour is that of pixel 64 in the top row.
    t->SetRegion(0, 0, 1, 1, before.data() + 4 * 64);
    t->ReleasePixels();
    EXPECT_TRUE(t->pixelsHeld()) << "a changed picture has no file to come back from";
    // Pixel (1, 0) lies outside the changed region, so it must have its old bytes 4 to 7, packed
    // with the first byte lowest.
    EXPECT_EQ(t->PixelAt(1, 0), before[4] | before[5] << 8 | before[6] << 16 | uint32_t(before[7]) << 24)
        << "the rest of it came from the file";
    auto made = Picture(4, 4);
    made->ReleasePixels();
    EXPECT_TRUE(made->pixelsHeld()) << "pixels made at run time are kept";
}

}  // namespace
}  // namespace pf
