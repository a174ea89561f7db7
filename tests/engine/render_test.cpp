// Rendering: model and picture loading, the UI drawing list, particle systems, and real GL frames
// drawn through SDL's offscreen video driver (no X server needed) and checked pixel by pixel.
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "engine/assets.h"
#include "engine/files.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/render/static_batches.h"
#include "engine/ui/font.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Tests that need files of their own write them to a temporary folder, pass it as extraAssetsDir
// and call Reboot; the asset paths they load are then relative to that folder.
class RenderAssetsTest : public test::HeadlessGame {};

TEST_F(RenderAssetsTest, TestCubeLoadsWithColoursNormalsAndOutwardWinding) {
    const Mesh& m = Assets::Load<Mesh>("models/test_cube.gltf");
    EXPECT_EQ(&m, &Assets::Load<Mesh>("models/test_cube.gltf")) << "one shared mesh per file";
    // Corners are not shared between faces, since each face needs its own normal: 6 faces of 4
    // corners give 24 vertices, and 2 triangles a face give 6 * 2 * 3 = 36 indices.
    ASSERT_EQ(m.positions.size(), 24u);
    ASSERT_EQ(m.indices.size(), 36u);
    ASSERT_EQ(m.normals.size(), 24u);
    ASSERT_EQ(m.colors.size(), 24u);
    ASSERT_EQ(m.uvs.size(), 24u);
    EXPECT_EQ(m.bounds.min, Vec3(-0.5f));
    EXPECT_EQ(m.bounds.max, Vec3(0.5f));
    for (const Vec4& c : m.colors) EXPECT_EQ(c, Vec4(1.0f, 0.5f, 0.0f, 1.0f));
    // The cube is centred on the origin, so the mean of a triangle's corners points from the
    // centre towards its face, and a positive dot product with the normal means outward. The cross
    // product of two edges in index order gives the side the winding faces; its sign is enough, so
    // it is not normalised.
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]], c = m.positions[m.indices[t + 2]];
        Vec3 n = m.normals[m.indices[t]];
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
        EXPECT_GT(glm::dot(n, (a + b + c) / 3.0f), 0.0f) << "normal points out of the cube";
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), n), 0.0f) << "winding agrees with the normal";
    }
    // The orange comes from the vertex colours, so the file's material has to stay white or the
    // cube would be tinted a second time. The assertion stops the test before a null material is
    // read.
    ASSERT_NE(m.fileMaterial(0), nullptr);
    EXPECT_EQ(m.fileMaterial(0)->baseColor, Color(1, 1, 1, 1));
}

TEST_F(RenderAssetsTest, EveryCommittedModelLoads) {
    int n = 0;
    for (const auto& path : AssetStore::Get().ListFolder("models")) {
        // The length is tested first: for a name shorter than five characters size() - 5 would
        // wrap around and substr would throw.
        if (path.size() < 5 || path.substr(path.size() - 5) != ".gltf") continue;
        const Mesh& m = Assets::Load<Mesh>(path);
        EXPECT_FALSE(m.bounds.empty()) << path;
        EXPECT_EQ(m.indices.size() % 3, 0u) << path;
        // An assertion and not an expectation, so one broken model stops at its first bad index
        // and does not report thousands.
        for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size()) << path;
        ++n;
    }
    // With an empty folder listing the loop above would check nothing and pass, so a least number
    // of models is demanded too.
    EXPECT_GT(n, 5);
}

// A two-node model written by hand: "base" moved up by 1 carries "tip", scaled by 2, whose mesh is
// one triangle with no normals or colours and a blue material.
void WriteTwoNodeModel(const std::string& dir) {
    std::filesystem::create_directories(dir + "/models");
    // Nine floats take 36 bytes and three 16-bit indices 6 more: 42 in all, the numbers repeated
    // in byteLength and in the two bufferViews below. They have to change together.
    float pos[9] = {0, 0, 0, 1, 0, 0, 0, 0, 1};
    // In the order 0, 2, 1 the edges from the first corner are (0,0,1) and (1,0,0), whose cross
    // product is (0,1,0). The order 0, 1, 2 would turn the computed normals down.
    uint16_t idx[3] = {0, 2, 1};
    {
        std::ofstream bin(dir + "/models/tri.bin", std::ios::binary);
        bin.write(reinterpret_cast<const char*>(pos), sizeof pos);
        bin.write(reinterpret_cast<const char*>(idx), sizeof idx);
    }
    // Other tests find pieces of this text and replace them, so its spacing, key order and even
    // the line break between the two nodes are part of what they rely on. The stream is closed
    // when the function returns, so callers can read the file back at once.
    std::ofstream f(dir + "/models/two_nodes.gltf");
    f << R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],
      "nodes":[{"name":"base","translation":[0,1,0],"children":[1]},
               {"name":"tip","scale":[2,2,2],"mesh":0}],
      "meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1,"material":0}]}],
      "materials":[{"pbrMetallicRoughness":{"baseColorFactor":[0,0,1,1]}}],
      "buffers":[{"uri":"tri.bin","byteLength":42}],
      "bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":6}],
      "accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,0,1]},
                   {"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}]})";
}

TEST_F(RenderAssetsTest, NodeHierarchyMergesIntoOneMeshOrBuildsObjects) {
    test::TempDir dir;
    WriteTwoNodeModel(dir.path());
    EngineOptions o = DefaultOptions();
    o.extraAssetsDir = dir.path();
    Reboot(o);

    const Mesh& merged = Assets::Load<Mesh>("models/two_nodes.gltf");
    ASSERT_EQ(merged.positions.size(), 3u);
    // Vertex (1,0,0) is scaled by the tip first and moved by the base after: (2,0,0), then
    // (2,1,0). In the same way (0,0,1) ends at (0,1,2), which gives the box below.
    EXPECT_EQ(merged.positions[1], Vec3(2, 1, 0)) << "translation and scale of both nodes applied";
    EXPECT_EQ(merged.bounds.min, Vec3(0, 1, 0));
    EXPECT_EQ(merged.bounds.max, Vec3(2, 1, 2));
    EXPECT_EQ(merged.colors[0], Vec4(1)) << "no vertex colours: white";
    EXPECT_EQ(merged.fileMaterial(0)->baseColor, Color(0, 0, 1, 1));
    // Normals made from the triangles: (0,0,0) (0,0,1) (1,0,0) faces up.
    for (const Vec3& n : merged.normals) EXPECT_EQ(n, Vec3(0, 1, 0));

    // The second way to load a model: a root named after the file without its extension, with one
    // object per node under it. The nodes keep their own transforms, so nothing is multiplied into
    // the vertices.
    GameObject* root = LoadModelAsObjects("models/two_nodes.gltf");
    EXPECT_EQ(root->Name(), "two_nodes");
    ASSERT_EQ(root->transform().childCount(), 1u);
    Transform* base = root->transform().GetChild(0);
    EXPECT_EQ(base->gameObject().Name(), "base");
    EXPECT_EQ(base->localPosition(), Vec3(0, 1, 0));
    ASSERT_EQ(base->childCount(), 1u);
    Transform* tip = base->GetChild(0);
    EXPECT_EQ(tip->localScale(), Vec3(2));
    auto* mr = tip->gameObject().GetComponent<MeshRenderer>();
    ASSERT_NE(mr, nullptr);
    // Vertex 1 is (1,0,0) here and (2,1,0) in the merged mesh above. The scale and the move come
    // in through the transforms instead, which is why the renderer's world box still ends at
    // (2,1,2).
    EXPECT_EQ(mr->mesh()->positions[1], Vec3(1, 0, 0)) << "node meshes stay in their node's space";
    EXPECT_EQ(mr->bounds().max, Vec3(2, 1, 2)) << "world box follows the node tree";
    EXPECT_EQ(base->gameObject().GetComponent<MeshRenderer>(), nullptr);
}

