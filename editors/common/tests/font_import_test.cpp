// The font import dialog's rules without windows.
#include "common/font_import.h"

#include <gtest/gtest.h>

namespace {

WinFontImport unicode_import(int32_t charset, uint16_t first, uint16_t last)
{
    WinFontImport imp;
    imp.charset = charset;
    imp.range_count = 1;
    imp.ranges[0] = CodeRange{first, last, first, last};
    return imp;
}

}  // namespace

// The text is the slot without its sign, and empty when the slot equals the first code: -65 with
// first code 65 gives nothing, while slot 33 differs from 0x410 and shows "33".
TEST(FontImport, DestinationShownOnlyWhenItIsNotTheFirstCodesOwn)
{
    EXPECT_EQ(font_import_destination_text(unicode_import(-65, 65, 90)), "");
    EXPECT_EQ(font_import_destination_text(unicode_import(-33, 0x410, 0x44F)), "33");
    EXPECT_EQ(font_import_destination_text(unicode_import(0, 48, 57)), "");  // a character set
    // Without a range there is no first code to compare slot 40 with, so nothing is shown.
    WinFontImport none = unicode_import(-40, 0, 0);
    none.range_count = 0;
    EXPECT_EQ(font_import_destination_text(none), "");
}

TEST(FontImport, OkTakesTheDestinationInUnicodeModeAndMergesTheRanges)
{
    WinFontImport imp = unicode_import(-1, 97, 122);
    imp.range_count = 2;
    // Given second but starting first, and sharing 97 and 98 with 97-122: the merge has to order
    // the ranges as well as join them into 65-122.
    imp.ranges[1] = CodeRange{65, 98, 65, 98};
    font_import_accept(imp, true, "40", "");
    EXPECT_EQ(imp.charset, -40);
    ASSERT_EQ(imp.range_count, 1);
    EXPECT_EQ(imp.ranges[0].first_code, 65);
    EXPECT_EQ(imp.ranges[0].last_code, 122);
    // No destination: the first code's own slot; a character set keeps its number.
    font_import_accept(imp, true, "", "");
    // The slot comes from the merged range's first code; the earlier 40 is not kept.
    EXPECT_EQ(imp.charset, -65);
    imp.charset = 238;
    font_import_accept(imp, false, "40", "");
    EXPECT_EQ(imp.charset, 238);
}

// A bracketed ending is dropped, and the two C059 entries then become one. Brackets in the middle
// stay, "[x]" stays because nothing stands before it, and the empty name is left out.
TEST(FontImport, FacesAreListedByTheNamesTheCompilersFind)
{
    EXPECT_EQ(font_import_faces({"C059 [urw]", "C059 [UKWN]", "DejaVu Sans", "Nimbus Mono PS [urw]",
                                 "Font [with] brackets", "[x]", ""}),
              (std::vector<std::string>{"C059", "DejaVu Sans", "Nimbus Mono PS",
                                        "Font [with] brackets", "[x]"}));
}

TEST(FontImport, OkKeepsTheFaceAsTyped)
{
    WinFontImport imp = unicode_import(32, 32, 127);
    imp.face = "DejaVu Sans";
    font_import_accept(imp, false, "", "  No Such Face ");
    EXPECT_EQ(imp.face, "No Such Face");
    font_import_accept(imp, false, "", "C059");
    EXPECT_EQ(imp.face, "C059");
    font_import_accept(imp, false, "", " ");  // an empty box keeps the face
    EXPECT_EQ(imp.face, "C059");
}

TEST(FontImport, SampleTakesTheChosenGlyphsThatFit)
{
    ImageList list;
    list.first = 48;
    list.count = 4;
    for (int s = 48; s < 52; ++s)
        ASSERT_TRUE(dib_create(list.images[size_t(s)], 10, 12, 1, nullptr));
    EXPECT_EQ(font_import_sample_slots(list, 100), (std::vector<int>{48, 49, 50, 51}));
    // Two glyphs take 20 of the 25 pixels; a third would need 30.
    EXPECT_EQ(font_import_sample_slots(list, 25), (std::vector<int>{48, 49}));
    // One glyph is shown even when it is wider than the box; empty slots are passed over.
    EXPECT_EQ(font_import_sample_slots(list, 4), (std::vector<int>{48}));
    dib_free(list.images[48]);
    EXPECT_EQ(font_import_sample_slots(list, 25), (std::vector<int>{49, 50}));
    imglist_free(list);
    EXPECT_TRUE(font_import_sample_slots(list, 100).empty());
}

TEST(FontImport, OverviewBesideTheDialogOnTheScreen)
{
    const FontImportRect area{0, 0, 1280, 1024};
    // In the first case 100 + 600 + 1 gives 701. In the second the overview is held at 1280 - 360
    // = 920 and the dialog moves to 920 - 1 - 600 = 319; in the third that would be -81, so it
    // stops at 0. In the last the overview is raised to 1024 - 380 = 644.
    struct Case {
        FontImportRect dialog, overview_size;
        int dialog_x, overview_x, overview_y;
    } cases[] = {
        {{100, 50, 600, 400}, {0, 0, 360, 380}, 100, 701, 50},  // room on the right
        {{800, 50, 600, 400}, {0, 0, 360, 380}, 319, 920, 50},  // the dialog moves left
        {{100, 50, 1000, 400}, {0, 0, 360, 380}, 0, 920, 50},   // and the overview overlaps
        {{100, 900, 600, 400}, {0, 0, 360, 380}, 100, 701, 644},
    };
    for (const Case& c : cases) {
        FontImportRect dialog = c.dialog, overview = c.overview_size;
        font_import_place(dialog, overview, area);
        EXPECT_EQ(dialog.x, c.dialog_x) << c.dialog.x;
        EXPECT_EQ(overview.x, c.overview_x) << c.dialog.x;
        EXPECT_EQ(overview.y, c.overview_y) << c.dialog.x;
        EXPECT_EQ(dialog.y, c.dialog.y);
    }
}
