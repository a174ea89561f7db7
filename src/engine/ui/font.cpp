/*
 * Turns the bytes of a TrueType file into glyph boxes, kerning and one GPU atlas shared with small
 * UI pictures, and decodes UTF-8 into the code points that glyphs are looked up by. Load checks
 * the bytes before stb_truetype reads them, then sets the scale that the metrics, glyphs and
 * kerning share. GetGlyph rasterises on first use and moves a pen along rows at the top of the
 * atlas, while PictureSpot hands out shelves below them. Glyph spots last as long as the font.
 * Picture spots last for one filling, whose number each texture keeps beside its spot.
 */
#include "engine/ui/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/files.h"
#include "engine/log.h"

namespace pf {

namespace {

// The first byte is widened before the shift, because a value of 0x80 or more moved up 24 bits
// would not fit a signed int.
uint32_t Be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }

// The TrueType reader trusts every offset in the file, so the file is checked first: the table
// directory, each table inside the file, the tables the reader needs, and the character maps.
// Returns why the bytes are not a usable font, or "".
std::string CheckFontBytes(const std::string& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t size = bytes.size();
    if (size < 12) return "too short for a TrueType font";
    uint32_t tag = Be32(b);
    if (tag != 0x00010000 && tag != 0x74727565 /* true */) return "not a TrueType font";
    size_t tables = Be16(b + 4);
    // Twelve header bytes and 16 bytes a record: a font with 10 tables needs at least 172 bytes.
    // This must hold before the loop reads any record.
    if (12 + tables * 16 > size) return "cut short in its table directory";
    struct Table { uint32_t offset = 0, length = 0; bool found = false; };
    Table cmap, head, hhea, hmtx, loca, glyf, maxp;
    for (size_t i = 0; i < tables; ++i) {
        const unsigned char* rec = b + 12 + i * 16;
        // Held in 64 bits so that the sum of two large 32-bit numbers cannot wrap round and pass
        // the size test.
        uint64_t offset = Be32(rec + 8), length = Be32(rec + 12);
        if (offset + length > size) return "cut short (a table runs past the end of the file)";
        Table t{uint32_t(offset), uint32_t(length), true};
        // The tag is the table's four-letter name read as a big-endian number. If a name occurs
        // twice, the later record wins.
        switch (Be32(rec)) {
            case 0x636D6170: cmap = t; break;  // cmap
            case 0x68656164: head = t; break;  // head
            case 0x68686561: hhea = t; break;  // hhea
            case 0x686D7478: hmtx = t; break;  // hmtx
            case 0x6C6F6361: loca = t; break;  // loca
            case 0x676C7966: glyf = t; break;  // glyf
            case 0x6D617870: maxp = t; break;  // maxp
            default: break;
        }
    }
    if (!cmap.found || !head.found || !hhea.found || !hmtx.found || !loca.found || !glyf.found || !maxp.found)
        return "lacks the tables of a TrueType font";
    // These minimum lengths cover the fixed offsets read below: two bytes at 50 in head, at 34 in
    // hhea, at 4 in maxp and at 2 in cmap.
    if (head.length < 54 || hhea.length < 36 || maxp.length < 6 || cmap.length < 4)
        return "cut short (a table is too small)";
    size_t maps = Be16(b + cmap.offset + 2);
    if (4 + maps * 8 > cmap.length) return "cut short in its character maps";
    for (size_t i = 0; i < maps; ++i) {
        // Each map record is 8 bytes after a 4-byte header, and its last four bytes give the
        // subtable's offset from the start of cmap, not of the file.
        uint32_t sub = Be32(b + cmap.offset + 4 + i * 8 + 4);
        if (uint64_t(sub) + 4 > cmap.length) return "cut short in its character maps";
        uint64_t subLength = Be16(b + cmap.offset + sub + 2);
        uint16_t format = Be16(b + cmap.offset + sub);
        if (format >= 8 && uint64_t(sub) + 8 <= cmap.length) subLength = Be32(b + cmap.offset + sub + 4);
        if (uint64_t(sub) + subLength > cmap.length) return "cut short in its character maps";
    }
    size_t glyphs = Be16(b + maxp.offset + 4);
    bool longOffsets = Be16(b + head.offset + 50) != 0;
    // The index has one entry more than there are glyphs, so that the last glyph has an end too.
    // With 100 glyphs that is 404 bytes for long offsets and 202 for short ones.
    if ((glyphs + 1) * (longOffsets ? 4 : 2) > loca.length) return "cut short in its glyph index";
    size_t metrics = Be16(b + hhea.offset + 34);
    // Full metrics take 4 bytes and the remaining glyphs 2 each: 100 glyphs with 90 metrics need
    // 90 * 4 + 10 * 2 = 380 bytes. Testing metrics > glyphs first keeps the unsigned subtraction
    // from wrapping.
    if (metrics == 0 || metrics > glyphs || metrics * 4 + (glyphs - metrics) * 2 > hmtx.length)
        return "cut short in its glyph metrics";
    return "";
}

// Every filling of any atlas's pictures' part has its own number, so that a picture's spot from
// another font or an earlier filling is never taken for a live one.
std::atomic<uint32_t> g_pictureFillings{0};

// A picture that found no room makes the pictures start over at most this often.
constexpr uint64_t kRestartFrames = 600;

}  // namespace