// Three bytes form a 24-bit number that is cut into four groups of six bits, highest first. At the
// end of the text missing bytes count as zero bits, and pad decides whether the unused characters
// become '=' or are left out.
std::string Base64(const std::string& bytes, bool pad) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        if (i + 2 < bytes.size()) v |= uint8_t(bytes[i + 2]);
        // The number of characters that carry data. One byte left gives 4 / 3 = 1 plus 1 for the
        // remainder, so 2; two bytes give 8 / 3 = 2 plus 1, so 3; three or more reach the limit of
        // 4.
        size_t chars = std::min<size_t>(4, (bytes.size() - i) * 4 / 3 + ((bytes.size() - i) % 3 != 0));
        for (size_t k = 0; k < 4; ++k) {
            if (k < chars) out += kAlphabet[(v >> (18 - 6 * k)) & 63];
            else if (pad) out += '=';
        }
    }
    return out;
}

// Models carry their buffers inline as base64 text, which the loader decodes itself: the same
// bytes as from a file, whatever the length and padding; text that is not plain base64 is left
// to the glTF library.
TEST_F(RenderAssetsTest, InlineBuffersGiveTheMeshOfTheSameBytesInAFile) {
    // The buffer is 42, 43 or 44 bytes long, leaving a remainder of 0, 1 or 2 when divided by
    // three, so every ending of base64 occurs: no padding, two '=' and one '='.
    for (int extra = 0; extra < 3; ++extra)
        for (bool pad : {true, false}) {
            SCOPED_TRACE(testing::Message() << extra << " extra bytes, padding " << pad);
            test::TempDir dir;
            WriteTwoNodeModel(dir.path());
            // The extra bytes lie behind both buffer views, so they change the length of the
            // encoded text but not the mesh.
            std::string bin = Files::ReadText(dir.path() + "/models/tri.bin").value() + std::string(size_t(extra), '\x7f');
            std::ofstream(dir.path() + "/models/tri.bin", std::ios::binary | std::ios::trunc) << bin;
            std::string text = Files::ReadText(dir.path() + "/models/two_nodes.gltf").value();
            // Works on a copy, so both files start from the same good text. A piece that is not
            // found makes replace throw, as npos is past the end.
            auto swap = [&](const std::string& from, const std::string& to) {
                std::string t = text;
                t.replace(t.find(from), from.size(), to);
                return t;
            };
            std::string length = std::to_string(bin.size());
            std::ofstream(dir.path() + "/models/file.gltf") << swap(R"("uri":"tri.bin","byteLength":42)",
                                                                      "\"uri\":\"tri.bin\",\"byteLength\":" + length);
            std::ofstream(dir.path() + "/models/inline.gltf")
                << swap(R"("uri":"tri.bin","byteLength":42)",
                        "\"uri\":\"data:application/octet-stream;base64," + Base64(bin, pad) + "\",\"byteLength\":" + length);
            EngineOptions o = DefaultOptions();
            o.extraAssetsDir = dir.path();
            Reboot(o);
            const Mesh& a = Assets::Load<Mesh>("models/file.gltf");
            const Mesh& b = Assets::Load<Mesh>("models/inline.gltf");
            EXPECT_EQ(a.positions, b.positions);
            EXPECT_EQ(a.indices, b.indices);
            EXPECT_EQ(a.normals, b.normals);
            // Comparing the two meshes alone would also pass if both were wrong in the same way,
            // so one vertex is held against its known value.
            EXPECT_EQ(b.positions.at(1), Vec3(2, 1, 0));
        }
    // A stray character: the library reads what comes before it, and the size check refuses it.
    test::TempDir dir;
    WriteTwoNodeModel(dir.path());
    std::string text = Files::ReadText(dir.path() + "/models/two_nodes.gltf").value();
    std::string bin = Files::ReadText(dir.path() + "/models/tri.bin").value();
    std::string b64 = Base64(bin, true);
    // Eight characters are two whole groups of four, so 6 good bytes stand before the star, while
    // byteLength still claims 42.
    b64.insert(8, "*");
    text.replace(text.find("\"tri.bin\""), 9, "\"data:application/octet-stream;base64," + b64 + "\"");
    std::ofstream(dir.path() + "/models/stray.gltf") << text;
    EngineOptions o = DefaultOptions();
    o.extraAssetsDir = dir.path();
    Reboot(o);
    try {
        Assets::Load<Mesh>("models/stray.gltf");
        ADD_FAILURE() << "a buffer of the wrong size loaded";
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("stray.gltf"), std::string::npos) << e.what();
    }
}

TEST_F(RenderAssetsTest, BadFilesNameTheFile) {
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() + "/models");
    std::filesystem::create_directories(dir.path() + "/pictures");
    std::ofstream(dir.path() + "/models/broken.gltf") << "{ not json";
    std::ofstream(dir.path() + "/models/empty.gltf") << R"({"asset":{"version":"2.0"}})";
    std::ofstream(dir.path() + "/pictures/broken.png") << "PNG? no";
    EngineOptions o = DefaultOptions();
    o.extraAssetsDir = dir.path();
    Reboot(o);
    // One file that is not JSON, one that is valid JSON but has no mesh, and one that is no PNG.
    // They are loaded by path alone, without naming a type, so the loader has to be chosen from
    // the path.
    for (const char* p : {"models/broken.gltf", "models/empty.gltf", "pictures/broken.png"}) {
        try {
            AssetStore::Get().Load(p);
            ADD_FAILURE() << p << " loaded";
        } catch (const AssetError& e) {
            std::string file = std::filesystem::path(p).filename().string();
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
    }
}

