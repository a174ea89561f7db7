#include "engine/ui/ui_draw.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/engine.h"
#include "engine/render.h"
#include "engine/scratch.h"
#include "engine/ui/font.h"

namespace pf {

namespace {

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }

// One axis-aligned element-local quad, carried to the screen.
void Emit(UiDrawList& out, const Texture* tex, Vec2 mn, Vec2 mx, Vec2 uvMin, Vec2 uvMax, const Color& c,
          const ElementGeom& g, const CanvasMap& map) {
    if (mx.x <= mn.x || mx.y <= mn.y) return;
    const Vec2 pts[4] = {{mn.x, mn.y}, {mx.x, mn.y}, {mx.x, mx.y}, {mn.x, mx.y}};
    const Vec2 uvs[4] = {{uvMin.x, uvMin.y}, {uvMax.x, uvMin.y}, {uvMax.x, uvMax.y}, {uvMin.x, uvMax.y}};
    UiVertex v[4];
    for (int i = 0; i < 4; ++i) {
        Vec2 s = map.ToScreen(g.m(pts[i]));
        v[i] = UiVertex{s.x, s.y, uvs[i].x, uvs[i].y, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a)};
    }
    out.AddQuad(tex, v);
}

struct Line {
    size_t begin = 0, end = 0;  // code point range
    float width = 0;
};

float Advance(const Font& f, const std::vector<uint32_t>& cps, size_t i) {
    float a = f.GetGlyph(cps[i]).advance;
    if (i + 1 < cps.size()) a += f.Kern(cps[i], cps[i + 1]);
    return a;
}

float Width(const Font& f, const std::vector<uint32_t>& cps, size_t b, size_t e) {
    float w = 0;
    for (size_t i = b; i < e; ++i) w += Advance(f, cps, i);
    return w;
}

// Breaks the paragraph [ls, nl) greedily into lines no wider than maxWidth (a word wider than
// that is broken inside), appending them to `lines`; how many it added.
size_t GreedyLines(const Font& f, const std::vector<uint32_t>& cps, size_t ls, size_t nl, float maxWidth,
                   std::vector<Line>& lines) {
    const size_t before = lines.size();
    while (true) {
        size_t le = ls, lastFit = ls;
        float w = 0;
        bool broke = false;
        for (size_t i = ls; i < nl; ++i) {
            w += Advance(f, cps, i);
            if (cps[i] == ' ') lastFit = i;
            if (w > maxWidth && i > ls) {
                broke = true;
                le = lastFit > ls ? lastFit : i;  // break at the last space, else inside the word
                break;
            }
        }
        if (!broke) {
            lines.push_back({ls, nl, Width(f, cps, ls, nl)});
            break;
        }
        lines.push_back({ls, le, Width(f, cps, ls, le)});
        ls = le;
        while (ls < nl && cps[ls] == ' ') ++ls;
        if (ls >= nl) break;
    }
    return lines.size() - before;
}

