/*
 * Loads TrueType fonts and draws their glyphs into one shared atlas texture as they are first
 * asked for. Load parses the file, fixes the scale for the bake size and creates an empty atlas;
 * GetGlyph then rasterizes a character once, packs it in rows from left to right and caches its
 * metrics and texture coordinates. Metrics, advances and kerning share that one scale, so they can
 * be added together. DecodeUtf8 turns text into the code points these lookups take.
 */
#include "platform/ui/font.h"

#include <stb_truetype.h>

#include <cmath>

#include "platform/files.h"
#include "platform/log.h"

namespace pf {

struct Font::Impl {
    // stbtt_fontinfo keeps a pointer into these bytes instead of a copy, so they must stay
    // unchanged for as long as info is used.
    std::string bytes;
    stbtt_fontinfo info{};
    float scale = 1;
};

Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& fullPath, const std::string& path) {
    auto data = Files::ReadText(fullPath);
    if (!data) throw AssetError(path + ": cannot be read");
    auto f = std::make_unique<Font>();
    f->impl_ = std::make_unique<Impl>();
    f->impl_->bytes = std::move(*data);
    const auto* bytes = reinterpret_cast<const unsigned char*>(f->impl_->bytes.data());
    int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    if (f->impl_->bytes.size() < 12 || offset < 0 || !stbtt_InitFont(&f->impl_->info, bytes, offset))
        throw AssetError(path + ": not a TrueType font");
    f->impl_->scale = stbtt_ScaleForPixelHeight(&f->impl_->info, kBakeSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&f->impl_->info, &asc, &desc, &gap);
    f->ascent_ = static_cast<float>(asc) * f->impl_->scale;
    f->descent_ = static_cast<float>(desc) * f->impl_->scale;
    f->lineGap_ = static_cast<float>(gap) * f->impl_->scale;
    std::vector<uint8_t> clear(static_cast<size_t>(kAtlasSize) * kAtlasSize * 4, 0);
    // Empty texels are white with zero alpha, so linear filtering at a glyph's edge fades only the
    // alpha and doesn't darken the colour.
    for (size_t i = 0; i < clear.size(); i += 4) clear[i] = clear[i + 1] = clear[i + 2] = 255;
    f->atlas_ = Texture::FromPixels(kAtlasSize, kAtlasSize, clear);
    f->atlas_->repeat = false;
    f->atlas_->linearFilter = true;
    return f;
}

const Font& Font::Default() { return Assets::Load<Font>(kDefaultPath); }

const Glyph& Font::GetGlyph(uint32_t cp) const {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    const stbtt_fontinfo* info = &impl_->info;
    int index = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
    // Index 0 means the font lacks the character, so U+FFFD is drawn instead; control characters
    // and space are left out of this.
    if (index == 0 && cp != 0xFFFD && cp > 32) index = stbtt_FindGlyphIndex(info, 0xFFFD);
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(info, index, &adv, &lsb);
    g.advance = static_cast<float>(adv) * impl_->scale;
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    stbtt_GetGlyphBitmapBox(info, index, impl_->scale, impl_->scale, &bx0, &by0, &bx1, &by1);
    int w = bx1 - bx0, h = by1 - by0;
    // Glyphs without pixels, such as a space, take no atlas room but still keep their advance.
    if (w > 0 && h > 0) {
        constexpr int pad = 2;
        // Starts a new row below the tallest glyph of the current one. With a pad of 2, a row at y
        // = 40 whose tallest glyph is 30 is followed by one at y = 72.
        if (penX_ + w + pad > kAtlasSize) {
            penX_ = 1;
            penY_ += rowH_ + pad;
            rowH_ = 0;
        }
        // A glyph that doesn't fit is still cached with its advance, so text keeps its spacing and
        // the character isn't tried again.
        if (penY_ + h + pad > kAtlasSize) {
            if (!fullReported_) Log::Error("font atlas full: some characters are not drawn");
            fullReported_ = true;
        } else {
            std::vector<uint8_t> cov(static_cast<size_t>(w) * h);
            stbtt_MakeGlyphBitmap(info, cov.data(), w, h, w, impl_->scale, impl_->scale, index);
            std::vector<uint8_t> rgba(cov.size() * 4);
            for (size_t i = 0; i < cov.size(); ++i) {
                rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
                rgba[i * 4 + 3] = cov[i];
            }
            atlas_->SetRegion(penX_, penY_, w, h, rgba.data());
            g.inAtlas = true;
            const float A = static_cast<float>(kAtlasSize);
            g.u0 = static_cast<float>(penX_) / A;
            g.v0 = static_cast<float>(penY_) / A;
            g.u1 = static_cast<float>(penX_ + w) / A;
            g.v1 = static_cast<float>(penY_ + h) / A;
            g.x0 = static_cast<float>(bx0);
            g.x1 = static_cast<float>(bx1);
            // Negating swaps top and bottom: a box from -20 to 5 gives y0 = -5 and y1 = 20. The
            // top edge y1 therefore belongs with v0.
            g.y0 = static_cast<float>(-by1);  // stb boxes are y down from the baseline
            g.y1 = static_cast<float>(-by0);
            penX_ += w + pad;
            if (h > rowH_) rowH_ = h;
        }
    }
    return glyphs_.emplace(cp, g).first->second;
}

float Font::Kern(uint32_t a, uint32_t b) const {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
           impl_->scale;
}

std::vector<uint32_t> DecodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        int extra = 0;
        if (c < 0x80) { cp = c; }
        else if ((c >> 5) == 0x6) { cp = c & 0x1F; extra = 1; }
        else if ((c >> 4) == 0xE) { cp = c & 0x0F; extra = 2; }
        else if ((c >> 3) == 0x1E) { cp = c & 0x07; extra = 3; }
        else { out.push_back(0xFFFD); ++i; continue; }
        // Keeps the continuation reads below inside the string; a sequence cut off by the end
        // yields one U+FFFD and stops decoding.
        if (extra && i + static_cast<size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc >> 6) != 0x2) { ok = false; break; }
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Steps over the lead byte only, so C3 41 gives U+FFFD and then "A".
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

PF_REGISTER_LOADER(ttf, ".ttf", [](const std::string& full, const std::string& path) -> std::unique_ptr<Asset> {
    return Font::Load(full, path);
});

}  // namespace pf