// The stbtt_fontinfo points into `bytes`, so the string must stay unchanged for as long as the
// info is used.
struct Font::Impl {
    std::string bytes;
    stbtt_fontinfo info{};
    float scale = 1;
};

// Defined here because destroying the unique_ptr to Impl needs the complete type, which the header
// only declares.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& fullPath, const std::string& path) {
    std::string data = ReadAssetFile(fullPath, path);
    if (std::string bad = CheckFontBytes(data); !bad.empty()) throw AssetError(path + ": " + bad);
    auto f = std::make_unique<Font>();
    f->impl_ = std::make_unique<Impl>();
    // The bytes reach their final home before stb is given their address; moving them after
    // stbtt_InitFont could leave the info pointing at the old place.
    f->impl_->bytes = std::move(data);
    const auto* bytes = reinterpret_cast<const unsigned char*>(f->impl_->bytes.data());
    int offset = stbtt_GetFontOffsetForIndex(bytes, 0);
    if (f->impl_->bytes.size() < 12 || offset < 0 || !stbtt_InitFont(&f->impl_->info, bytes, offset))
        throw AssetError(path + ": not a TrueType font");
    // The scale makes ascent minus descent equal kBakeSize. An ascent of 1900 and a descent of
    // -500 font units give 64 / 2400, so about 50.7 pixels above the baseline and 13.3 below.
    f->impl_->scale = stbtt_ScaleForPixelHeight(&f->impl_->info, kBakeSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&f->impl_->info, &asc, &desc, &gap);
    f->ascent_ = static_cast<float>(asc) * f->impl_->scale;
    f->descent_ = static_cast<float>(desc) * f->impl_->scale;
    f->lineGap_ = static_cast<float>(gap) * f->impl_->scale;
    // Clear but white, so that linear filtering at a glyph's edge fades the alpha without
    // darkening the colour.
    const uint8_t clear[4] = {255, 255, 255, 0};
    f->atlas_ = Texture::InBlocks(kAtlasSize, kAtlasSize, clear, [font = f.get()] { font->RedrawAtlas(); });
    f->atlas_->repeat = false;
    f->atlas_->linearFilter = true;
    f->white_ = Texture::FromPixels(4, 4, std::vector<uint8_t>(4 * 4 * 4, 255));
    f->pictures_ = ++g_pictureFillings;
    // Room for the largest picture with its border, 258 * 258 * 4 = 266256 bytes, taken once.
    f->framed_.reserve(static_cast<size_t>(kPictureMax + 2) * (kPictureMax + 2) * 4);
    return f;
}

const Font& Font::Default() {
    static const std::string path = kDefaultPath;  // a lookup per label per frame: no new string each time
    return Assets::Load<Font>(path);
}