// Wraps the paragraph [ls, nl) into as few lines as fit maxWidth (the greedy count), and of the
// ways to break it into that many, the most even one (the least sum of squared line widths, a
// lower line weighing a tenth more than the one above, so that of two even ways the one with the
// longer top line wins), so that a wrapped text never ends on a lone short word under full lines. A paragraph with a word
// wider than maxWidth keeps the greedy lines, which break inside that word.
void BalancedLines(const Font& f, const std::vector<uint32_t>& cps, size_t ls, size_t nl, float maxWidth,
                   std::vector<Line>& lines) {
    const size_t start = lines.size();
    const size_t count = GreedyLines(f, cps, ls, nl, maxWidth, lines);
    if (count < 2) return;
    // Words as code point ranges, and the pen advance before each code point.
    Scratch<std::pair<size_t, size_t>> words;
    for (size_t i = ls; i < nl;) {
        while (i < nl && cps[i] == ' ') ++i;
        size_t b = i;
        while (i < nl && cps[i] != ' ') ++i;
        if (i > b) words->push_back({b, i});
    }
    Scratch<float> pen;
    pen->assign(nl - ls + 1, 0.0f);
    for (size_t i = ls; i < nl; ++i) (*pen)[i - ls + 1] = (*pen)[i - ls] + Advance(f, cps, i);
    auto width = [&](size_t a, size_t b) { return (*pen)[(*words)[b].second - ls] - (*pen)[(*words)[a].first - ls]; };
    const size_t n = words->size();
    for (size_t w = 0; w < n; ++w)
        if (width(w, w) > maxWidth) return;
    // best[k * (n + 1) + j]: the least cost of the first j words on k lines; from[]: where the
    // last of those lines begins.
    constexpr float kNone = 3.0e38f;
    Scratch<float> best;
    Scratch<size_t> from;
    best->assign((count + 1) * (n + 1), kNone);
    from->assign((count + 1) * (n + 1), 0);
    (*best)[0] = 0;
    for (size_t k = 1; k <= count; ++k)
        for (size_t j = k; j <= n; ++j)
            for (size_t i = j; i-- > k - 1;) {
                const float w = width(i, j - 1);
                if (w > maxWidth) break;
                const float before = (*best)[(k - 1) * (n + 1) + i];
                if (before >= kNone) continue;
                const float cost = before + w * w * (0.9f + 0.1f * static_cast<float>(k));
                if (cost < (*best)[k * (n + 1) + j]) {
                    (*best)[k * (n + 1) + j] = cost;
                    (*from)[k * (n + 1) + j] = i;
                }
            }
    if ((*best)[count * (n + 1) + n] >= kNone) return;
    lines.resize(start + count);
    for (size_t k = count, j = n; k > 0; --k) {
        const size_t i = (*from)[k * (n + 1) + j];
        const size_t b = (*words)[i].first, e = (*words)[j - 1].second;
        lines[start + k - 1] = {b, e, Width(f, cps, b, e)};
        j = i;
    }
}

// Lines at kBakeSize pixels into `lines`; maxWidth <= 0 means no wrapping.
void BreakLines(const Font& f, const std::vector<uint32_t>& cps, float maxWidth, std::vector<Line>& lines) {
    lines.clear();
    size_t start = 0;
    while (start <= cps.size()) {
        size_t nl = start;
        while (nl < cps.size() && cps[nl] != '\n') ++nl;
        // [start, nl) is one paragraph.
        if (maxWidth <= 0) lines.push_back({start, nl, Width(f, cps, start, nl)});
        else BalancedLines(f, cps, start, nl, maxWidth, lines);
        if (nl >= cps.size()) break;
        start = nl + 1;
    }
}

// The code points and lines of the label being laid out, kept between layouts.
struct LayoutScratch {
    std::vector<uint32_t> cps;
    std::vector<Line> lines;
};
LayoutScratch& TheLayoutScratch() {
    static LayoutScratch s;
    return s;
}

}  // namespace

TextLayout LayoutText(const Font& font, const std::string& text, float size, const UiRect& rect, TextAlignment align,
                      bool wrap, bool bestFit) {
    TextLayout out;
    LayoutText(font, text, size, rect, align, wrap, bestFit, out);
    return out;
}

void LayoutText(const Font& font, const std::string& text, float size, const UiRect& rect, TextAlignment align,
                bool wrap, bool bestFit, TextLayout& out) {
    out.quads.clear();
    LayoutScratch& scratch = TheLayoutScratch();
    std::vector<uint32_t>& cps = scratch.cps;
    std::vector<Line>& lines = scratch.lines;
    DecodeUtf8(text, cps);
    const float lineBake = font.ascent() - font.descent() + font.lineGap();
    float s = size;
    for (;;) {
        float k = s / Font::kBakeSize;
        BreakLines(font, cps, wrap && rect.width > 0 ? rect.width / k : 0.0f, lines);
        if (!bestFit || s <= size / 3.0f) break;
        float widest = 0;
        for (auto& l : lines) widest = std::max(widest, l.width * k);
        float height = static_cast<float>(lines.size()) * lineBake * k - font.lineGap() * k;
        if (widest <= rect.width + 0.01f && height <= rect.height + 0.01f) break;
        s = std::max(size / 3.0f, s * 0.9f);
    }
    const float k = s / Font::kBakeSize;
    out.size = s;
    out.lines = static_cast<int>(lines.size());
    const float lineH = lineBake * k;
    const float total = static_cast<float>(lines.size()) * lineH - font.lineGap() * k;
    float widest = 0;
    for (auto& l : lines) widest = std::max(widest, l.width * k);
    out.extent = {widest, std::max(0.0f, total)};

    int a = static_cast<int>(align);
    int row = a / 3, col = a % 3;  // row 0 upper, 1 middle, 2 lower
    float top = row == 0 ? rect.y + rect.height
              : row == 1 ? rect.y + rect.height * 0.5f + total * 0.5f
                         : rect.y + total;
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& l = lines[li];
        float lw = l.width * k;
        float x = col == 0 ? rect.x : col == 1 ? rect.x + (rect.width - lw) * 0.5f : rect.x + rect.width - lw;
        float baseline = top - font.ascent() * k - static_cast<float>(li) * lineH;
        for (size_t i = l.begin; i < l.end; ++i) {
            const Glyph& gl = font.GetGlyph(cps[i]);
            if (gl.inAtlas) {
                GlyphQuad q;
                q.min = {x + gl.x0 * k, baseline + gl.y0 * k};
                q.max = {x + gl.x1 * k, baseline + gl.y1 * k};
                q.uvMin = {gl.u0, gl.v1};
                q.uvMax = {gl.u1, gl.v0};
                out.quads.push_back(q);
            }
            x += Advance(font, cps, i) * k;
        }
    }
}

