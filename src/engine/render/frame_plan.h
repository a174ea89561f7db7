// The frame's draws, without GL: every draw the GPU is asked for, in the order it is drawn, with
// its texture, its clip and the vertices or indices it draws. Both backends build the frame with
// it, so a headless run decides exactly the draws a window does: the GL backend sends the
// pictures, the atlas's blocks and the sprite vertices, then issues these draws one by one; the
// null backend keeps them for tests to read.
//
// Order within a camera pass: opaque meshes (as the front end sorted them: by material, then
// near to far), blob shadows, transparent meshes (back to front), particles (back to front).
// After every pass: the smaller scene's picture (when the scene was drawn smaller), then the UI.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/backend.h"
#include "engine/render/sprite_atlas.h"
#include "engine/render/sprite_batch.h"

namespace pf {

// How a draw's pixels go; each kind has its own depth, blending and culling.
enum class DrawKind : uint8_t {
    kOpaque,       // a mesh: depth tested and written, back faces culled, no blending
    kShadow,       // blob shadows (sprites) on the ground, pulled towards the camera
    kTransparent,  // a mesh: blended, depth tested but not written
    kParticle,     // camera-facing quads (sprites), blended
    kScene,        // the scene's smaller picture stretched over the screen, not blended
    kUi,           // the UI's triangles (sprites), blended over everything
};

inline bool IsMeshDraw(DrawKind k) { return k == DrawKind::kOpaque || k == DrawKind::kTransparent; }

struct PlannedDraw {
    DrawKind kind;
    uint32_t texture;       // the backend's name for it
    uint32_t first, count;  // a mesh's indices; a sprite run's vertices in sprites().vertices()
    bool clipped;           // sprites only: drawn inside `clip`
    Vec4 clip;              // x, y, w, h in pixels, origin bottom-left
    const DrawItem* mesh;   // the mesh's draw of the frame; null for sprites
};

// What a frame sent to the GPU besides its draws, counted by both backends alike.
struct FrameSends {
    int pictures = 0;            // whole pictures sent (new, resized, resampled, a lost context)
    int pictureBlocks = 0;       // blocks of a picture sent (a new glyph in the font's atlas, each)
    int64_t blockPixels = 0;     // pixels of those blocks
    int atlasBlocks = 0;         // blocks of the particle atlas sent
};

// What of a picture the GPU must be sent before it draws with it, in a context numbered
// `generation` (a copy from another context counts as none).
enum class PictureSend { kNone, kBlock, kWhole };
PictureSend WhatToSend(const Texture& t, uint32_t generation);
// Stamps the picture as sent whole or in part as `handle` (the backend's name for it) in that
// context; its changes are forgotten.
void StampSent(const Texture& t, uint32_t generation, uint32_t handle);
// A number for a new GPU context, unique in the process, so that a name kept from an older
// context (or an older engine, or the other backend) is never taken for a live one.
uint32_t NewContextGeneration();

class FramePlan {
public:
    // The draws of camera pass i are [begin, end) in draws().
    struct PassDraws {
        size_t begin, end;
    };

    FramePlan();
    // The whole frame: the particle atlas's frame begins, the sprites are batched, and every draw
    // is listed; `scene` names the texture the 3D scene was drawn into when it was drawn smaller
    // (0: full size). Adds the draws to stats.drawCalls. Pictures are named (and sent) through
    // `names` as they are met.
    void Build(const FrameData& f, SpriteTextures& names, uint32_t scene, RenderStats& stats);

    // Valid until the next Build, and only while the FrameData it was built from lives.
    const std::vector<PlannedDraw>& draws() const { return draws_; }
    const std::vector<PassDraws>& passes() const { return passes_; }
    size_t uiBegin() const { return uiBegin_; }
    const SpriteBatch& sprites() const { return batch_; }
    SpriteAtlas& atlas() { return atlas_; }
    const SpriteAtlas& atlas() const { return atlas_; }
    // What this frame sent so far: emptied by Build.
    const FrameSends& sends() const { return sends_; }
    // What of `t` the backend is to send now in context `generation`, counted in sends(): a
    // picture made in blocks that goes whole is first drawn again, its blocks sent after it.
    PictureSend Send(const Texture& t, uint32_t generation);
    // Frames built so far.
    uint64_t frame() const { return frame_; }

private:
    void AddMeshes(DrawKind kind, const std::vector<DrawItem>& items, SpriteTextures& names);
    void AddRuns(DrawKind kind, size_t begin, size_t end);

    SpriteAtlas atlas_;
    SpriteBatch batch_;
    // Lists of the frame, kept so that a steady frame allocates nothing; Build empties them.
    std::vector<PlannedDraw> draws_;
    std::vector<PassDraws> passes_;
    size_t uiBegin_ = 0;
    FrameSends sends_;
    uint64_t frame_ = 0;
};

}  // namespace pf
