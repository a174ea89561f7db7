#include "engine/render/sprite_batch.h"

#include <algorithm>
#include <cmath>

namespace pf {

namespace {
uint8_t Byte(float v) { return uint8_t(std::lround(std::min(std::max(v, 0.0f), 1.0f) * 255.0f)); }
}  // namespace

SpriteBatch::SpriteBatch() {
    verts_.reserve(4 * kRoom);
    runs_.reserve(256);
    passes_.reserve(4);
}

// Six corners of the quad's two triangles (0 1 2, 0 2 3), the picture's corners at the spot.
void SpriteBatch::AddQuad(const Vec3 c[4], const Color& col, const SpriteAtlas::Spot& s) {
    const float A = float(SpriteAtlas::kSize);
    const float u0 = float(s.x) / A, u1 = (float(s.x) + float(s.w)) / A;
    const float v0 = float(s.y) / A, v1 = (float(s.y) + float(s.h)) / A;
    const float uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    uint8_t r = Byte(col.r), g = Byte(col.g), b = Byte(col.b), a = Byte(col.a);
    for (int k : {0, 1, 2, 0, 2, 3}) verts_.push_back({c[k].x, c[k].y, c[k].z, uv[k][0], uv[k][1], r, g, b, a});
}

// Starts a run for the next vertices, or goes on with the open one when it draws the same way.
void SpriteBatch::OpenRun(uint32_t tex, bool clipped, const Vec4& clip) {
    uint32_t at = uint32_t(verts_.size());
    if (open_ && !runs_.empty()) {
        const SpriteRun& last = runs_.back();
        if (last.first + last.count == at && last.texture == tex && last.clipped == clipped &&
            (!clipped || last.clip == clip))
            return;
    }
    runs_.push_back({tex, at, 0, clipped, clip});
    open_ = true;
}

void SpriteBatch::CountVertices() {
    if (!runs_.empty()) runs_.back().count = uint32_t(verts_.size()) - runs_.back().first;
}

void SpriteBatch::Gather(const FrameData& f, SpriteAtlas& atlas, SpriteTextures& names, uint32_t scene) {
    verts_.clear();
    runs_.clear();
    passes_.clear();
    for (const CameraPass& p : f.passes) GatherPass(p, atlas, names);
    CloseRuns();
    uiRuns_ = runs_.size();
    if (scene) {
        // The scene's picture has its first row at the bottom, as the screen has.
        OpenRun(scene);
        const float w = float(f.width), h = float(f.height);
        const SpriteVertex c[4] = {{0, 0, 0, 0, 0, 255, 255, 255, 255}, {w, 0, 0, 1, 0, 255, 255, 255, 255},
                                   {w, h, 0, 1, 1, 255, 255, 255, 255}, {0, h, 0, 0, 1, 255, 255, 255, 255}};
        for (int k : {0, 1, 2, 0, 2, 3}) verts_.push_back(c[k]);
        CountVertices();
        CloseRuns();
    }
    if (f.ui) GatherUi(*f.ui, names);
}

void SpriteBatch::GatherPass(const CameraPass& p, SpriteAtlas& atlas, SpriteTextures& names) {
    PassRuns pr{runs_.size(), 0, 0};
    CloseRuns();
    if (!p.shadows.empty()) OpenRun(names.AtlasName());
    for (const ShadowBlob& b : p.shadows) {
        Vec3 c = b.center;
        Vec3 q[4] = {c + Vec3(-b.radius.x, 0, -b.radius.y), c + Vec3(b.radius.x, 0, -b.radius.y),
                     c + Vec3(b.radius.x, 0, b.radius.y), c + Vec3(-b.radius.x, 0, b.radius.y)};
        AddQuad(q, Color(0, 0, 0, b.opacity), atlas.blob());
    }
    CountVertices();
    CloseRuns();
    pr.billboards = runs_.size();
    // Camera-facing particle quads, one draw per run of the same texture.
    for (const Billboard& b : p.billboards) {
        SpriteAtlas::Spot s = atlas.SpotFor(b.texture);
        if (s.w > 0) {
            OpenRun(names.AtlasName());
        } else {
            OpenRun(names.NameOf(b.texture));
            s = {0, 0, SpriteAtlas::kSize, SpriteAtlas::kSize};  // the whole of its own texture
        }
        float h = b.size * 0.5f;
        Vec3 r = p.right * h, u = p.up * h;
        Vec3 q[4] = {b.position - r - u, b.position + r - u, b.position + r + u, b.position - r + u};
        AddQuad(q, b.color, s);
        CountVertices();
    }
    pr.end = runs_.size();
    passes_.push_back(pr);
}

// The UI list's triangles, corner by corner (the driver takes long runs of plain triangles in
// fewer steps than indexed ones).
void SpriteBatch::GatherUi(const UiDrawList& ui, SpriteTextures& names) {
    const std::vector<UiVertex>& v = ui.vertices();
    const std::vector<uint32_t>& idx = ui.indices();
    for (const UiDrawList::Command& c : ui.commands()) {
        OpenRun(names.NameOf(c.texture), c.clipped, c.clip);
        const size_t end = size_t(c.firstIndex) + c.indexCount;
        for (size_t k = c.firstIndex; k < end; ++k) {
            const UiVertex& u = v[idx[k]];
            verts_.push_back({u.x, u.y, 0.0f, u.u, u.v, u.r, u.g, u.b, u.a});
        }
        CountVertices();
    }
    CloseRuns();
}

}  // namespace pf