// Adds to the cache although it is const. The returned reference survives later additions, since
// an unordered_map does not move its elements when it rehashes. A glyph that found no room is
// cached too, with its advance but inAtlas false, so it still takes up its width and is not tried
// again.
const Glyph& Font::GetGlyph(uint32_t cp) const {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    const stbtt_fontinfo* info = &impl_->info;
    int index = stbtt_FindGlyphIndex(info, static_cast<int>(cp));
    // Index 0 means the font lacks the character, so the glyph of U+FFFD stands in. Codes up to 32
    // are left out of this swap.
    if (index == 0 && cp != 0xFFFD && cp > 32) index = stbtt_FindGlyphIndex(info, 0xFFFD);
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(info, index, &adv, &lsb);
    g.advance = static_cast<float>(adv) * impl_->scale;
    int bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
    stbtt_GetGlyphBitmapBox(info, index, impl_->scale, impl_->scale, &bx0, &by0, &bx1, &by1);
    int w = bx1 - bx0, h = by1 - by0;
    if (w > 0 && h > 0) {
        constexpr int pad = 2;
        // A row ends when the glyph and its padding would cross the right edge: at pen 990 a glyph
        // 40 wide reaches 1032, past 1024, so it starts the next row, below the tallest glyph of
        // this one.
        if (penX_ + w + pad > kAtlasSize) {
            penX_ = 1;
            penY_ += rowH_ + pad;
            rowH_ = 0;
        }
        // Glyphs must stay above kGlyphRows, where the pictures' square begins. At pen row 300 a
        // height of 50 just fits (352), while 51 does not. A shorter glyph asked for later may
        // still fit.
        if (penY_ + h + pad > kGlyphRows) {
            if (!fullReported_) Log::Error("font atlas full: some characters are not drawn");
            fullReported_ = true;
        } else {
            // Recorded with its box so that RedrawAtlas can draw it again at the same spot, which
            // keeps the cached uvs true.
            placed_.push_back({index, penX_, penY_, w, h});
            DrawGlyph(placed_.back());
            g.inAtlas = true;
            const float A = static_cast<float>(atlas_->width()), H = static_cast<float>(atlas_->height());
            g.u0 = static_cast<float>(penX_) / A;
            g.v0 = static_cast<float>(penY_) / H;
            g.u1 = static_cast<float>(penX_ + w) / A;
            g.v1 = static_cast<float>(penY_ + h) / H;
            g.x0 = static_cast<float>(bx0);
            g.x1 = static_cast<float>(bx1);
            g.y0 = static_cast<float>(-by1);  // stb boxes are y down from the baseline
            g.y1 = static_cast<float>(-by0);
            penX_ += w + pad;
            if (h > rowH_) rowH_ = h;
        }
    }
    return glyphs_.emplace(cp, g).first->second;
}

// Coverage becomes the alpha of white pixels. GetGlyph calls this for a new glyph and RedrawAtlas
// for each one already placed.
void Font::DrawGlyph(const PlacedGlyph& p) const {
    std::vector<uint8_t> cov(static_cast<size_t>(p.w) * p.h);
    stbtt_MakeGlyphBitmap(&impl_->info, cov.data(), p.w, p.h, p.w, impl_->scale, impl_->scale, p.index);
    std::vector<uint8_t> rgba(cov.size() * 4);
    for (size_t i = 0; i < cov.size(); ++i) {
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = cov[i];
    }
    atlas_->SetRegion(p.x, p.y, p.w, p.h, rgba.data());
}

// The atlas's GPU copy is made anew: every glyph is drawn again where it was, and the pictures
// find their spots again when next drawn.
void Font::RedrawAtlas() {
    for (const PlacedGlyph& p : placed_) DrawGlyph(p);
    // The new number makes every spot that textures remember fail the `placed` test in
    // PictureSpot. It has to change together with the emptied shelves, or an old spot could
    // overlap a new one.
    pictures_ = ++g_pictureFillings;
    shelves_.Clear();
    picturesFull_ = false;
}

