// The window's start: GL programs kept in the data folder between runs (used only when whole,
// for this driver and these shaders, and taken by the driver), written after the first frame.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/assets.h"
#include "engine/files.h"
#include "engine/render.h"
#include "engine/render/gl_program_cache.h"
#include "support/headless_game.h"

namespace pf {
namespace {

namespace Cache = GlProgramCache;

// Checks the stored GL programs at two levels: the byte format and key on their own, then whole
// engine starts that read and write the cache file. Decode must give back what Encode was given,
// or refuse with a reason. In the fixture, Start reboots a windowed engine on the same data folder
// and returns how its programs came; a Step then shows a frame, after which the file exists. So a
// test must step between a start and reading the file, and start again to see the file used.
Cache::Contents Sample() {
    return {"vendor | renderer | 3.2 | sources 0123",
            {{0x8d64u, std::string("vs\0fs binary", 12)}, {7u, std::string(3000, '\x7f')}}};
}

TEST(GlProgramCacheFile, RoundTripsAndRefusesDamage) {
    const std::string good = Cache::Encode(Sample());
    Cache::Contents back;
    ASSERT_TRUE(Cache::Decode(good, back, nullptr));
    EXPECT_EQ(back.key, Sample().key);
    ASSERT_EQ(back.programs.size(), 2u);
    EXPECT_EQ(back.programs[0].format, 0x8d64u);
    EXPECT_EQ(back.programs[0].binary, Sample().programs[0].binary);
    EXPECT_EQ(back.programs[1].binary, Sample().programs[1].binary);

    std::string flipped = good;
    // XOR with 0x10 changes exactly one bit and keeps the length, so only a check of the content
    // can notice it.
    flipped[good.size() / 2] ^= 0x10;
    std::string wrongCount = Cache::Encode({"k", {}});
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a cache", "{\"PlayerMoney\": 3}"},
        {"cut short", good.substr(0, good.size() - 1)},
        {"cut in a program", good.substr(0, good.size() / 2)},
        {"one byte changed", flipped},
        {"a byte added", good + "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Cache::Contents out;
        // Fresh for each case, so a reason left by an earlier refusal cannot satisfy the check
        // below.
        std::string why;
        EXPECT_FALSE(Cache::Decode(c.bytes, out, &why));
        EXPECT_FALSE(why.empty());
    }
    Cache::Contents none;
    EXPECT_TRUE(Cache::Decode(wrongCount, none, nullptr)) << "a cache of no programs is whole";
}

TEST(GlProgramCacheFile, KeyNamesTheDriverAndEverySource) {
    const std::string k = Cache::Key("Mesa", "llvmpipe", "3.2 Mesa 22.3.6", {"#version 300 es\n", "void main(){}"});
    EXPECT_NE(k, Cache::Key("Mesa", "llvmpipe", "3.2 Mesa 23.0.0", {"#version 300 es\n", "void main(){}"}));
    EXPECT_NE(k, Cache::Key("Mesa", "zink", "3.2 Mesa 22.3.6", {"#version 300 es\n", "void main(){}"}));
    EXPECT_NE(k, Cache::Key("Mesa", "llvmpipe", "3.2 Mesa 22.3.6", {"#version 330 core\n", "void main(){}"}));
    EXPECT_NE(k, Cache::Key("Mesa", "llvmpipe", "3.2 Mesa 22.3.6", {"#version 300 es\n", "void main(){ }"}));
    // Joined together, these sources are the same text as those of k; only the split differs, so
    // the key must depend on where each source ends.
    EXPECT_NE(k, Cache::Key("Mesa", "llvmpipe", "3.2 Mesa 22.3.6", {"#version 300 es\nvoid", " main(){}"}));
    EXPECT_EQ(k, Cache::Key("Mesa", "llvmpipe", "3.2 Mesa 22.3.6", {"#version 300 es\n", "void main(){}"}));
}

class GlStartTest : public test::HeadlessGame {
protected:
    void SetUp() override {
        // Set before the base SetUp so that SDL finds it whenever its video starts: the offscreen
        // driver gives windows without a display. The final 1 replaces a value already in the
        // environment.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        HeadlessGame::SetUp();
        cacheFile_ = data_.File(Cache::kFileName);
    }
    // A windowed engine on this test's data folder; the way its programs came.
    std::string Start() {
        EngineOptions o = DefaultOptions();
        o.headless = false;
        o.windowWidth = 96;
        o.windowHeight = 128;
        Reboot(o);
        EXPECT_TRUE(RenderModule::Get().hasGL());
        return RenderModule::Get().glProgramCache();
    }
    // One frame of a lit cube: true when its middle shows the cube's orange, drawn by the programs.
    bool DrawsTheCube() {
        GameObject* camGo = CreateGameObject("Main Camera");
        camGo->transform().SetPosition({0, 0, -4});
        auto* cam = camGo->AddComponent<Camera>();
        cam->clearColor = Color(0.2f, 0.4f, 0.6f, 1);
        auto* r = CreateGameObject("cube")->AddComponent<MeshRenderer>();
        r->SetMesh(&Assets::Load<Mesh>("models/test_cube.gltf"));
        // Asked for before the Step, so that the frame drawn there is the one ReadPixels returns.
        RenderModule::Get().RequestCapture();
        Step();
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        if (!RenderModule::Get().ReadPixels(px, w, h)) return false;
        // Four bytes per pixel, row by row: a 96 by 128 capture gives (64 * 96 + 48) * 4 = 24768.
        // The cast makes the product size_t.
        const uint8_t* p = &px[(size_t(h / 2) * w + w / 2) * 4];
        // Green and blue are judged relative to red, so shading may vary the brightness: red 200
        // needs green between 70 and 140 and blue below 30. The clear colour has more blue than
        // red and fails.
        return p[0] > 100 && p[1] > 0.35f * p[0] && p[1] < 0.7f * p[0] && p[2] < 0.15f * p[0];
    }
    Cache::Contents Written() {
        Cache::Contents c;
        std::string why;
        // A missing file reads as empty text, which Decode refuses, so it is reported here too.
        // The test goes on with whatever was decoded, hence the callers' own checks.
        EXPECT_TRUE(Cache::Decode(Files::ReadText(cacheFile_).value_or(""), c, &why)) << why;
        return c;
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next Start.
    void Replace(const std::string& bytes) { std::ofstream(cacheFile_, std::ios::binary | std::ios::trunc) << bytes; }
    std::string cacheFile_;
};

TEST_F(GlStartTest, ProgramsComeFromTheCacheOnTheNextStart) {
    std::string first = Start();
    if (first.empty()) GTEST_SKIP() << "this GL driver has no program binaries";
    EXPECT_EQ(first, "compiled (no cache yet)");
    EXPECT_FALSE(std::filesystem::exists(cacheFile_)) << "written only once a frame is shown";
    Step();
    ASSERT_TRUE(std::filesystem::exists(cacheFile_));
    EXPECT_EQ(Written().programs.size(), 2u);

    EXPECT_EQ(Start(), "from the cache");
    EXPECT_TRUE(DrawsTheCube());
}

TEST_F(GlStartTest, DamagedStaleOrRefusedCacheIsCompiledAgainAndRewritten) {
    if (Start().empty()) GTEST_SKIP() << "this GL driver has no program binaries";
    Step();
    const std::string good = Files::ReadText(cacheFile_).value_or("");
    const Cache::Contents goodContents = Written();
    ASSERT_EQ(goodContents.programs.size(), 2u);

    std::string flipped = good;
    flipped[good.size() / 2] ^= 0x01;
    Cache::Contents otherDriver = goodContents;
    otherDriver.key = "Another vendor | another renderer | 9.9 | sources 0";
    Cache::Contents refused = goodContents;
    // Key, formats and lengths stay right and Encode makes the file whole again, so only the
    // driver itself can turn these programs down.
    for (auto& p : refused.programs) p.binary = std::string(p.binary.size(), 'x');
    const struct {
        const char* name;
        std::string bytes;
        const char* said;
    } cases[] = {
        {"damaged", flipped, "checksum mismatch"},
        {"cut short", good.substr(0, 40), "checksum mismatch"},
        {"not a cache", "not a cache at all", "not a program cache"},
        {"another driver", Cache::Encode(otherDriver), "another driver"},
        {"refused by the driver", Cache::Encode(refused), "the driver refused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Replace(c.bytes);
        std::string how = Start();
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test.
        EXPECT_EQ(how.rfind("compiled (", 0), 0u) << how;
        EXPECT_NE(how.find(c.said), std::string::npos) << how;
        EXPECT_TRUE(DrawsTheCube());
        // Read only after DrawsTheCube, whose Step shows the frame that the rewrite waits for.
        Cache::Contents again = Written();
        EXPECT_EQ(again.key, goodContents.key);
        EXPECT_EQ(Start(), "from the cache");
    }
}

}  // namespace
}  // namespace pf