// Broken model files, each a change of the good two-node model: refused with the file and the
// reason, in both ways of loading a model, instead of reading past a buffer, failing with a bare
// library error or walking 2^40 paths through shared children.
TEST_F(RenderAssetsTest, BadModelsAreRefusedWithFileAndReason) {
    // Nodes 0 to 39 each list the next node twice as a child, so the number of paths doubles at
    // each level: 2 lead to node 1, 4 to node 2, and 2^40 to node 40, which holds the mesh. A
    // loader that walks each path would not come to an end in any useful time.
    std::string branching = R"("nodes":[)";
    for (int i = 0; i <= 40; ++i)
        branching += "{" + (i < 40 ? "\"children\":[" + std::to_string(i + 1) + "," + std::to_string(i + 1) + "]" :
                                     std::string("\"mesh\":0")) + (i < 40 ? "}," : "}");
    branching += "],";
    struct Case {
        const char* name;
        std::string from, to;  // the change made to the good model
        // A part of the expected message, not all of it, so the wording around it may change.
        const char* reason;
    };
    // In the first case the size wraps: 1537228672809129302 vertices of 12 bytes make 2^64 + 8,
    // which is 8 in 64 bits and would seem to fit the view of 36 bytes. The second needs 4 * 12 =
    // 48 bytes of those 36. The pieces with "type":"VEC3" are that long because "count":3 alone
    // occurs in both accessors. In the case of two parents node 1 is a root of the scene and also
    // a child of node 0.
    const Case cases[] = {
        {"count whose byte size wraps", R"("count":3,"type":"VEC3")", R"("count":1537228672809129302,"type":"VEC3")",
         "runs past the end"},
        {"count past its view", R"("count":3,"type":"VEC3")", R"("count":4,"type":"VEC3")", "runs past the end"},
        {"missing mesh", R"("mesh":0)", R"("mesh":7)", "mesh 7 does not exist"},
        {"missing accessor", R"("POSITION":0)", R"("POSITION":9)", "accessor 9 does not exist"},
        {"missing node", R"("children":[1])", R"("children":[1,12])", "node 12 does not exist"},
        {"node moved 1e308 away", R"("translation":[0,1,0])", R"("translation":[0,1e308,0])",
         "node 0 'translation'[1]: 1e+308 is beyond"},
        {"node scaled by -1e7", R"("scale":[2,2,2])", R"("scale":[2,-1e7,2])", "node 1 'scale'[1]: -10000000.0 is beyond"},
        {"vertex 1e30 away", R"("uri":"tri.bin")",
         R"("uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAyvJJcQAAAAAAAAAAAAAAAAAAAAAAAIA/AAACAAEA")",
         "primitive 0 vertex 1: its position is not a number within"},
        {"missing scene", R"("scene":0)", R"("scene":7)", "scene 7 does not exist"},
        {"missing material", R"("indices":1,"material":0)", R"("indices":1,"material":5)", "material 5 does not exist"},
        {"buffer outside the asset folder", R"("uri":"tri.bin")", R"("uri":"../../../../../../../../etc/hostname")",
         "leads out of the asset folder"},
        {"node of two parents", R"("scenes":[{"nodes":[0]}])", R"("scenes":[{"nodes":[0,1]}])", "reached twice"},
        {"nodes branching into 2^40 paths", R"("nodes":[{"name":"base","translation":[0,1,0],"children":[1]},
               {"name":"tip","scale":[2,2,2],"mesh":0}],)", branching, "reached twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        WriteTwoNodeModel(dir.path());
        std::string file = dir.path() + "/models/two_nodes.gltf";
        std::string text = Files::ReadText(file).value();
        auto at = text.find(c.from);
        // Fails here when the good model no longer contains the piece to change; otherwise replace
        // would throw out_of_range, which says nothing about the stale case.
        ASSERT_NE(at, std::string::npos);
        text.replace(at, c.from.size(), c.to);
        std::ofstream(file, std::ios::trunc) << text;
        EngineOptions o = DefaultOptions();
        o.extraAssetsDir = dir.path();
        // Every case uses the same asset path in a folder of its own, so the engine is started
        // again to look in the new folder.
        Reboot(o);
        // The two ways build different things from one file, and each has to give the same
        // refusal. An exception of another type is not caught here and so fails the test as well.
        for (int way = 0; way < 2; ++way) {
            try {
                if (way == 0) Assets::Load<Mesh>("models/two_nodes.gltf");
                else LoadModelAsObjects("models/two_nodes.gltf");
                ADD_FAILURE() << "loaded, way " << way;
            } catch (const AssetError& e) {
                std::string what = e.what();
                EXPECT_NE(what.find("two_nodes.gltf"), std::string::npos) << what;
                EXPECT_NE(what.find(c.reason), std::string::npos) << what;
            }
        }
    }
}

// The game's font cut short at a few places: each is refused, never handed to the font reader.
TEST_F(RenderAssetsTest, FontCutShortIsRefused) {
    // Read while the engine still runs with the options it was started with, as the path is
    // resolved by the current asset store.
    std::string font = Files::ReadText(AssetStore::Get().FullPath(Font::kDefaultPath)).value();
    // Makes sure that the cuts below are real cuts, and that font.size() - 4096 cannot wrap
    // around.
    ASSERT_GT(font.size(), 100000u);
    for (size_t size : {size_t(11), size_t(200), size_t(5000), font.size() / 2, font.size() - 4096}) {
        SCOPED_TRACE(size);
        test::TempDir dir;
        std::filesystem::create_directories(dir.path() + "/fonts");
        std::ofstream(dir.path() + "/fonts/cut.ttf", std::ios::binary) << font.substr(0, size);
        EngineOptions o = DefaultOptions();
        o.extraAssetsDir = dir.path();
        Reboot(o);
        try {
            Assets::Load<Font>("fonts/cut.ttf");
            ADD_FAILURE() << "a font of " << size << " bytes loaded";
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find("fonts/cut.ttf"), std::string::npos) << e.what();
        }
    }
    // Back to the default options for the counter-check: the same loader accepts the font uncut,
    // so the refusals above come from the cutting.
    Reboot(DefaultOptions());
    EXPECT_NO_THROW(Assets::Load<Font>(Font::kDefaultPath)) << "the whole font still loads";
}

TEST_F(RenderAssetsTest, PngLoadsTopRowFirst) {
    test::TempDir dir;
    // Red and green in the top row; a half-transparent blue and a fully transparent (10, 20, 30)
    // in the bottom row. The last pixel shows that colours are kept as they are and not multiplied
    // by their alpha, which would make it black.
    const uint8_t px[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 10, 20, 30, 0};
    std::string file = dir.File("p.png");
    // The last argument is the length of a row in bytes: 2 pixels of 4 bytes.
    ASSERT_TRUE(stbi_write_png(file.c_str(), 2, 2, 4, px, 8));
    auto t = Texture::LoadPng(file);
    ASSERT_EQ(t->width(), 2);
    ASSERT_EQ(t->height(), 2);
    EXPECT_EQ(std::vector<uint8_t>(px, px + 16), t->pixels());
    // PixelAt packs red into the lowest byte and alpha into the highest, so opaque red reads
    // 0xFF0000FF.
    EXPECT_EQ(t->PixelAt(0, 0), 0xFF0000FFu) << "red at the top left";
    // Taken before the change, since a grown version is how a reader of the picture can tell that
    // its copy is old.
    uint32_t v = t->version();
    uint8_t white[4] = {255, 255, 255, 255};
    t->SetRegion(1, 1, 1, 1, white);
    EXPECT_GT(t->version(), v);
    EXPECT_EQ(t->PixelAt(1, 1), 0xFFFFFFFFu);
    // 4 x 4 pixels of 4 bytes need 64 bytes; 10 are refused instead of being read past their end.
    EXPECT_THROW(Texture::FromPixels(4, 4, std::vector<uint8_t>(10)), AssetError);
}

// A picture whose header claims 100 000 x 3 pixels is refused from its header, naming it,
// before gigabytes are taken for its pixels.
TEST_F(RenderAssetsTest, PictureTooLargeIsRefusedFromItsHeader) {
    test::TempDir dir;
    const uint8_t px[4] = {1, 2, 3, 255};
    std::string file = dir.File("huge.png");
    ASSERT_TRUE(stbi_write_png(file.c_str(), 1, 1, 4, px, 4));
    std::string bytes = Files::ReadText(file).value();
    // A PNG starts with 8 signature bytes and the 4-byte length of its first chunk, so the chunk's
    // name is at 12, the width at 16 to 19 and the height at 20 to 23. This check guards the
    // offsets patched below.
    ASSERT_EQ(bytes.compare(12, 4, "IHDR"), 0);
    const unsigned char width[4] = {0, 1, 0x86, 0xa0};  // 100 000, big-endian
    bytes.replace(16, 4, reinterpret_cast<const char*>(width), 4);
    // The lowest byte of the big-endian height; the other three are zero already, as the picture
    // was one pixel high. The chunk's checksum is left as it was, and the refusal has to be about
    // the size all the same.
    bytes[23] = 3;
    try {
        Texture::DecodePng(bytes, "pictures/huge.png");
        ADD_FAILURE() << "decoded";
    } catch (const AssetError& e) {
        EXPECT_STREQ(e.what(), "pictures/huge.png: the picture is 100000 x 3 pixels; at most 8192 on a side");
    }
}

