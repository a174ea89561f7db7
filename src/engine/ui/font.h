// A TrueType font (assets/fonts/*.ttf) with a glyph atlas texture that grows on demand: glyphs are
// rasterised by stb_truetype at kBakeSize pixels the first time a text uses them.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets.h"
#include "engine/texture.h"

namespace pf {

struct Glyph {
    bool inAtlas = false;
    float advance = 0;              // pen advance at kBakeSize, pixels
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // box around the pen at kBakeSize, pixels, y up
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas uv (v0 top)
};

class Font : public Asset {
    PF_TYPE(Font)
public:
    static constexpr float kBakeSize = 64.0f;
    // The atlas is a square of kAtlasSize: glyphs fill its top kGlyphRows rows (room for every
    // character the game's texts use, twice over), the UI's pictures the rest (all of them at once).
    static constexpr int kAtlasSize = 1024;
    static constexpr int kGlyphRows = 352;
    static constexpr const char* kDefaultPath = "fonts/DejaVuSans-Bold.ttf";

    ~Font() override;
    // Throws AssetError naming the file when it is not a usable TrueType font.
    static std::unique_ptr<Font> Load(const std::string& fullPath, const std::string& path);
    // The game's font (DejaVu Sans Bold), loaded once.
    static const Font& Default();

    const Glyph& GetGlyph(uint32_t codepoint) const;
    float Kern(uint32_t a, uint32_t b) const;  // at kBakeSize
    float ascent() const { return ascent_; }    // at kBakeSize, pixels above the baseline
    float descent() const { return descent_; }  // negative
    float lineGap() const { return lineGap_; }
    const Texture& atlas() const { return *atlas_; }

    // Small pictures of the UI share the atlas with the glyphs, so that a screen of pictures and
    // text draws in one go: glyphs fill its upper rows, pictures the lower ones. Finds the
    // spot of `picture` (its top-left pixel in the atlas, inside a border of one pixel that repeats
    // or clamps its edges as the picture's own sampling would), copying it there when it is new or
    // changed; false when it cannot share (larger than kPictureMax, nearest filtering) or finds no
    // room. A picture that found no room makes room in a later frame: the pictures start over.
    bool PictureSpot(const Texture& picture, uint64_t frame, int& x, int& y) const;
    // Plain white, for quads without a picture.
    const Texture& white() const { return *white_; }
    static constexpr int kPictureMax = 256;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    // Its pixels are never all on the CPU: glyphs and pictures go to the GPU in blocks.
    std::unique_ptr<Texture> atlas_;
    // Cache: the glyphs rasterised into the atlas so far, by code point, kept for the font's life
    // (the atlas never drops a glyph); a caller must not keep a glyph past its font.
    // Glyphs rasterised so far, by code point, with their spot in the atlas: never stale (a glyph
    // never moves); only GetGlyph adds to it, and a caller must not clear it (the atlas keeps the pixels).
    mutable std::unordered_map<uint32_t, Glyph> glyphs_;
    // Where each glyph in the atlas sits (the font's glyph number, its box), to draw them again.
    struct PlacedGlyph {
        int index, x, y, w, h;
    };
    mutable std::vector<PlacedGlyph> placed_;
    void DrawGlyph(const PlacedGlyph& p) const;
    void RedrawAtlas();
    mutable int penX_ = 1, penY_ = 1, rowH_ = 0;
    mutable bool fullReported_ = false;
    // The pictures' square and which filling of it this is.
    std::unique_ptr<Texture> white_;
    mutable uint32_t pictures_ = 0;
    mutable AtlasShelves shelves_{0, kGlyphRows, kAtlasSize, kAtlasSize - kGlyphRows};
    mutable bool picturesFull_ = false;
    mutable uint64_t fullAt_ = 0, restartedAt_ = 0;
    mutable std::vector<uint8_t> framed_;  // a picture with its border, on its way in
    void RestartPictures(uint64_t frame) const;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
};

// Decodes UTF-8 into code points (bad bytes read as U+FFFD).
std::vector<uint32_t> DecodeUtf8(const std::string& s);
// The same into `out` (cleared first; it keeps its room).
void DecodeUtf8(const std::string& s, std::vector<uint32_t>& out);

}  // namespace pf
