// Pictures: RGBA8 pixels kept on the CPU side, uploaded to the GPU by the renderer when first
// drawn (and again after a change or a lost GL context). Loaded from .png files under assets/,
// or made from pixels at run time (font atlases, generated patterns).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets.h"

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
    static std::unique_ptr<Texture> LoadPng(const std::string& fullPath);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // RGBA of pixel (x, y), y counted from the top row.
    uint32_t PixelAt(int x, int y) const;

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
    // The renderer has the pixels as they are now.
    void Uploaded() const {
        changed_ = {};
        wholeChanged_ = false;
    }

    // Sampling: linear (default) or nearest filtering; repeat (default) or clamp at the edges.
    bool linearFilter = true;
    bool repeat = true;

    // Renderer bookkeeping (GL texture name, uploaded version, context generation).
    struct Gpu {
        uint32_t handle = 0;
        uint32_t version = 0;
        uint32_t generation = 0;
        int width = 0, height = 0;  // what the GPU's copy was made with
        bool linear = false, repeat = false;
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
    std::vector<uint8_t> pixels_;
    uint32_t version_ = 1;
    mutable Changed changed_;
    mutable bool wholeChanged_ = false;  // new pixels since the last upload
};

// Sprites are plain textures.
using Sprite = Texture;

}  // namespace pf