namespace {

// The last layout of each text label, by the label's object slot: a label is laid out again only
// when its text, size, rectangle or settings change, so steady frames draw text without
// allocating. A label that is gone leaves its entry until the table has grown to twice the labels
// found alive at the last sweep, which then drops the dead ones: the table holds about as many
// layouts as there are labels, however many objects came and went (slots run into the tens of
// thousands in a long fight). A caller must not keep a layout past the next label's lookup.
struct CachedLayout {
    uint32_t generation = 0;
    const Font* font = nullptr;
    std::string text;
    float size = 0;
    UiRect rect;
    TextAlignment align = TextAlignment::MiddleCenter;
    bool wrap = false, bestFit = false;
    TextLayout layout;
};
struct LayoutCache {
    std::unordered_map<uint32_t, CachedLayout> bySlot;
    size_t sweepAt = 64;
};

constexpr size_t kLabelRoom = 32;  // glyphs

LayoutCache& Layouts() {
    static LayoutCache cache;
    return cache;
}

CachedLayout& CachedFor(const pf::Text& txt) {
    LayoutCache& cache = Layouts();
    auto [at, added] = cache.bySlot.try_emplace(txt.Slot());
    if (added && cache.bySlot.size() > cache.sweepAt) {
        for (auto it = cache.bySlot.begin(); it != cache.bySlot.end();) {
            if (it != at && !Object::FromHandle(it->first, it->second.generation)) it = cache.bySlot.erase(it);
            else ++it;
        }
        cache.sweepAt = std::max<size_t>(64, 2 * cache.bySlot.size());
    }
    return at->second;
}

const TextLayout& LayoutFor(const Font& font, const pf::Text& txt, const UiRect& rect) {
    CachedLayout& e = CachedFor(txt);
    bool same = e.generation == txt.Generation() && e.font == &font && e.size == txt.fontSize() &&
                e.rect.x == rect.x && e.rect.y == rect.y && e.rect.width == rect.width && e.rect.height == rect.height &&
                e.align == txt.alignment() && e.wrap == txt.wrap() && e.bestFit == txt.bestFit() && e.text == txt.text();
    if (!same) {
        e.generation = txt.Generation();
        e.font = &font;
        e.text = txt.text();
        e.size = txt.fontSize();
        e.rect = rect;
        e.align = txt.alignment();
        e.wrap = txt.wrap();
        e.bestFit = txt.bestFit();
        // Room for a label that grows by a few characters (a count passing 9, 99) at no cost: a
        // label's first layout allocates its list anyway.
        if (e.layout.quads.capacity() < kLabelRoom) e.layout.quads.reserve(kLabelRoom);
        LayoutText(font, txt.text(), txt.fontSize(), rect, txt.alignment(), txt.wrap(), txt.bestFit(), e.layout);
    }
    return e.layout;
}

}  // namespace

