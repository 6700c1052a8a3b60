// Copies from the panes: the text as the glyphs read and the bytes behind them.
#include "zoltterminal/core/glyph_table.h"
#include "zoltterminal/core/pane_copy.h"

#include <gtest/gtest.h>

namespace {

// The pane text of bytes in one mode, each glyph followed by its blank.
void log_bytes(std::u16string& text, std::vector<PaneChar>& kinds, uint16_t base,
               std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes) {
        text.push_back(char16_t(base + b));
        text.push_back(u' ');
        kinds.push_back(PaneChar::GLYPH);
        kinds.push_back(PaneChar::SEPARATOR);
    }
}

}  // namespace

TEST(PaneCopy, GlyphsReadAsShownAndGiveTheirBytes)
{
    struct Case {
        uint16_t base;
        const char* text;
    } cases[] = {
        {GLYPH_HEX, "41 0D FF 20 "},
        {GLYPH_DEC, "65 13 255 32 "},
        {GLYPH_ASCII_NARROW, "A \\x0D \xC3\xBF   "},
        {GLYPH_ASCII_WIDE, "A \\x0D \xC3\xBF   "},
        {0, "A \\x0D \xC3\xBF   "},
    };
    for (const Case& c : cases) {
        std::u16string text;
        std::vector<PaneChar> kinds;
        log_bytes(text, kinds, c.base, {0x41, 0x0D, 0xFF, 0x20});
        const PaneCopy copy = pane_copy(text, kinds, 0, text.size());
        EXPECT_EQ(copy.text, c.text) << c.base;
        EXPECT_EQ(copy.bytes, (std::vector<uint8_t>{0x41, 0x0D, 0xFF, 0x20})) << c.base;
    }
}

TEST(PaneCopy, PartsOfAPaneAndTypedText)
{
    std::u16string text;
    std::vector<PaneChar> kinds;
    log_bytes(text, kinds, GLYPH_HEX, {0x01, 0x02});
    // "hé" typed between the two glyphs.
    text.insert(2, u"h\u00e9");
    kinds.insert(kinds.begin() + 2, 2, PaneChar::TYPED);
    PaneCopy copy = pane_copy(text, kinds, 0, text.size());
    EXPECT_EQ(copy.text, "01 h\xC3\xA9"
                         "02 ");
    EXPECT_EQ(copy.bytes, (std::vector<uint8_t>{0x01, 'h', 0xE9, 0x02}));
    // From the middle of the first blank to the second glyph: no byte of the first glyph.
    copy = pane_copy(text, kinds, 1, 5);
    EXPECT_EQ(copy.text, " h\xC3\xA9"
                         "02");
    EXPECT_EQ(copy.bytes, (std::vector<uint8_t>{'h', 0xE9, 0x02}));
    // Out of range or empty.
    EXPECT_TRUE(pane_copy(text, kinds, 4, 100).text == "02 ");
    EXPECT_TRUE(pane_copy(text, kinds, 3, 3).bytes.empty());
}
