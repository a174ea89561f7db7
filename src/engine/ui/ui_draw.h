// Turning images and text labels into quads of the renderer's UI layer.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/ui.h"
#include "engine/ui/ui_module.h"

namespace pf {

class Font;

struct GlyphQuad {
    Vec2 min, max;      // canvas units, element-local
    Vec2 uvMin, uvMax;  // uv at min (bottom-left) and max (top-right)
};

struct TextLayout {
    float size = 0;        // the font size used (smaller than asked with best fit)
    Vec2 extent{0};        // width of the widest line, height of all lines
    int lines = 0;
    std::vector<GlyphQuad> quads;
};

// Lays out text inside `rect` (element-local units).
TextLayout LayoutText(const Font& font, const std::string& text, float size, const UiRect& rect, TextAlignment align,
                      bool wrap, bool bestFit);
// The same into `out`, whose quad list keeps its room: laying out a label again allocates nothing
// once it has held that many glyphs.
void LayoutText(const Font& font, const std::string& text, float size, const UiRect& rect, TextAlignment align,
                bool wrap, bool bestFit, TextLayout& out);

namespace UiDraw {
void Image(UiDrawList& out, const pf::Image& img, const ElementGeom& g, const CanvasMap& map, float alpha, Color tint);
void Text(UiDrawList& out, const pf::Text& txt, const ElementGeom& g, const CanvasMap& map, float alpha);
// How many labels' layouts the drawing keeps (those of labels gone since the last sweep included).
size_t KeptLayouts();
}  // namespace UiDraw

}  // namespace pf
