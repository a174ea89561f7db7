// Pictures: RGBA8 pixels on the CPU side, uploaded to the GPU by the renderer when first drawn
// (and again after a change or a lost GL context). Loaded from .png files under assets/, or made
// from pixels at run time (font atlases, generated patterns). A picture loaded from a file lets go
// of its pixels once the renderer has them (ReleasePixels) and reads the file again when they are
// asked for (a lost context, a new spot in an atlas); one made or changed at run time keeps them.
// A picture made in blocks (the font's atlas) never holds all its pixels on the CPU.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets.h"

namespace pf {

class Texture : public Asset {
    PF_TYPE(Texture)
public:
    Texture() = default;
    ~Texture() override;
    // A texture of w x h pixels from tightly packed RGBA8 rows, the first row at the TOP of the
    // picture (as PNG files store them). rgba may be null for a transparent-black texture.
    static std::unique_ptr<Texture> FromPixels(int w, int h, const uint8_t* rgba);
    static std::unique_ptr<Texture> FromPixels(int w, int h, const std::vector<uint8_t>& rgba);
    // Decodes a PNG (any channel count, forced to RGBA8); throws AssetError naming the file.
    // LoadPng reads any regular file (a screenshot); pictures under assets/ come through the
    // asset reader and DecodePng.
    static std::unique_ptr<Texture> LoadPng(const std::string& fullPath);
    static std::unique_ptr<Texture> DecodePng(const std::string& bytes, const std::string& label);
    // The longest side a picture file may have (phones' GPUs take 4096 to 16384).
    static constexpr int kMaxSide = 8192;
    // A picture under assets/ (`path` as the asset is named), through the asset reader; it may
    // let go of its pixels, which then come back from the file.
    static std::unique_ptr<Texture> LoadAsset(const std::string& fullPath, const std::string& path);
    // w x h pixels of one colour (r, g, b, a).
    static std::unique_ptr<Texture> Filled(int w, int h, const uint8_t rgba[4]);
    // w x h pixels of one colour whose pixels are never all on the CPU: what SetRegion writes
    // waits in blocks() until the renderer has sent it, and a GPU copy made anew (a lost context)
    // starts from the colour, then gets whatever `redraw` writes again with SetRegion.
    static std::unique_ptr<Texture> InBlocks(int w, int h, const uint8_t rgba[4], std::function<void()> redraw);

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels, read from the picture's file again when they were let go of (a file that can
    // no longer be read gives transparent pixels and an error line).
    const std::vector<uint8_t>& pixels() const;
    // Lets go of the CPU copy when the picture's file can give it back; a caller must not hold a
    // reference into pixels() across it.
    void ReleasePixels() const;
    // What may hold a copy of the pixels once they are let go of.
    enum Holder : uint8_t { kOwnTexture = 1, kUiAtlas = 2, kParticleAtlas = 4 };
    // As ReleasePixels, when `h` now has the pixels; a picture that a second holder took keeps
    // its pixels from then on (each would read the file again, in the middle of a fight).
    void ReleasePixelsTo(Holder h) const;
    bool tookPixels(Holder h) const { return holders_ & h; }
    bool pixelsHeld() const { return !pixels_.empty() || width_ * height_ == 0; }
    // RGBA of pixel (x, y), y counted from the top row.
    uint32_t PixelAt(int x, int y) const;

    // A picture made in blocks: pixels() is empty, PixelAt 0. Its colour, and the blocks written
    // since the renderer last sent it, in order (`offset` into blockPixels()).
    bool inBlocks() const { return bool(redraw_); }
    const uint8_t* fill() const { return fill_; }
    struct Block {
        int x = 0, y = 0, w = 0, h = 0;
        size_t offset = 0;
    };
    const std::vector<Block>& blocks() const { return blocks_; }
    const std::vector<uint8_t>& blockPixels() const { return blockPixels_; }
    // For a GPU copy made anew: forgets the waiting blocks and has the owner write all again.
    void Redraw() const;
    // Whether the waiting blocks hold all that was written since the colour (none sent since it
    // was made or drawn again), so that a new copy needs no redraw.
    bool blocksComplete() const { return blocksComplete_; }
    // Every picture made in blocks drawn again: after a lost context, before the next frame is
    // laid out, so that what lays out against them (the UI's pictures) finds its spot anew.
    static void RedrawAllInBlocks();