void ExpectNear(const Vec3& a, const Vec3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

TEST_F(RenderAssetsTest, RendererBoundsFollowEveryChangeOfTheirTransformChain) {
    const Mesh& cube = Assets::Load<Mesh>("models/test_cube.gltf");
    GameObject* root = CreateGameObject("root");
    GameObject* mid = CreateGameObject("mid", &root->transform());
    GameObject* leaf = CreateGameObject("leaf", &mid->transform());
    auto* mr = leaf->AddComponent<MeshRenderer>();
    mr->SetMesh(&cube);
    auto* smr = leaf->AddComponent<SkinnedMeshRenderer>();
    smr->SetSharedMesh(&cube);
    GameObject* bone = CreateGameObject("bone");
    // Asks for the bounds anew at each call, so each check below sees what the renderer answers at
    // that moment.
    auto centre = [](const Renderer& r) { return r.bounds().center(); };
    // This first read matters as much as the later ones: a renderer that keeps its computed box
    // has one from here on, and the moves that follow would show it as out of date.
    ExpectNear(centre(*mr), Vec3(0), 1e-5f, "at the origin");
    // Two moves of a parent with no read between them: the second one is seen too.
    root->transform().SetPosition({1, 0, 0});
    mid->transform().SetLocalPosition({0, 2, 0});
    root->transform().SetPosition({5, 0, 0});
    ExpectNear(centre(*mr), Vec3(5, 2, 0), 1e-5f, "after two moves above it");
    // Leaving the parent keeps the world position, so the local position has to change from
    // (0,0,0) to (5,2,0) while the box stays where it is.
    leaf->transform().SetParent(nullptr);
    ExpectNear(centre(*mr), Vec3(5, 2, 0), 1e-5f, "re-parented in place");
    root->transform().SetPosition({0, 0, 0});
    ExpectNear(centre(*mr), Vec3(5, 2, 0), 1e-5f, "its old parent no longer moves it");
    mid->transform().SetLocalScale(Vec3(3));
    EXPECT_NEAR(mr->bounds().size().x, cube.bounds.size().x, 1e-5f) << "scale of an old parent";
    // A skinned part is drawn with its root bone: a new bone moves its box at once.
    ExpectNear(centre(*smr), Vec3(5, 2, 0), 1e-5f, "no bone: its own transform");
    bone->transform().SetPosition({0, 0, 9});
    // The bone already stands at (0,0,9) and nothing moves after this line, so the change of bone
    // alone has to renew the box that was read just above.
    smr->SetRootBone(&bone->transform());
    ExpectNear(centre(*smr), Vec3(0, 0, 9), 1e-5f, "drawn with the bone");
}

TEST(UiDrawListTest, BatchesByTextureAndClipInSubmissionOrder) {
    // The pictures serve as two different identities; the list is examined on its own and nothing
    // is drawn.
    auto a = Texture::FromPixels(1, 1, nullptr), b = Texture::FromPixels(1, 1, nullptr);
    UiDrawList l;
    // Five quads become four commands. The first two share picture and clip; the third changes the
    // picture, the fourth the clip alone, and the fifth goes back to the first picture. It may not
    // join the first command, because it would then be drawn before the quads that were added in
    // between.
    l.AddQuad(a.get(), {0, 0}, {10, 10}, Color(1, 0, 0, 1));
    l.AddQuad(a.get(), {10, 0}, {20, 10}, Color(1, 0, 0, 1));
    l.AddQuad(b.get(), {0, 0}, {5, 5}, Color(1, 1, 1, 1));
    l.SetClip({0, 0, 8, 8});
    l.AddQuad(b.get(), {0, 0}, {5, 5}, Color(1, 1, 1, 1));
    l.ClearClip();
    l.AddQuad(a.get(), {0, 0}, {5, 5}, Color(1, 1, 1, 0.5f));
    ASSERT_EQ(l.commands().size(), 4u);
    EXPECT_EQ(l.commands()[0].texture, a.get());
    EXPECT_EQ(l.commands()[0].indexCount, 12u) << "two quads, one draw";
    EXPECT_EQ(l.commands()[1].texture, b.get());
    EXPECT_FALSE(l.commands()[1].clipped);
    EXPECT_TRUE(l.commands()[2].clipped);
    EXPECT_EQ(l.commands()[2].clip, Vec4(0, 0, 8, 8));
    // Four quads of 6 indices come before the last command, so it starts at 24; five quads of 4
    // corners make the 20 vertices.
    EXPECT_EQ(l.commands()[3].firstIndex, 24u);
    EXPECT_EQ(l.vertices().size(), 20u);
    // Half of 255 is 127.5, which is rounded up and not cut off.
    EXPECT_EQ(l.vertices().back().a, 128);
    // Bottom-left corner carries the bottom-left uv (v = 1: the picture's bottom row).
    EXPECT_EQ(l.vertices()[0].v, 1.0f);
    EXPECT_EQ(l.vertices()[2].v, 0.0f);
    l.Clear();
    EXPECT_TRUE(l.empty());
    EXPECT_TRUE(l.vertices().empty());
}

class ParticleTest : public test::HeadlessGame {
protected:
    ParticleSystem* Make(bool loop, int burst, float rate, float lifetime, float duration = 1.0f) {
        GameObject* go = CreateGameObject("fx");
        // The system plays as soon as it wakes. Adding it to an inactive object puts that off
        // until SetActive(true), so it starts with the values given here and not with its
        // defaults.
        go->SetActive(false);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->loop = loop;
        ps->burst = burst;
        ps->rate = rate;
        ps->lifetime = lifetime;
        ps->duration = duration;
        go->SetActive(true);
        return ps;
    }
};

TEST_F(ParticleTest, BurstPlaysOnAwakeAndEndsWhenTheLastParticleDies) {
    ParticleSystem* ps = Make(false, 12, 0, 0.5f, 0.2f);
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 12);
    // After 0.3 s the cycle of 0.2 s is over, but the particles have lived 0.3 s of their 0.5 s.
    // The next 0.3 s takes them to 0.6 s, past their end, and only then does the system count as
    // finished.
    StepSeconds(0.3f);
    EXPECT_TRUE(ps->isPlaying()) << "cycle over, particles still alive";
    EXPECT_EQ(ps->particleCount(), 12);
    StepSeconds(0.3f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    EXPECT_EQ(ps->particleCount(), 12);
}

TEST_F(ParticleTest, RateEmitsOverTimeAndLoopKeepsPlayingUntilStopped) {
    // A lifetime of 10 s means that no particle dies during this test, so the count is simply what
    // was emitted: 50 a second for one second, across two cycles of 0.5 s. The tolerance of 2
    // leaves room for rounding at the steps.
    ParticleSystem* ps = Make(true, 0, 50, 10.0f, 0.5f);
    StepSeconds(1.0f);
    EXPECT_NEAR(ps->particleCount(), 50, 2);
    EXPECT_TRUE(ps->isPlaying());
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    int n = ps->particleCount();
    StepSeconds(0.5f);
    EXPECT_EQ(ps->particleCount(), n) << "stopped: no new particles, the old ones live on";
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
}

TEST_F(ParticleTest, GravityPullsDownAndSpreadZeroShootsAlongUp) {
    // Neither burst nor rate, so the particles come from Emit alone, after the fields below are
    // set. A lifetime of 5 s keeps them alive through the step, as the last loop would pass
    // unnoticed over an empty list.
    ParticleSystem* ps = Make(false, 0, 0, 5.0f);
    ps->spread = 0;
    ps->speed = 4;
    ps->gravity = 1;
    ps->Emit(5);
    for (auto& p : ps->particles()) {
        EXPECT_NEAR(p.velocity.x, 0, 1e-5f);
        EXPECT_GT(p.velocity.y, 0);
    }
    StepSeconds(1.0f);
    for (auto& p : ps->particles()) EXPECT_LT(p.velocity.y, 0) << "falling after a second at 1 g";
}

// ---- real GL frames -------------------------------------------------------------------------

class GlRenderTest : public test::HeadlessGame {
protected:
    static constexpr int kW = 270, kH = 480;
    // The variable has to be set before anything starts SDL's video part, which chooses its driver
    // then. The base class boots a headless game first; the Reboot below replaces it with one that
    // has a window.
    void SetUp() override {
        // No X server needed: SDL's offscreen driver renders through EGL.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        HeadlessGame::SetUp();
        EngineOptions o = DefaultOptions();
        o.headless = false;
        o.windowWidth = kW;
        o.windowHeight = kH;
        o.screenshotFile = shotDir_.File("shot.png");
        // Taking this shot also requests the end of the run, but Step goes on drawing frames
        // afterwards, which the longer tests depend on.
        o.screenshotFrame = 2;
        Reboot(o);
        // A fatal failure in SetUp makes gtest skip the test's body, so no test runs with the null
        // pointers left by returning here.
        ASSERT_TRUE(RenderModule::Get().hasGL()) << "no GL context";
        GameObject* camGo = CreateGameObject("Main Camera");
        // The camera is not turned and looks along +z, so the cube at the origin lands in the
        // middle of the window, and of two things the one with the smaller z is nearer.
        camGo->transform().SetPosition({0, 0, -4});
        cam = camGo->AddComponent<Camera>();
        cam->clearColor = Color(0.2f, 0.4f, 0.6f, 1);
        cube = CreateGameObject("cube");
        // Turned about two axes so that three faces are in view, which the lighting test counts
        // on.
        cube->transform().SetEulerAngles({-25, 40, 0});
        renderer = cube->AddComponent<MeshRenderer>();
        renderer->SetMesh(&Assets::Load<Mesh>("models/test_cube.gltf"));
    }
    // The pixels are stored as RGBA with the top row first, while At counts y from the bottom: in
    // a frame 480 high, y = 0 is row 479. At does not check its range, and its pointer leads into
    // px, so the Frame has to outlive it.
    struct Frame {
        std::vector<uint8_t> px;
        int w = 0, h = 0;
        // (x, y) from the bottom left, as screen points are.
        const uint8_t* At(int x, int y) const { return &px[(size_t(h - 1 - y) * w + x) * 4]; }
    };
    // The capture must be requested before the step that draws the frame. Each call moves the game
    // on by one step, and UI quads or billboards meant for the picture have to be added before it.
    Frame Capture() {
        Frame f;
        RenderModule::Get().RequestCapture();
        Step();
        EXPECT_TRUE(RenderModule::Get().ReadPixels(f.px, f.w, f.h));
        return f;
    }
    // The tolerance applies to the three colours; the alpha has to be exactly 255, so a frame that
    // is not opaque fails too.
    static bool Near(const uint8_t* p, int r, int g, int b, int tol) {
        return std::abs(p[0] - r) <= tol && std::abs(p[1] - g) <= tol && std::abs(p[2] - b) <= tol && p[3] == 255;
    }
    // The cube's orange (1, 0.5, 0) under any light: red well up, green about half of it, no blue.
    static bool Orange(const uint8_t* p) {
        // Green and blue are measured against red, so brightness drops out: with a red of 200,
        // green must lie between 70 and 140 and blue below 30. The clear colour fails at once, its
        // red being 51.
        return p[0] > 100 && p[1] > 0.35f * p[0] && p[1] < 0.7f * p[0] && p[2] < 0.15f * p[0];
    }
    int CountOrange(const Frame& f) {
        int n = 0;
        for (int y = 0; y < f.h; ++y)
            for (int x = 0; x < f.w; ++x) n += Orange(f.At(x, y));
        return n;
    }
    test::TempDir shotDir_;
    // Made by SetUp in the running engine and not owned by the fixture. The test that reboots
    // builds its own camera and objects instead of using these.
    Camera* cam = nullptr;
    GameObject* cube = nullptr;
    MeshRenderer* renderer = nullptr;
};

TEST_F(GlRenderTest, LitOrangeCubeOverClearColour) {
    Frame f = Capture();
    ASSERT_EQ(f.w, kW);
    ASSERT_EQ(f.h, kH);
    EXPECT_EQ(Screen::width(), kW);
    // The clear colour (0.2, 0.4, 0.6) times 255 is (51, 102, 153), the background in the checks
    // of the other tests too.
    EXPECT_TRUE(Near(f.At(0, 0), 51, 102, 153, 1)) << "clear colour in the corner";
    EXPECT_TRUE(Near(f.At(kW - 1, kH - 1), 51, 102, 153, 1));
    const uint8_t* c = f.At(kW / 2, kH / 2);
    EXPECT_TRUE(Orange(c)) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
    // Where the cube lands on screen, and only there.
    Vec3 s = cam->WorldToScreenPoint({0, 0, 0});
    EXPECT_TRUE(Orange(f.At(int(s.x), int(s.y))));
    // Each colour is packed into one integer, so the set counts different shades and not pixels.
    std::set<uint32_t> shades;
    int darkest = 255, brightest = 0;
    for (int y = 0; y < f.h; ++y)
        for (int x = 0; x < f.w; ++x) {
            const uint8_t* p = f.At(x, y);
            if (!Orange(p)) continue;
            shades.insert(p[0] | p[1] << 8 | p[2] << 16);
            darkest = std::min(darkest, int(p[0]));
            brightest = std::max(brightest, int(p[0]));
        }
    EXPECT_GE(shades.size(), 3u) << "three faces lit differently";
    EXPECT_GT(brightest - darkest, 60) << "the face turned to the light is much brighter than the one in shade";
    // Wide limits against a cube that is far too small or fills the view: of 270 * 480 = 129600
    // pixels it has to cover more than 3240 and fewer than 43200.
    int n = CountOrange(f);
    EXPECT_GT(n, kW * kH / 40);
    EXPECT_LT(n, kW * kH / 3);

    // The screenshot of frame 2 (this was frame 1) ends the run and matches what is drawn.
    Step();
    EXPECT_TRUE(engine().quitRequested());
    auto shot = Texture::LoadPng(shotDir_.File("shot.png"));
    ASSERT_EQ(shot->width(), kW);
    ASSERT_EQ(shot->height(), kH);
    // PixelAt counts rows from the top, unlike Frame::At, so kH - 1 is the bottom row. Read from
    // the highest byte down, the value is alpha 255, blue 153, green 102, red 51.
    EXPECT_EQ(shot->PixelAt(0, kH - 1), 0xFF996633u) << "clear colour, opaque";
    uint32_t mid = shot->PixelAt(kW / 2, kH / 2);
    // Unpacked into bytes again, lowest first, because Orange reads red, green, blue and alpha in
    // that order.
    uint8_t m[4] = {uint8_t(mid), uint8_t(mid >> 8), uint8_t(mid >> 16), uint8_t(mid >> 24)};
    EXPECT_TRUE(Orange(m));
}

TEST_F(GlRenderTest, CullingMaterialsTintAndRootBoneScale) {
    Frame base = Capture();
    // The measure for the later pictures, which are compared with this area and not pixel by
    // pixel.
    int area = CountOrange(base);
    EXPECT_EQ(RenderModule::Get().stats().meshesDrawn, 1);

    cube->transform().SetPosition({0, 0, -10});  // behind the camera
    Frame none = Capture();
    EXPECT_EQ(CountOrange(none), 0);
    EXPECT_EQ(RenderModule::Get().stats().meshesCulled, 1);
    // Nothing else is in the scene and no UI was added, so a culled cube has to leave the frame
    // without a single draw.
    EXPECT_EQ(RenderModule::Get().stats().drawCalls, 0);

    // Scaled to nothing in front of the camera: nothing to see, and no draw is spent on it.
    cube->transform().SetPosition({0, 0, 0});
    cube->transform().SetLocalScale(Vec3(0));
    Frame squashed = Capture();
    EXPECT_EQ(CountOrange(squashed), 0);
    EXPECT_EQ(RenderModule::Get().stats().drawCalls, 0);
    cube->transform().SetLocalScale(Vec3(1));

    // Drawn with the root bone: scaling the bone scales the part.
    cube->transform().SetPosition({0, 0, 0});
    // Otherwise the plain renderer would draw its cube as well and hide what the skinned one does.
    renderer->SetEnabled(false);
    GameObject* bone = CreateGameObject("bone");
    bone->transform().SetEulerAngles({-25, 40, 0});
    auto* smr = cube->AddComponent<SkinnedMeshRenderer>();
    smr->SetSharedMesh(renderer->mesh());
    smr->SetRootBone(&bone->transform());
    // The bone has the same place and turn as the cube's own object, so the picture must be nearly
    // the same. If both transforms were applied, the cube would be turned twice.
    Frame same = Capture();
    EXPECT_NEAR(CountOrange(same), area, area / 50);
    bone->transform().SetLocalScale(Vec3(1.5f));
    Frame big = Capture();
    // At 1.5 times the size the area grows by 1.5 * 1.5 = 2.25, and a little more as the front
    // comes nearer to the camera, so twice the area is a sure lower limit.
    EXPECT_GT(CountOrange(big), area * 2);

    // A green unlit material: flat colour on every face; a red tint on white makes it red.
    auto green = std::make_unique<Material>();
    green->baseColor = Color(0, 1, 0, 1);
    green->unlit = true;
    smr->SetMaterials(std::vector<const Material*>{green.get()});
    bone->transform().SetLocalScale(Vec3(1));
    Frame g = Capture();
    const uint8_t* c = g.At(kW / 2, kH / 2);
    // The base colour is multiplied by the cube's vertex colour (1, 0.5, 0): green 1 * 0.5 gives
    // 128, and red 0 * 1 gives 0. Being unlit, the value does not depend on the face.
    EXPECT_TRUE(Near(c, 0, 128, 0, 1)) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
}

TEST_F(GlRenderTest, UiQuadsDrawOverTheSceneFromTheBottomLeft) {
    auto tex = Texture::FromPixels(1, 1, std::vector<uint8_t>{255, 255, 255, 255});
    RenderModule::Get().UiLayer().AddQuad(tex.get(), {0, 0}, {40, 20}, Color(1, 0, 0, 1));
    // Without a picture the quad is filled with its plain colour.
    RenderModule::Get().UiLayer().AddQuad(nullptr, {kW / 2 - 5.0f, kH / 2 - 5.0f}, {kW / 2 + 5.0f, kH / 2 + 5.0f},
                                          Color(0, 0, 1, 0.5f));
    // The clip is x, y, width and height, so it covers 200 to 210 across and 0 to 10 up. The quad
    // reaches from 190 to 220 and up to 20, which leaves parts to cut off at the sides and above;
    // the three checks below test inside, left of it and above it.
    RenderModule::Get().UiLayer().SetClip({200, 0, 10, 10});
    RenderModule::Get().UiLayer().AddQuad(nullptr, {190, 0}, {220, 20}, Color(1, 1, 1, 1));
    Frame f = Capture();
    EXPECT_TRUE(Near(f.At(5, 5), 255, 0, 0, 0)) << "bottom-left quad";
    EXPECT_TRUE(Near(f.At(5, 30), 51, 102, 153, 1)) << "above it: the scene";
    // Blending leaves half of the quad's blue, about 128, and half of the cube's red. A red above
    // 60 shows that the cube still comes through.
    const uint8_t* mid = f.At(kW / 2, kH / 2);
    EXPECT_GT(mid[2], 100) << "half-transparent blue over the cube";
    EXPECT_GT(mid[0], 60);
    EXPECT_TRUE(Near(f.At(205, 5), 255, 255, 255, 0)) << "inside the clip";
    EXPECT_TRUE(Near(f.At(195, 5), 51, 102, 153, 1)) << "clipped away";
    EXPECT_TRUE(Near(f.At(205, 15), 51, 102, 153, 1)) << "clipped away above";
    Frame next = Capture();
    EXPECT_TRUE(Near(next.At(5, 5), 51, 102, 153, 1)) << "the UI list is cleared after each frame";

    // A lone triangle covers its half of the square and nothing of the other half.
    const UiVertex tri[3] = {{0, 0, 0, 0, 0, 255, 0, 255}, {40, 0, 0, 0, 0, 255, 0, 255}, {0, 40, 0, 0, 0, 255, 0, 255}};
    const uint16_t order[3] = {0, 1, 2};
    // Corners at (0,0), (40,0) and (0,40) cover the points whose x + y is below 40: (5,5) is
    // inside, (35,35) is not. ClearClip was not called after the clip above, so the triangle shows
    // only if clearing the list after a frame drops the clip as well.
    RenderModule::Get().UiLayer().AddTriangles(nullptr, tri, 3, order, 3);
    // Three vertices stand before this quad and not a multiple of four, so its indices are right
    // only if they start from the true number of vertices.
    RenderModule::Get().UiLayer().AddQuad(nullptr, {50, 0}, {60, 10}, Color(1, 1, 0, 1));
    Frame t = Capture();
    EXPECT_TRUE(Near(t.At(5, 5), 0, 255, 0, 0)) << "inside the triangle";
    EXPECT_TRUE(Near(t.At(35, 35), 51, 102, 153, 1)) << "the other half of its square";
    EXPECT_TRUE(Near(t.At(55, 5), 255, 255, 0, 0)) << "the quad after it";
}

// A picture written in blocks after it was first drawn shows each new block and keeps the rest,
// exactly as the same picture sent whole (after a lost context) does.
TEST_F(GlRenderTest, APictureChangedInBlocksDrawsLikeThePictureSentWhole) {
    std::vector<uint8_t> px(16 * 16 * 4, 255);
    auto tex = Texture::FromPixels(16, 16, px);
    // With filtering, neighbouring pixels would mix at the edges of a block; without it each
    // picture pixel is an even square of 10 x 10 on screen and can be checked with a tolerance of
    // 0.
    tex->linearFilter = false;
    // The UI list is emptied after each frame, so this has to be called again before every
    // Capture.
    auto draw = [&] { RenderModule::Get().UiLayer().AddQuad(tex.get(), {0, 0}, {160, 160}, Color(1, 1, 1, 1)); };
    // The block's colours are packed tightly, w pixels to a row, even where part of the block lies
    // outside the picture.
    auto block = [&](int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> c(size_t(w * h) * 4);
        for (size_t i = 0; i < c.size(); i += 4) c[i] = r, c[i + 1] = g, c[i + 2] = b, c[i + 3] = 255;
        tex->SetRegion(x, y, w, h, c.data());
    };
    draw();
    Capture();
    block(2, 3, 2, 2, 255, 0, 0);  // rows count from the top: pixels (20..39, 110..129) on screen
    draw();
    Frame one = Capture();
    EXPECT_TRUE(Near(one.At(25, 120), 255, 0, 0, 0)) << "the new block";
    EXPECT_TRUE(Near(one.At(45, 120), 255, 255, 255, 0)) << "beside it, as it was";
    // Two blocks far apart before the next frame, one of them partly outside the picture.
    block(12, 0, 2, 1, 0, 0, 255);
    // Of this 4 x 4 block only columns and rows 14 and 15 lie in the picture, the 20 x 20 pixels
    // at the bottom right of the square on screen. The block at the top must not be lost when a
    // second one follows in the same frame.
    block(14, 14, 4, 4, 0, 255, 0);
    draw();
    Frame two = Capture();
    EXPECT_TRUE(Near(two.At(125, 155), 0, 0, 255, 0)) << "the first of two blocks";
    EXPECT_TRUE(Near(two.At(155, 5), 0, 255, 0, 0)) << "the second, cut at the corner";
    EXPECT_TRUE(Near(two.At(25, 120), 255, 0, 0, 0)) << "the block of the frame before";
    EXPECT_TRUE(Near(two.At(85, 85), 255, 255, 255, 0)) << "between them, as it was";
    // The device's copy is gone, so the picture is sent again from the pixels kept in memory.
    // Those have to contain all three blocks for the frame to match the one before.
    RenderModule::Get().SimulateContextLoss();
    draw();
    Frame whole = Capture();
    EXPECT_EQ(whole.px, two.px);
    // New pixels for the whole picture after a block: all of it is new.
    block(0, 0, 1, 1, 0, 0, 0);
    std::vector<uint8_t> grey(16 * 16 * 4, 128);
    for (size_t i = 3; i < grey.size(); i += 4) grey[i] = 255;
    // The single pixel changed just before is still waiting to be sent. If that block alone went
    // to the device, the old red and green would still show at the two places checked below.
    tex->SetPixels(16, 16, grey.data());
    draw();
    Frame replaced = Capture();
    EXPECT_TRUE(Near(replaced.At(25, 120), 128, 128, 128, 0));
    EXPECT_TRUE(Near(replaced.At(155, 5), 128, 128, 128, 0));
}

TEST_F(GlRenderTest, ParticlesAndShadowsDraw) {
    // A floor under a shadow-casting cube: a darker patch on the floor under the cube.
    cam->transform().SetPosition({0, 4, -6});
    cam->transform().LookAt({0, 0, 0});
    // The upright cube reaches from 0.5 to 1.5 above the floor, so it does not touch it and leaves
    // the shadow in view.
    cube->transform().SetPosition({0, 1, 0});
    cube->transform().SetEulerAngles({0, 0, 0});
    renderer->SetCastShadow(true);
    // A white unlit floor quad at y = 0 (wound to face up).
    auto floorMesh = std::make_unique<Mesh>();
    floorMesh->positions = {{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}};
    floorMesh->normals.assign(4, Vec3(0, 1, 0));
    floorMesh->colors.assign(4, Vec4(1));
    floorMesh->indices = {0, 1, 2, 0, 2, 3};
    // The box is not filled in with the vertices assigned above, and it is what decides whether
    // the floor is in view.
    floorMesh->RecalculateBounds();
    auto white = std::make_unique<Material>();
    // An unlit white floor is exactly 255 wherever no shadow falls, so anything darker is the
    // shadow and not shading.
    white->unlit = true;
    auto* fr = CreateGameObject("floor")->AddComponent<MeshRenderer>();
    fr->SetMesh(floorMesh.get());
    fr->SetMaterials(std::vector<const Material*>{white.get()});
    Frame f = Capture();
    // A point under the cube that the camera can see: the line from (0, 4, -6) passes the cube's
    // front at z = -0.5 at a height of 4 * 0.2 / 5.7 = 0.14, below its underside at 0.5.
    Vec3 under = cam->WorldToScreenPoint({0, 0, -0.3f});
    Vec3 away = cam->WorldToScreenPoint({3, 0, -1});
    const uint8_t* s = f.At(int(under.x), int(under.y));
    const uint8_t* o = f.At(int(away.x), int(away.y));
    EXPECT_TRUE(Near(o, 255, 255, 255, 0)) << "lit floor";
    EXPECT_LT(s[0], 235) << "shadow under the cube";

    GameObject* fx = CreateGameObject("fx");
    fx->transform().SetPosition({-0.8f, 2.2f, 0});
    // Here the object is active, so the system wakes with its defaults at once, unlike in Make
    // above. The fields are set afterwards, and Clear and Play start it over with them, so that
    // exactly 30 billboards are counted.
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->burst = 30;
    ps->speed = 0;
    ps->size = 0.6f;
    // With one colour from start to end, the age of a particle does not matter. At speed 0 all of
    // them lie on one spot and add up to an almost solid magenta, which the tolerance of 8 allows
    // for.
    ps->startColor = ps->endColor = Color(1, 0, 1, 1);
    ps->Clear();  // drop what it emitted on waking
    ps->Play();
    Frame p = Capture();
    EXPECT_EQ(RenderModule::Get().stats().billboards, 30);
    Vec3 at = cam->WorldToScreenPoint({-0.8f, 2.2f, 0});
    const uint8_t* c = p.At(int(at.x), int(at.y));
    EXPECT_TRUE(Near(c, 255, 0, 255, 8)) << int(c[0]) << "," << int(c[1]) << "," << int(c[2]);
}

// Particles of small pictures and the built-in dot draw together, each with its own picture; a
// large picture draws on its own between them, in the same back-to-front order.
TEST_F(GlRenderTest, ParticlesOfMixedPicturesDrawTogetherEachWithItsPicture) {
    renderer->SetEnabled(false);
    auto halves = [](int n) {  // green on the left, blue on the right
        std::vector<uint8_t> px(size_t(n * n) * 4, 0);
        for (int i = 0; i < n * n; ++i) {
            // Byte 1 of a pixel is green and byte 2 is blue, chosen by the column; the halves tell
            // whether a particle shows its own picture and shows it the right way round.
            px[size_t(i) * 4 + (i % n < n / 2 ? 1 : 2)] = 255;
            px[size_t(i) * 4 + 3] = 255;
        }
        return Texture::FromPixels(n, n, px);
    };
    auto small = halves(8), large = halves(200);
    const struct {
        Vec3 at;
        // Listed from back to front: the camera is at z = -4, so z = 0 is farthest and -1.5
        // nearest.
        const Texture* tex;
    } parts[] = {{{-0.4f, 1.2f, 0}, small.get()}, {{0.4f, 0.4f, -0.5f}, nullptr}, {{-0.3f, -0.3f, -1}, large.get()},
                 {{0.3f, -1.0f, -1.5f}, small.get()}};
    for (const auto& p : parts) RenderModule::Get().AddBillboard({p.at, 0.6f, Color(1, 1, 1, 1), p.tex});
    Frame f = Capture();
    // The large picture lies between the small ones in depth. The last small one cannot join the
    // first two without being drawn before the large one, so three draws are the fewest that keep
    // the order.
    EXPECT_EQ(RenderModule::Get().stats().drawCalls, 3) << "the small pictures and the dot, the large one, the last small one";
    for (const auto& p : parts) {
        // A particle 0.6 wide reaches 0.3 to each side, so 0.15 is the middle of each half, well
        // away from the edge between the colours.
        Vec3 left = cam->WorldToScreenPoint(p.at - Vec3(0.15f, 0, 0)), right = cam->WorldToScreenPoint(p.at + Vec3(0.15f, 0, 0));
        ASSERT_TRUE(left.x >= 0 && right.x < kW && left.y >= 0 && left.y < kH) << "in sight";
        const uint8_t* l = f.At(int(left.x), int(left.y));
        const uint8_t* r = f.At(int(right.x), int(right.y));
        if (p.tex) {
            EXPECT_TRUE(Near(l, 0, 255, 0, 0)) << p.at.x << "," << p.at.y << ": " << int(l[0]) << "," << int(l[1]) << "," << int(l[2]);
            EXPECT_TRUE(Near(r, 0, 0, 255, 0)) << p.at.x << "," << p.at.y << ": " << int(r[0]) << "," << int(r[1]) << "," << int(r[2]);
        } else {
            Vec3 c = cam->WorldToScreenPoint(p.at);
            EXPECT_TRUE(Near(f.At(int(c.x), int(c.y)), 255, 255, 255, 0)) << "the dot's white middle";
        }
    }
}

// A floor of tiles in two materials, some turned, one mirrored, seen from above.
struct TileFloor {
    // The objects belong to the scene, the two materials to this struct, so it has to stay alive
    // while frames with the tiles are drawn.
    std::vector<GameObject*> tiles;
    std::unique_ptr<Material> red, blue;
    TileFloor(const Mesh& cube) : red(std::make_unique<Material>()), blue(std::make_unique<Material>()) {
        red->baseColor = Color(1, 0.2f, 0.2f, 1);
        blue->baseColor = Color(0.2f, 0.3f, 1, 1);
        // Gives 25 tiles, with tile (x, z) at index (x + 2) * 5 + z + 2: tiles[0] is the corner
        // (-2, -2) and tiles[24] the mirrored one at (2, 2).
        for (int x = -2; x <= 2; ++x)
            for (int z = -2; z <= 2; ++z) {
                GameObject* g = CreateGameObject("tile");
                g->transform().SetPosition({x * 1.2f, 0, z * 1.2f});
                g->transform().SetEulerAngles({0, float((x + z) * 15), 0});
                // A scale of -1 on one axis reverses the winding of the triangles. A batch with
                // the vertices already transformed has to allow for that, or this tile would show
                // its inside.
                g->transform().SetLocalScale({x == 2 && z == 2 ? -1.0f : 1.0f, 0.2f, 1});
                auto* mr = g->AddComponent<MeshRenderer>();
                mr->SetMesh(&cube);
                // For negative odd sums the remainder is -1 and not 1, which still counts as true,
                // so the colours alternate evenly across zero: 12 red tiles and 13 blue.
                mr->SetMaterials(std::vector<const Material*>{(x + z) % 2 ? red.get() : blue.get()});
                tiles.push_back(g);
            }
    }
};

// Counts pixels, not channels: one that differs in several colours counts once, and alpha is
// ignored. The second picture must be at least as large as the first.
int Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tol) {
    int n = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4)
        n += std::abs(a[i] - b[i]) > tol || std::abs(a[i + 1] - b[i + 1]) > tol || std::abs(a[i + 2] - b[i + 2]) > tol;
    return n;
}

