/*
 * Turns a frame's camera passes, sprites and UI into one flat list of draws, and decides how much
 * of each texture must be sent. Build batches the sprites first, then walks the passes, weaving
 * mesh draws between ranges of the batch's runs. Send compares a texture's stamp with its current
 * state and keeps the frame's counts, while StampSent records what the GPU copy now holds.
 */
#include "engine/render/frame_plan.h"

#include <algorithm>
#include <atomic>

namespace pf {

namespace {
std::atomic<uint32_t> g_lastGeneration{0};

// A renderer scaled to nothing puts every vertex on one point: no pixel to draw.
bool Flat(const Mat4& m) { return m[0] == Vec4(0) && m[1] == Vec4(0) && m[2] == Vec4(0); }
}  // namespace

uint32_t NewContextGeneration() { return ++g_lastGeneration; }

PictureSend WhatToSend(const Texture& t, uint32_t generation) {
    const Texture::Gpu& g = t.gpu;
    const bool live = g.handle && g.generation == generation;
    if (live && g.version == t.version()) return PictureSend::kNone;
    // A block is enough only if the recorded changes start at the very version the copy holds:
    // with the copy at version 3 and changes since 4, the whole picture goes.
    const Texture::Changed& c = t.changed();
    // Only the block written since the last send fits a copy of the same size and sampling.
    if (live && c.since == g.version && g.width == t.width() && g.height == t.height() && g.linear == t.linearFilter &&
        g.repeat == t.repeat)
        return PictureSend::kBlock;
    return PictureSend::kWhole;
}

void StampSent(const Texture& t, uint32_t generation, uint32_t handle) {
    Texture::Gpu& g = t.gpu;
    g.handle = handle;
    g.width = t.width();
    g.height = t.height();
    g.linear = t.linearFilter;
    g.repeat = t.repeat;
    g.generation = generation;
    // The version is stamped before Uploaded clears the record of changes, so the next comparison
    // starts from this state.
    g.version = t.version();
    t.Uploaded();
}

FramePlan::FramePlan() {
    draws_.reserve(512);
    passes_.reserve(4);
}

PictureSend FramePlan::Send(const Texture& t, uint32_t generation) {
    const PictureSend what = WhatToSend(t, generation);
    if (what == PictureSend::kWhole) {
        ++sends_.pictures;
        // A copy sent before is gone: everything is drawn again, unless it was already.
        if (t.inBlocks() && !t.blocksComplete()) t.Redraw();
    }
    // Read after the possible Redraw above, so the blocks it queues are counted too.
    if (t.inBlocks()) {
        sends_.pictureBlocks += int(t.blocks().size());
        for (const Texture::Block& b : t.blocks()) sends_.blockPixels += int64_t(b.w) * int64_t(b.h);
    } else if (what == PictureSend::kBlock) {
        const Texture::Changed& c = t.changed();
        ++sends_.pictureBlocks;
        sends_.blockPixels += int64_t(c.x1 - c.x0) * int64_t(c.y1 - c.y0);
    }
    return what;
}

void FramePlan::Build(const FrameData& f, SpriteTextures& names, uint32_t scene, RenderStats& stats) {
    // Cleared before Gather, which is handed `names` and may send pictures that count here.
    sends_ = {};
    draws_.clear();
    passes_.clear();
    atlas_.BeginFrame(++frame_);
    batch_.Gather(f, atlas_, names, scene);
    sends_.atlasBlocks = int(atlas_.blocks().size());
    for (size_t i = 0; i < f.passes.size(); ++i) {
        const CameraPass& p = f.passes[i];
        const SpriteBatch::PassRuns& runs = batch_.passes()[i];
        const size_t begin = draws_.size();
        AddMeshes(DrawKind::kOpaque, p.opaque, names);
        AddRuns(DrawKind::kShadow, runs.shadows, runs.billboards);
        AddMeshes(DrawKind::kTransparent, p.transparent, names);
        AddRuns(DrawKind::kParticle, runs.billboards, runs.end);
        passes_.push_back({begin, draws_.size()});
    }
    uiBegin_ = draws_.size();
    // These are indices into the batch's runs, not into draws_. With a scene texture the first UI
    // run is its picture: if uiBegin is 5 of 9 runs, run 5 is kScene and 6 to 8 are kUi.
    const size_t ui = batch_.uiBegin() + (scene ? 1 : 0);
    AddRuns(DrawKind::kScene, batch_.uiBegin(), std::min(ui, batch_.runs().size()));
    AddRuns(DrawKind::kUi, ui, batch_.runs().size());
    stats.drawCalls += int(draws_.size());
}

void FramePlan::AddMeshes(DrawKind kind, const std::vector<DrawItem>& items, SpriteTextures& names) {
    for (const DrawItem& d : items) {
        // Skipped before NameOf, so a flat mesh does not cause its texture to be named.
        if (Flat(d.model)) continue;
        const uint32_t tex = names.NameOf(d.material->texture.get());
        draws_.push_back({kind, tex, d.firstIndex, d.indexCount, false, Vec4(0), &d});
    }
}

void FramePlan::AddRuns(DrawKind kind, size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
        const SpriteRun& r = batch_.runs()[i];
        if (r.count == 0) continue;
        draws_.push_back({kind, r.texture, r.first, r.count, r.clipped, r.clip, nullptr});
    }
}

}  // namespace pf
