// The frame's sprites, without GL: blob shadows and particles of every camera pass, then the UI
// list, as one array of plain triangles cut into runs that each draw with one texture (and one
// clip). The frame plan (frame_plan.h) makes each run a draw; the backend sends the vertices in
// one go and draws run by run.
//
// A run goes on while the next quad draws the same way: same texture, same clip (or none), and
// right after the run's last vertex. Shadows and particles are never one run (they draw with
// other depth settings), nor is a pass with the next one or with the UI.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/backend.h"
#include "engine/render/sprite_atlas.h"

namespace pf {

struct SpriteVertex {
    float x, y, z, u, v;
    uint8_t r, g, b, a;
};

// A run of vertices drawn with one texture (and clip).
struct SpriteRun {
    uint32_t texture;  // the backend's name for it
    uint32_t first, count;
    bool clipped;
    Vec4 clip;  // x, y, w, h in pixels, origin bottom-left
};

// What the batch needs of the backend: its name for a texture (uploading it if it must), and
// the name of the particle atlas's texture.
class SpriteTextures {
public:
    virtual ~SpriteTextures() = default;
    virtual uint32_t NameOf(const Texture* t) = 0;
    virtual uint32_t AtlasName() = 0;
};

class SpriteBatch {
public:
    static constexpr size_t kRoom = 4096;  // quads kept room for, so that a burst does not allocate

    SpriteBatch();
    // The runs of one camera pass: [shadows, billboards) and [billboards, end) in runs().
    struct PassRuns {
        size_t shadows, billboards, end;
    };
    // The whole frame: the passes' shadows and particles, then (from uiBegin()) the UI, with
    // `scene` first when it names a texture: the 3D scene drawn smaller, stretched over the
    // screen of f.width x f.height pixels.
    void Gather(const FrameData& f, SpriteAtlas& atlas, SpriteTextures& names, uint32_t scene = 0);

    const std::vector<SpriteVertex>& vertices() const { return verts_; }
    const std::vector<SpriteRun>& runs() const { return runs_; }
    const std::vector<PassRuns>& passes() const { return passes_; }
    size_t uiBegin() const { return uiRuns_; }

private:
    void GatherPass(const CameraPass& p, SpriteAtlas& atlas, SpriteTextures& names);
    void GatherUi(const UiDrawList& ui, SpriteTextures& names);
    void AddQuad(const Vec3 c[4], const Color& col, const SpriteAtlas::Spot& s);
    void OpenRun(uint32_t tex, bool clipped = false, const Vec4& clip = Vec4(0));
    void CloseRuns() { open_ = false; }
    void CountVertices();

    // Lists of the frame, kept so that a steady frame allocates nothing; Gather empties them.
    std::vector<SpriteVertex> verts_;
    std::vector<SpriteRun> runs_;
    std::vector<PassRuns> passes_;
    size_t uiRuns_ = 0;  // the UI's runs start here
    bool open_ = false;  // the last run may take the next quad
};

}  // namespace pf