TEST_F(GlRenderTest, StillLevelGeometryDrawsAsOneBatchPerMaterialAndLeavesItWhenItMoves) {
    renderer->SetEnabled(false);
    cam->transform().SetPosition({0, 10, -6});
    cam->transform().LookAt({0, 0, 0});
    TileFloor floor(*renderer->mesh());
    Frame single = Capture();
    EXPECT_EQ(RenderModule::Get().stats().drawCalls, 25) << "not batched before it has stood still";

    Step(int(StaticBatches::kStillFrames));
    Frame batched = Capture();
    EXPECT_EQ(RenderModule::Get().stats().drawCalls, 2) << "one draw per material";
    EXPECT_EQ(RenderModule::Get().stats().meshesDrawn, 25);
    // Fewer than 129600 / 500 = 259 pixels may differ by more than 8, which allows for rounding
    // along the edges but not for a tile that is missing or lit wrongly.
    EXPECT_LT(Differing(single.px, batched.px, 8), kW * kH / 500) << "a batch looks like its tiles";

    // A tile moved by code leaves for good and is drawn where it went; a deactivated one is gone.
    int builds = RenderModule::Get().staticBatches().builds();
    GameObject* lifted = floor.tiles[0];
    lifted->transform().SetPosition({-1.2f, 0, -1.2f});  // onto another tile's place, raised
    lifted->transform().Translate({0, 0.5f, 0});
    GameObject* hidden = floor.tiles[24];
    // Worked out before the tile is hidden, as the place where the background must appear.
    Vec3 hiddenAt = cam->WorldToScreenPoint(hidden->transform().position());
    hidden->SetActive(false);
    Frame after = Capture();
    EXPECT_EQ(RenderModule::Get().staticBatches().builds(), builds + 1) << "rebuilt once for both";
    // One batch for each of the two materials and one draw for the lifted tile alone.
    EXPECT_EQ(RenderModule::Get().stats().drawCalls, 3);
    EXPECT_TRUE(Near(after.At(int(hiddenAt.x), int(hiddenAt.y)), 51, 102, 153, 1)) << "the deactivated tile is gone";
    // One frame more than a tile needs to join, so the lifted one had every chance to do so.
    Step(int(StaticBatches::kStillFrames) + 1);
    EXPECT_EQ(RenderModule::Get().stats().drawCalls, 3) << "a tile that moved never joins again";

    // Anything with a body is never batched, however still it stands.
    GameObject* crate = CreateGameObject("crate");
    crate->transform().SetPosition({0, 1, 0});
    crate->AddComponent<MeshRenderer>()->SetMesh(renderer->mesh());
    // Kinematic, so it does not fall: it stands as still as the floor, and the body alone keeps it
    // out of the batches.
    crate->AddComponent<Rigidbody>()->SetKinematic(true);
    Step(int(StaticBatches::kStillFrames) + 1);
    // The three draws from before and one for the crate.
    EXPECT_EQ(RenderModule::Get().stats().drawCalls, 4);
}