    // Replaces the pixels (size may change); the renderer re-uploads on the next draw.
    void SetPixels(int w, int h, const uint8_t* rgba);
    // Writes a w x h block at (x, y) (top-left origin); marks the texture changed.
    void SetRegion(int x, int y, int w, int h, const uint8_t* rgba);
    // Bumped by every change of the pixels.
    uint32_t version() const { return version_; }
    // The block of pixels written since version `since` (x1, y1 exclusive), kept so that the
    // renderer can send only that block; `since` is 0 when the whole picture must go (new pixels)
    // or nothing was written since the last upload.
    struct Changed {
        uint32_t since = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    const Changed& changed() const { return changed_; }
    // The renderer has the pixels as they are now (a picture made in blocks lets go of them).
    void Uploaded() const;

    // Sampling: linear (default) or nearest filtering; repeat (default) or clamp at the edges.
    bool linearFilter = true;
    bool repeat = true;

    // Renderer bookkeeping (the backend's name for it, sent version, context generation): kept by
    // the backend alone (WhatToSend and StampSent in render/frame_plan.h); a new version or context
    // generation makes it stale; nobody else writes it.
    struct Gpu {
        uint32_t handle = 0;
        uint32_t version = 0;
        uint32_t generation = 0;
        int width = 0, height = 0;  // what the GPU's copy was made with
        bool linear = false, repeat = false;
        // Its spot in the renderer's particle atlas: which filling of it, which version, where.
        uint32_t spotFilling = 0, spotVersion = 0;
        int spotX = 0, spotY = 0, spotW = 0, spotH = 0;
    };
    mutable Gpu gpu;
    // Where the picture sits in a shared atlas (the font's), and which copy of its pixels is there.
    struct AtlasSpot {
        uint32_t atlas = 0;  // 0: in none
        uint32_t version = 0;
        int x = 0, y = 0, width = 0, height = 0;
    };
    mutable AtlasSpot atlasSpot;

private:
    int width_ = 0, height_ = 0;
    // The pixels, or empty while let go of (then `source_`, the picture's file, gives them back);
    // any change of the pixels clears `source_`, so a changed picture is never let go of.
    mutable std::vector<uint8_t> pixels_;
    std::string source_, sourceLabel_;  // the asset file (full path, and as the asset is named)
    mutable uint8_t holders_ = 0;       // the holders that took the pixels so far
    uint32_t version_ = 1;
    mutable Changed changed_;
    mutable bool wholeChanged_ = false;  // new pixels since the last upload
    // Made in blocks: the owner's redraw, the colour, and the blocks not yet sent (emptied by
    // Uploaded; a caller must not keep a pointer into them across a frame).
    std::function<void()> redraw_;
    uint8_t fill_[4] = {0, 0, 0, 0};
    mutable std::vector<Block> blocks_;
    mutable std::vector<uint8_t> blockPixels_;
    mutable bool blocksComplete_ = true;
};

// Shelves of pictures in a rectangle of an atlas, filled left to right and top to bottom.
struct AtlasShelves {
    int left = 0, top = 0, width = 0, height = 0;  // the rectangle, in the atlas's pixels
    int x = 0, y = 0, rowH = 0;       // where the next picture goes, from the square's corner
    // The top-left corner for a w x h block, or false when the rectangle has no room left for it.
    bool Place(int w, int h, int& ox, int& oy);
    void Clear() { x = y = rowH = 0; }
};

// `rgba` (w x h) inside a border of one pixel that holds what sampling past each edge would
// reach: the opposite edge when `repeat`, the edge itself otherwise. `out` gets (w + 2) x (h + 2).
void FramePicture(const uint8_t* rgba, int w, int h, bool repeat, std::vector<uint8_t>& out);

// Sprites are plain textures.
using Sprite = Texture;

}  // namespace pf