bool Font::PictureSpot(const Texture& p, uint64_t frame, int& x, int& y) const {
    const int w = p.width(), h = p.height();
    if (w <= 0 || h <= 0 || w > kPictureMax || h > kPictureMax || !p.linearFilter) return false;
    // The restart waits for a frame after the one that ran out, as quads of that frame may already
    // use the old spots. If the pictures restarted at frame 1000 and fill up at 1010, the next
    // restart comes at 1600 or later; until then, placed pictures keep their spots and others may
    // be refused.
    if (picturesFull_ && frame != fullAt_ && (restartedAt_ == 0 || frame >= restartedAt_ + kRestartFrames))
        RestartPictures(frame);
    Texture::AtlasSpot& s = p.atlasSpot;
    // A texture whose size has changed counts as not placed and gets a new spot.
    const bool placed = s.atlas == pictures_ && s.width == w && s.height == h;
    if (!placed) {
        int ox = 0, oy = 0;
        // Two extra pixels each way hold the border: a 64 x 32 picture asks for 66 x 34, and its
        // own top-left pixel lies one in from the corner it is given.
        if (!shelves_.Place(w + 2, h + 2, ox, oy)) {
            if (!picturesFull_) fullAt_ = frame;
            picturesFull_ = true;
            return false;
        }
        s = {pictures_, 0, ox + 1, oy + 1, w, h};
    }
    // Copies on a new version or a new spot; testing `placed` as well means a fresh spot is filled
    // even if the picture's version is 0.
    if (s.version != p.version() || !placed) {
        FramePicture(p.pixels().data(), w, h, p.repeat, framed_);
        atlas_->SetRegion(s.x - 1, s.y - 1, w + 2, h + 2, framed_.data());
        p.ReleasePixelsTo(Texture::kUiAtlas);  // the atlas has them; a new spot reads the file again
        s.version = p.version();
    }
    x = s.x;
    y = s.y;
    return true;
}

// Every picture goes and finds a new spot when next drawn (nothing samples the square outside
// the spots, so what the old pictures left there stays).
void Font::RestartPictures(uint64_t frame) const {
    pictures_ = ++g_pictureFillings;
    shelves_.Clear();
    picturesFull_ = false;
    // The wait of kRestartFrames counts from here; RedrawAtlas does not touch it.
    restartedAt_ = frame;
}

// Pixels at kBakeSize to add to the advance between the two; negative draws them closer.
float Font::Kern(uint32_t a, uint32_t b) const {
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
           impl_->scale;
}

std::vector<uint32_t> DecodeUtf8(const std::string& s) {
    std::vector<uint32_t> out;
    DecodeUtf8(s, out);
    return out;
}

void DecodeUtf8(const std::string& s, std::vector<uint32_t>& out) {
    out.clear();
    // Each code point uses at least one byte, so the byte count is enough room.
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        // Unsigned, because a plain char may be negative from 0x80 up and the shifts below would
        // then go wrong. The lead byte gives the first bits and the number of bytes to follow: C3
        // A9 starts with 3 and one extra, then (3 << 6) | 0x29 = 0xE9.
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        int extra = 0;
        if (c < 0x80) { cp = c; }
        else if ((c >> 5) == 0x6) { cp = c & 0x1F; extra = 1; }
        else if ((c >> 4) == 0xE) { cp = c & 0x0F; extra = 2; }
        else if ((c >> 3) == 0x1E) { cp = c & 0x07; extra = 3; }
        else { out.push_back(0xFFFD); ++i; continue; }
        // A sequence that the string's end cuts off yields a single U+FFFD for all that is left.
        if (extra && i + static_cast<size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc >> 6) != 0x2) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Steps over the lead byte alone, so the byte that broke the sequence is read afresh: E2
        // 41 42 gives U+FFFD, then A and B.
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
}

PF_REGISTER_LOADER(ttf, ".ttf", [](const std::string& full, const std::string& path) -> std::unique_ptr<Asset> {
    return Font::Load(full, path);
});

}  // namespace pf