// Counts OnBecameInvisible on its object and notes the frame of the last call.
class InvisibleAt : public Component {
    PF_TYPE(InvisibleAt)
public:
    void OnBecameInvisible() override { frame = int(Engine::Get().frameCount()); }
    // Stays -1 for a piece that never leaves the view; a later leaving overwrites an earlier one.
    int frame = -1;
};

TEST_F(GlRenderTest, WindowedAndHeadlessRunsSeeTheSamePiecesLeave) {
    // Builds the same scene and makes the same moves with and without a window, then returns the
    // frame in which each piece left, or -1. The two results can be compared only because the
    // frame count starts afresh with each Reboot.
    auto run = [&](bool headless) {
        EngineOptions o = DefaultOptions();
        o.headless = headless;
        o.windowWidth = kW;
        o.windowHeight = kH;
        Reboot(o);
        GameObject* camGo = CreateGameObject("Main Camera");
        camGo->transform().SetPosition({0, 6, -6});
        camGo->transform().LookAt({0, 0, 0});
        camGo->AddComponent<Camera>();
        std::vector<InvisibleAt*> pieces;
        for (int i = 0; i < 6; ++i) {
            GameObject* g = CreateGameObject("piece");
            g->transform().SetPosition({float(i) - 2.5f, 0, 0});
            g->AddComponent<MeshRenderer>()->SetMesh(&Assets::Load<Mesh>("models/test_cube.gltf"));
            pieces.push_back(g->AddComponent<InvisibleAt>());
        }
        // Each piece has its own speed: in 90 frames the first drifts 1.8 to the right and stays
        // between the others' starting places, while the last goes 10.8 to the right and 22.5
        // towards the camera, far past it. The moves depend on the frame number alone, so both
        // runs are alike.
        for (int f = 0; f < 90; ++f) {
            for (size_t i = 0; i < pieces.size(); ++i)
                pieces[i]->transform().Translate({0.02f * float(i + 1), 0, -0.05f * float(i)});
            Step();
        }
        // The numbers are copied out here because the components belong to this run's scene, which
        // the next Reboot replaces.
        std::vector<int> frames;
        for (auto* p : pieces) frames.push_back(p->frame);
        return frames;
    };
    std::vector<int> headless = run(true), windowed = run(false);
    EXPECT_EQ(headless, windowed);
    // Two lists full of -1 would be equal as well, so at least three of the six pieces must really
    // have left.
    EXPECT_GT(std::count_if(headless.begin(), headless.end(), [](int f) { return f > 0; }), 2)
        << "pieces did leave the view";
}

TEST_F(GlRenderTest, LostContextRebuildsDeviceObjects) {
    Frame before = Capture();
    RenderModule::Get().SimulateContextLoss();
    ASSERT_TRUE(RenderModule::Get().hasGL());
    Frame after = Capture();
    ASSERT_EQ(after.px.size(), before.px.size());
    int differ = 0;
    // Counts single channels that are off by more than 2; rounding is forgiven, but not one
    // channel beyond it.
    for (size_t i = 0; i < before.px.size(); ++i) differ += std::abs(before.px[i] - after.px[i]) > 2;
    EXPECT_EQ(differ, 0);
    // Two empty frames would also be alike, so the cube itself has to be there after the rebuild.
    EXPECT_GT(CountOrange(after), 100);
}

}  // namespace
}  // namespace pf
