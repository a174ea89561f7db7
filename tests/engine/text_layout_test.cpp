// Wrapped text: as few lines as the box allows, and those lines even, so that no text ends on a
// lone short word under full lines (laid out with the game's own font).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/ui/font.h"
#include "engine/ui/ui_draw.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// The lines of a laid-out text as words, top line first: glyph quads come line by line in the
// text's order, one per character but the spaces.
std::vector<std::string> LineTexts(const std::string& text, const TextLayout& layout) {
    std::vector<size_t> glyphsPerLine;
    const float lineHeight = layout.lines > 0 ? layout.extent.y / static_cast<float>(layout.lines) : 1.0f;
    float lastY = 1e30f;
    for (const GlyphQuad& q : layout.quads) {
        const float y = 0.5f * (q.min.y + q.max.y);
        if (glyphsPerLine.empty() || lastY - y > 0.5f * lineHeight) {
            glyphsPerLine.push_back(0);
            lastY = y;
        }
        ++glyphsPerLine.back();
    }
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t count : glyphsPerLine) {
        std::string line;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) ++at;
        for (size_t taken = 0; at < text.size() && taken < count; ++at) {
            if (text[at] == '\n') continue;
            line += text[at];
            if (text[at] != ' ') ++taken;
        }
        lines.push_back(line);
    }
    return lines;
}

struct WrapCase {
    const char* text;
    float width, size;
    std::vector<std::string> lines;
};

class TextLayoutTest : public test::HeadlessGame {};

TEST_F(TextLayoutTest, WrappedLinesAreFewAndEvenAndStayInTheirBox) {
    const WrapCase cases[] = {
        // The finish panel's reason on a phone (the panel's text box is 880 units wide).
        {"A level 9 enemy was stronger than you (level 1)", 880, 50, {"A level 9 enemy was", "stronger than you (level 1)"}},
        // A boost button's label beside its icon (one word at a time would leave "shield" alone).
        {"Play with a shield", 300, 50, {"Play with", "a shield"}},
        // Of two ways about as even, the one with the longer top line.
        {"Speed needs 2 legs", 330, 44, {"Speed needs", "2 legs"}},
        {"Win a fight to earn money: the next win pays 275$", 600, 44,
         {"Win a fight to earn money:", "the next win pays 275$"}},
        {"Legs that resist fire turn fire bombs into heals", 520, 44, {"Legs that resist", "fire turn fire", "bombs into heals"}},
        // Fits on one line: left as it is.
        {"Take your level's bonuses first", 880, 44, {"Take your level's bonuses first"}},
        // Lines the text breaks itself are kept, each balanced on its own.
        {"Not enough money\n100$ more needed", 880, 50, {"Not enough money", "100$ more needed"}},
    };
    const Font& font = Font::Default();
    for (const WrapCase& c : cases) {
        SCOPED_TRACE(c.text);
        const UiRect box{0, 0, c.width, 1000};
        TextLayout layout = LayoutText(font, c.text, c.size, box, TextAlignment::MiddleCenter, true, false);
        EXPECT_EQ(LineTexts(c.text, layout), c.lines);
        EXPECT_EQ(layout.lines, static_cast<int>(c.lines.size()));
        EXPECT_LE(layout.extent.x, c.width + 0.5f);
    }
}

TEST_F(TextLayoutTest, AWordWiderThanTheBoxStillBreaksInsideIt) {
    const Font& font = Font::Default();
    TextLayout layout = LayoutText(font, "Unbreakableword and more", 50, UiRect{0, 0, 200, 1000},
                                   TextAlignment::MiddleCenter, true, false);
    EXPECT_GE(layout.lines, 3);
    EXPECT_LE(layout.extent.x, 200.5f);
}

}  // namespace
}  // namespace pf
