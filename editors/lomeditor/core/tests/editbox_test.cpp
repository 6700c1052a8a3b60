#include "imaging/picture/dib.h"
#include "lomeditor/core/editbox.h"

#include <gtest/gtest.h>

namespace {

// A font of the codes first..last, each glyph w x h; with unicode_base, glyphs rendered in
// Unicode mode carrying unicode_base + (code - first).
ImageList font_list(int first, int last, int w, int h, uint32_t unicode_base = 0)
{
    ImageList list;
    list.first = uint16_t(first);
    list.count = uint16_t(last - first + 1);
    for (int c = first; c <= last; ++c) {
        DibImage& d = list.images[size_t(c)];
        EXPECT_TRUE(dib_create(d, w, h, 1, nullptr));
        d.set_x_ppm(unicode_base ? int32_t(unicode_base + uint32_t(c - first)) : 2500);
        d.set_y_ppm(unicode_base ? 0 : 2500);
    }
    return list;
}

std::string text_of(const EditboxState& s)
{
    return editbox_text(s.codes, false);
}

TEST(Editbox, CodesOfAStringAndBack)
{
    // Pairs of hexadecimal digits; the pair of a blank and a digit and a lone last digit are
    // dropped.
    EXPECT_EQ(editbox_codes("41 42", true), (std::vector<uint8_t>{0x41}));
    EXPECT_EQ(editbox_codes("1b4c6d", true), (std::vector<uint8_t>{0x1B, 0x4C, 0x6D}));
    EXPECT_EQ(editbox_codes("A\xC4|", false), (std::vector<uint8_t>{'A', 0xC4, '|'}));
    EXPECT_EQ(editbox_codes(std::string(300, 'x'), false).size(), 255u);
    EXPECT_EQ(editbox_text({0x1B, 0x4C, 0x0A}, true), "1B4C0A");
    EXPECT_EQ(editbox_text({'a', '|'}, false), "a|");
}

TEST(Editbox, CellsOfSmallAndTallFonts)
{
    EditboxFont small = editbox_font(font_list(32, 127, 6, 8));
    EXPECT_EQ(small.cell_w, 15);  // at least 10 wide, + 5
    EXPECT_EQ(small.cell_h, 13);
    EditboxFont tall = editbox_font(font_list(65, 90, 24, 40));
    EXPECT_EQ(tall.cell_h, 35);  // scaled to 30 rows
    EXPECT_EQ(tall.cell_w, 24 * 30 / 40 + 5);
    EXPECT_EQ(editbox_shown_width(tall, 24), 18);
}

TEST(Editbox, TypingAndTheView)
{
    const EditboxFont font = editbox_font(font_list(65, 90, 10, 12));  // 'A'..'Z', 10 wide
    EditboxState s;
    editbox_start(s, font, editbox_codes("ABC", false), 16 * font.cell_w);  // 240: usable 235
    EXPECT_EQ(s.cursor, 3);
    EXPECT_FALSE(editbox_insert(s, font, 'a'));  // no glyph
    EXPECT_TRUE(editbox_insert(s, font, '|'));   // the break is always taken, 4 wide
    EXPECT_EQ(s.widths.back(), 4);
    editbox_home(s);
    EXPECT_TRUE(editbox_insert(s, font, 'Z'));
    EXPECT_EQ(text_of(s), "ZABC|");
    EXPECT_TRUE(editbox_remove(s, s.cursor));      // Delete
    EXPECT_TRUE(editbox_remove(s, s.cursor - 1));  // Backspace
    EXPECT_EQ(text_of(s), "BC|");
    EXPECT_EQ(s.cursor, 0);
    EXPECT_FALSE(editbox_remove(s, -1));
    // A long string: the view follows the cursor; 23 codes of 10 fit in 235 pixels.
    editbox_start(s, font, std::vector<uint8_t>(40, 'M'), 240);
    EXPECT_EQ(s.last_visible, 39);
    EXPECT_EQ(s.first_visible, 40 - 23);
    editbox_home(s);
    EXPECT_EQ(s.last_visible, 22);
    for (int k = 0; k < 24; ++k)
        editbox_right(s);
    EXPECT_EQ(s.last_visible, 23);
    EXPECT_EQ(s.first_visible, 1);
    EXPECT_EQ(editbox_cursor_at(s, 15), 2);  // the second visible code reaches 15 pixels
    EXPECT_EQ(editbox_cursor_at(s, 1000), 24);
    // Never more than 255 codes, the break included.
    editbox_start(s, font, std::vector<uint8_t>(255, 'M'), 240);
    EXPECT_FALSE(editbox_insert(s, font, '|'));
}

TEST(Editbox, PasteCopyAndMissingCodes)
{
    const EditboxFont ascii = editbox_font(font_list(32, 127, 6, 8));
    EditboxPaste p = editbox_paste(ascii, U"abc", true);
    EXPECT_EQ(p.codes, (std::vector<uint8_t>{'c', 'b', 'a'}));  // mirrored
    p = editbox_paste(ascii, U"a\r\nb|\r\n", false);
    EXPECT_EQ(p.codes, (std::vector<uint8_t>{'a', '|', 'b', '|'}));  // the last CR LF dropped
    // A font rendered in Unicode mode from slot 33: Greek alpha is code 33.
    const EditboxFont greek = editbox_font(font_list(33, 57, 9, 14, 0x3B1));
    EXPECT_EQ(editbox_code_of(greek, 0x3B2), 34);
    EXPECT_EQ(editbox_code_of(greek, 'A'), 0);
    EXPECT_EQ(editbox_unicode_of(greek, 34), 0x3B2u);
    EXPECT_EQ(editbox_unicode_of(greek, 200), 200u);  // outside the font: itself
    EXPECT_EQ(editbox_unicode_of(ascii, 'q'), uint32_t('q'));
    p = editbox_paste(greek, U"\u03B1x\u20AC", false);
    EXPECT_EQ(p.codes, (std::vector<uint8_t>{33}));
    EXPECT_EQ(p.missing, (std::vector<uint32_t>{'x', 0x20AC}));
    EXPECT_EQ(editbox_missing_message(p.missing),
              "Warning! missing 2 character codes!\nplease add following codes:\n$78 $20AC ");
    const std::string many = editbox_missing_message(std::vector<uint32_t>(100, 0x41));
    EXPECT_EQ(many.substr(many.size() - 3), "...");
    EXPECT_LT(many.size(), 160u);
}

TEST(Editbox, FontLines)
{
    struct Case {
        const char* line;
        EditboxFontLine::Kind kind;
        const char* title;
        const char* name;  // face or file
        const char* params;
    };
    const Case cases[] = {
        {"  WinFont 2 \"DejaVu Sans\",-32,0, 65-90, 16 ; big \"x\"", EditboxFontLine::WINFONT,
         "WinFont 2 \"DejaVu Sans\"", "DejaVu Sans", ",-32,0, 65-90, 16 "},
        {"\tFONT 3,<fonts\\small.fxt> ; a <b>", EditboxFontLine::FILE, "FONT 3,<fonts\\small.fxt>",
         "fonts\\small.fxt", ""},
        {"FONT 3", EditboxFontLine::NONE, "", "", ""},
        {"MAKRO 1 ; \"x\"", EditboxFontLine::NONE, "", "", ""},
    };
    for (const Case& c : cases) {
        EditboxFontLine f = editbox_font_line(c.line);
        EXPECT_EQ(f.kind, c.kind) << c.line;
        EXPECT_EQ(f.title, c.title) << c.line;
        EXPECT_EQ(f.kind == EditboxFontLine::FILE ? f.file : f.face, c.name) << c.line;
        EXPECT_EQ(f.params, c.params) << c.line;
    }
}

}  // namespace