namespace UiDraw {

void Image(UiDrawList& out, const pf::Image& img, const ElementGeom& g, const CanvasMap& map, float alpha, Color tint) {
    Color c{img.color().r * tint.r, img.color().g * tint.g, img.color().b * tint.b, img.color().a * tint.a * alpha};
    const float fill = Clamp01(img.fillAmount());
    if (c.a <= 0 || fill <= 0) return;
    const Texture* tex = img.sprite();
    UiRect r = g.rect;
    if (tex && img.preserveAspect() && tex->width() > 0 && tex->height() > 0 && r.width > 0 && r.height > 0) {
        float aspect = static_cast<float>(tex->width()) / static_cast<float>(tex->height());
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * 0.5f;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * 0.5f;
            r.height = h;
        }
    }
    // The picture from its spot in the font's atlas, where text and other pictures are too, so
    // that they all draw together; a picture without a spot (or with no font to share with) draws
    // from its own texture.
    const Font* font = nullptr;
    try {
        font = &Font::Default();
    } catch (const AssetError&) {
    }
    const Texture* picture = tex ? tex : font ? &font->white() : nullptr;
    const Texture* drawn = tex;
    int sx = 0, sy = 0;
    float aw = 1, ah = 1, pw = 1, ph = 1;
    if (font && picture && font->PictureSpot(*picture, Engine::Running() ? Engine::Get().frameCount() : 0, sx, sy)) {
        drawn = &font->atlas();
        aw = static_cast<float>(drawn->width());
        ah = static_cast<float>(drawn->height());
        pw = static_cast<float>(picture->width());
        ph = static_cast<float>(picture->height());
    }
    auto atlasU = [&](float u) { return (static_cast<float>(sx) + (tex ? u : 0.5f) * pw) / aw; };
    auto atlasV = [&](float v) { return (static_cast<float>(sy) + (tex ? v : 0.5f) * ph) / ah; };
    const float fillX = r.x + r.width * fill;
    auto quad = [&](float x0, float x1, float y0, float y1, float u0, float u1, float vBottom, float vTop) {
        if (x0 >= fillX) return;
        if (x1 > fillX) {
            u1 = u0 + (u1 - u0) * (fillX - x0) / (x1 - x0);
            x1 = fillX;
        }
        if (drawn != tex)
            Emit(out, drawn, {x0, y0}, {x1, y1}, {atlasU(u0), atlasV(vBottom)}, {atlasU(u1), atlasV(vTop)}, c, g, map);
        else
            Emit(out, tex, {x0, y0}, {x1, y1}, {u0, vBottom}, {u1, vTop}, c, g, map);
    };
    if (tex && img.slice() > 0 && tex->width() > 0 && tex->height() > 0) {
        float b = std::min({img.slice(), r.width * 0.5f, r.height * 0.5f});
        float su = img.slice() / static_cast<float>(tex->width());
        float sv = img.slice() / static_cast<float>(tex->height());
        const float xs[4] = {r.x, r.x + b, r.x + r.width - b, r.x + r.width};
        const float ys[4] = {r.y, r.y + b, r.y + r.height - b, r.y + r.height};
        const float us[4] = {0, su, 1 - su, 1};
        const float vs[4] = {1, 1 - sv, sv, 0};  // v = 0 is the top row of the picture
        for (int yi = 0; yi < 3; ++yi)
            for (int xi = 0; xi < 3; ++xi)
                quad(xs[xi], xs[xi + 1], ys[yi], ys[yi + 1], us[xi], us[xi + 1], vs[yi], vs[yi + 1]);
    } else {
        quad(r.x, r.x + r.width, r.y, r.y + r.height, 0, 1, 1, 0);
    }
}

void Text(UiDrawList& out, const pf::Text& txt, const ElementGeom& g, const CanvasMap& map, float alpha) {
    if (txt.text().empty() || txt.fontSize() <= 0) return;
    const Font& font = Font::Default();
    const TextLayout& lay = LayoutFor(font, txt, g.rect);
    const Texture* atlas = &font.atlas();
    Color c = txt.color();
    c.a *= alpha;
    if (c.a <= 0) return;
    if (txt.outline()) {
        Color oc = txt.outlineColor();
        oc.a *= alpha * txt.color().a;
        float w = lay.size / 15.0f;
        const float d = 0.7071f;
        const Vec2 offs[8] = {{w, 0}, {-w, 0}, {0, w}, {0, -w}, {w * d, w * d}, {-w * d, w * d}, {w * d, -w * d}, {-w * d, -w * d}};
        for (const Vec2& o : offs)
            for (const GlyphQuad& q : lay.quads) Emit(out, atlas, q.min + o, q.max + o, q.uvMin, q.uvMax, oc, g, map);
    }
    for (const GlyphQuad& q : lay.quads) Emit(out, atlas, q.min, q.max, q.uvMin, q.uvMax, c, g, map);
}

size_t KeptLayouts() { return Layouts().bySlot.size(); }

}  // namespace UiDraw
}  // namespace pf
