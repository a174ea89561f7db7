// The particle atlas and the pictures behind it, without GL: where pictures go in the atlas, with
// which border, and when it starts over (frame_plan_test.cpp draws frames with it).
#include <gtest/gtest.h>

#include "engine/particles.h"
#include "engine/render/sprite_atlas.h"
#include "engine/ui/font.h"
#include "support/headless_game.h"

namespace pf {
namespace {

std::unique_ptr<Texture> Picture(int w, int h, bool linear = true) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7 + 1);
    auto t = Texture::FromPixels(w, h, px);
    t->linearFilter = linear;
    return t;
}

TEST(SpriteAtlasTest, APictureGoesInWithABorderThatRepeatsOrClampsItsEdges) {
    for (bool repeat : {true, false}) {
        auto t = Picture(3, 2);
        t->repeat = repeat;
        SpriteAtlas atlas;
        atlas.Restart(1);
        atlas.DoneBlocks();
        SpriteAtlas::Spot s = atlas.SpotFor(t.get());
        ASSERT_EQ(s.w, 3);
        ASSERT_EQ(atlas.blocks().size(), 1u);
        const SpriteAtlas::Block& b = atlas.blocks()[0];
        EXPECT_EQ(b.x, s.x - 1);
        EXPECT_EQ(b.w, 5);
        EXPECT_EQ(b.h, 4);
        auto at = [&](int x, int y) {  // framed pixel (x, y) against the picture's own
            return atlas.blockPixels()[b.offset + (size_t(y) * 5 + size_t(x)) * 4];
        };
        auto own = [&](int x, int y) { return t->pixels()[(size_t(y) * 3 + size_t(x)) * 4]; };
        EXPECT_EQ(at(1, 1), own(0, 0));
        EXPECT_EQ(at(0, 1), repeat ? own(2, 0) : own(0, 0)) << "left border, repeat " << repeat;
        EXPECT_EQ(at(4, 2), repeat ? own(0, 1) : own(2, 1)) << "right border";
        EXPECT_EQ(at(1, 0), repeat ? own(0, 1) : own(0, 0)) << "top border";
        EXPECT_EQ(at(0, 0), repeat ? own(2, 1) : own(0, 0)) << "corner";
        atlas.DoneBlocks();
        EXPECT_EQ(atlas.SpotFor(t.get()).x, s.x) << "placed once";
        EXPECT_TRUE(atlas.blocks().empty()) << "and not sent again";
        t->SetRegion(0, 0, 1, 1, t->pixels().data() + 4);
        EXPECT_EQ(atlas.SpotFor(t.get()).x, s.x) << "a changed picture keeps its spot";
        EXPECT_EQ(atlas.blocks().size(), 1u) << "and is sent again";
    }
}

TEST(SpriteAtlasTest, APictureThatFindsNoRoomMakesTheAtlasStartOverLater) {
    SpriteAtlas atlas;
    atlas.Restart(1);
    std::vector<std::unique_ptr<Texture>> pictures;
    // 130 x 130 with the border: three to a row, and the dot's row holds two beside dot and blob.
    while (!atlas.full()) {
        pictures.push_back(Picture(128, 128));
        atlas.SpotFor(pictures.back().get());
        ASSERT_LT(pictures.size(), 20u);
    }
    const Texture* late = pictures.back().get();
    EXPECT_EQ(atlas.SpotFor(late).w, 0) << "no room: it draws from its own texture";
    const uint32_t filling = atlas.filling();
    atlas.BeginFrame(1 + SpriteAtlas::kRestartFrames - 1);
    EXPECT_EQ(atlas.filling(), filling) << "not before kRestartFrames";
    EXPECT_EQ(atlas.SpotFor(late).w, 0);
    atlas.DoneBlocks();
    atlas.BeginFrame(1 + SpriteAtlas::kRestartFrames);
    EXPECT_NE(atlas.filling(), filling);
    EXPECT_FALSE(atlas.full());
    ASSERT_EQ(atlas.blocks().size(), 2u) << "the dot and the blob come back first";
    EXPECT_EQ(atlas.SpotFor(late).w, 128) << "the late one now finds room";
    EXPECT_EQ(atlas.SpotFor(pictures[0].get()).w, 128) << "an early one is placed again";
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
    const std::vector<uint8_t> before = t->pixels();
    const uint32_t version = t->version();
    t->ReleasePixels();
    EXPECT_FALSE(t->pixelsHeld());
    EXPECT_EQ(t->width(), 128);
    EXPECT_EQ(t->pixels(), before) << "read from the file again";
    EXPECT_EQ(t->version(), version) << "the same picture: nothing to upload again";
    t->ReleasePixels();
    t->SetRegion(0, 0, 1, 1, before.data() + 4 * 64);
    t->ReleasePixels();
    EXPECT_TRUE(t->pixelsHeld()) << "a changed picture has no file to come back from";
    EXPECT_EQ(t->PixelAt(1, 0), before[4] | before[5] << 8 | before[6] << 16 | uint32_t(before[7]) << 24)
        << "the rest of it came from the file";
    auto made = Picture(4, 4);
    made->ReleasePixels();
    EXPECT_TRUE(made->pixelsHeld()) << "pixels made at run time are kept";
}

// A picture that both the UI's atlas and the particle atlas take keeps its pixels after the
// second has them, so that neither reads its file again; one that only one of them draws lets go.
// A particle system that wakes with a picture the particle atlas never had reads it at once.
TEST_F(TextureTest, APictureBothAtlasesTakeKeepsItsPixels) {
    const std::string file = std::string(PARTFORGE_DEFAULT_ASSETS) + "/pictures/coin.png";
    auto load = [&] { return Texture::LoadAsset(file, "pictures/coin.png"); };
    auto shared = load(), inUi = load(), inParticles = load();
    int x = 0, y = 0;
    for (const Texture* t : {shared.get(), inUi.get()}) {
        ASSERT_TRUE(Font::Default().PictureSpot(*t, 1, x, y));
        EXPECT_FALSE(t->pixelsHeld());
    }
    GameObject* sparks = CreateGameObject("Sparks");
    sparks->SetActive(false);
    sparks->AddComponent<ParticleSystem>()->texture = shared.get();
    sparks->SetActive(true);
    EXPECT_TRUE(shared->pixelsHeld()) << "read as the effect wakes";
    SpriteAtlas atlas;
    for (const Texture* t : {shared.get(), inParticles.get()}) EXPECT_EQ(atlas.SpotFor(t).w, 128);
    EXPECT_TRUE(shared->pixelsHeld()) << "kept once the second atlas has them";
    EXPECT_FALSE(inParticles->pixelsHeld());
    EXPECT_FALSE(inUi->pixelsHeld());
}

}  // namespace
}  // namespace pf
