// Preparing ZoltTFT pictures: border removal, the key colour from a pixel, depth limits,
// difference frames and the dummy pictures with their labels.
#include <gtest/gtest.h>

#include <string>

#include "golden.h"
#include "zolttft/tft_picture_prep.h"
#include "zolttft/tft_profile.h"
#include "imaging/codecs/bmp.h"

namespace {

// A ColorRef holds red in its lowest byte and blue in its highest. The list's key and the palette
// entries are BgrTriples, so the tests convert with bgr_of and colorref_of before comparing.
constexpr ColorRef WHITE = 0xFFFFFF;
constexpr ColorRef RED = 0x0000FF;
constexpr ColorRef BLUE = 0xFF0000;

// The order of the members matters: ctx is built from host and dir, so both must be declared
// before it, and they are then destroyed after it.
struct Prep {
    TempDir dir;
    CapturedHost host;
    std::unique_ptr<CompileContext> ctx =
        std::make_unique<CompileContext>(zolttft_profile(), host.io(dir.path));
    std::unique_ptr<ImageList> list = std::make_unique<ImageList>();

    // Adds a 24-bit picture of w x h in the next slot from 1, filled with fill.
    DibImage& add(int w, int h, ColorRef fill, int bpp = 24)
    {
        list->first = 1;
        // Slots count from 1: the first call fills slot 1, the second slot 2, and count always
        // equals the pictures added.
        DibImage& d = list->images[size_t(1 + list->count++)];
        // An ASSERT cannot be used here, since it returns without a value and this method returns
        // a reference.
        EXPECT_TRUE(dib_create(d, w, h, bpp, nullptr));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                dib_set_pixel(d, x, y, fill);
        return d;
    }
    DibImage& at(int slot) { return list->images[size_t(slot)]; }
};

// Compares palette indexes, not colours: two pictures with the same drawing but different palettes
// count as equal. Colours need a check of their own.
bool same_dots(const DibImage& a, const DibImage& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (dib_get_index(a, x, y) != dib_get_index(b, x, y))
                return false;
    return true;
}

}  // namespace

TEST(TftPicturePrep, BorderOfTheUnionOfAllFrames)
{
    struct Case {
        const char* name;
        int mode;
        bool keyed;
        std::string line;  // "" = nothing reported
        int width, height;
    };
    // Mode 1 cuts without a key, mode 3 needs the list to have one, and mode 2 leaves 10 x 8 alone
    // because it is within the size limit. Alone, the second frame's content would be 2 x 4, so a
    // result of 5 x 4 shows that all frames are cut to one common rectangle.
    const Case cases[] = {
        // The frames' contents at (2..4, 3..3) and (5..6, 2..5): their union is 5 x 4.
        {"corners", 1, false, "remove border 10x8 -> 5x4", 5, 4},
        {"key of a list without one", 3, false, "", 10, 8},
        {"key", 3, true, "remove border 10x8 -> 5x4", 5, 4},
        {"only when too large", 2, false, "", 10, 8},
    };
    for (const Case& c : cases) {
        Prep p;
        DibImage& a = p.add(10, 8, WHITE);
        dib_set_pixel(a, 2, 3, RED);
        dib_set_pixel(a, 4, 3, RED);
        DibImage& b = p.add(10, 8, WHITE);
        dib_set_pixel(b, 5, 2, BLUE);
        dib_set_pixel(b, 6, 5, BLUE);
        p.list->transparent = c.keyed;
        // The key is set in every case; only the transparent flag above decides whether mode 3 may
        // use it.
        p.list->key = bgr_of(WHITE);
        PicReference ref{.x = 7, .y = 6};
        pic_remove_border(*p.ctx, *p.list, c.mode, &ref);
        EXPECT_EQ(p.host.console.find("remove border") != std::string::npos, !c.line.empty())
            << c.name;
        if (!c.line.empty()) {
            EXPECT_NE(p.host.console.find(c.line), std::string::npos) << c.name;
        }
        EXPECT_EQ(p.at(2).width(), c.width) << c.name;
        EXPECT_EQ(p.at(2).height(), c.height) << c.name;
        if (c.width == 5) {
            // Both coordinates are packed into one number: 7 - 2 = 5 and 6 - 2 = 4 give 504. The
            // reference point must move with the cut, or it would point at another dot of the
            // picture.
            EXPECT_EQ(ref.x * 100 + ref.y, 5 * 100 + 4) << c.name;  // moved by (2, 2)
        }
    }
}

TEST(TftPicturePrep, BorderLineAlsoWhenNothingIsCut)
{
    // Black corners, a red cross through every edge.
    Prep p;
    DibImage& d = p.add(9, 9, 0);
    for (int i = 0; i < 9; ++i) {
        dib_set_pixel(d, 4, i, RED);
        dib_set_pixel(d, i, 4, RED);
    }
    // The cross reaches all four edges, so no row or column is free to go, yet the call still
    // returns 1 and reports the size. The reference point is optional and left out here.
    EXPECT_EQ(pic_remove_border(*p.ctx, *p.list, 1), 1);
    EXPECT_NE(p.host.console.find("               remove border 9x9 -> 9x9\r\n"),
              std::string::npos);
    EXPECT_EQ(d.width(), 9);
}

TEST(TftPicturePrep, AnimationsAreResizedFrameByFrameWithoutLosingTheirBorder)
{
    Prep p;
    DibImage& a = p.add(40, 20, WHITE);
    dib_set_pixel(a, 10, 10, RED);
    p.add(10, 10, WHITE);
    EXPECT_EQ(pic_fit_size(*p.ctx, *p.list, 20, 20, 1, 1), 1);
    // The width decides: 40 must halve to fit 20, which takes the height from 20 to 10. Comparing
    // the whole console also proves that the second frame, already small enough, gets no line and
    // that no border removal is reported.
    EXPECT_EQ(p.host.console, "               resize 40x20 -> 20x10\r\n");
    EXPECT_EQ(p.at(2).width(), 10);
}

TEST(TftPicturePrep, TransparentColourFromAPosition)
{
    Prep p;
    DibImage& d = p.add(3, 3, WHITE);
    dib_set_pixel(d, 1, 1, RED);
    dib_set_pixel(d, 2, 2, BLUE);
    // In a 3 x 3 picture position 5 is the middle dot and 9 the bottom right one. The second call
    // below replaces the key of the first.
    pic_make_transparent(*p.list, 5);
    EXPECT_TRUE(p.list->transparent);
    EXPECT_EQ(colorref_of(p.list->key), RED);
    pic_make_transparent(*p.list, 9);
    EXPECT_EQ(colorref_of(p.list->key), BLUE);

    // A 1-bit picture gets no key colour, so the list stays opaque.
    Prep mono;
    mono.add(3, 3, 0, 1);
    pic_make_transparent(*mono.list, 5);
    EXPECT_FALSE(mono.list->transparent);
}

TEST(TftPicturePrep, DepthLimitLines)
{
    struct Case {
        int bpp, max, dithering;
        std::string line;
        int result_bpp;
    };
    // Going down to 8 bits dithers even with dithering 0, while 16 bits needs 1. An 8-bit picture
    // keeps its depth under a limit of 16, and only dithering 2 reduces its palette entries. The
    // line end in the second row proves that nothing follows "16-bit".
    const Case cases[] = {
        {24, 8, 0, "change colordepth 24-bit -> 8-bit with dithering", 8},
        {24, 16, 0, "change colordepth 24-bit -> 16-bit\r\n", 16},
        {24, 16, 1, "change colordepth 24-bit -> 16-bit with dithering", 16},
        {8, 16, 1, "", 8},
        {8, 16, 2, "change palette bitdepth 24 -> 16-bit with dithering", 8},
    };
    for (const Case& c : cases) {
        Prep p;
        DibImage& d = p.add(4, 4, rgb_colorref(13, 77, 201), c.bpp);
        // A palette entry off the RGB565 grid.
        if (c.bpp == 8) {
            dib_set_palette_entry(d, 0, BgrTriple{201, 77, 13});
            dib_clear(d);
        }
        EXPECT_EQ(pic_limit_depth(*p.ctx, *p.list, c.max, c.dithering), 1);
        // Needed beside the next check, because searching for an empty string succeeds on any
        // output.
        EXPECT_EQ(p.host.console.empty(), c.line.empty()) << p.host.console;
        EXPECT_NE(p.host.console.find(c.line), std::string::npos) << c.line;
        EXPECT_EQ(p.at(1).bpp(), c.result_bpp) << c.line;
    }
}

TEST(TftPicturePrep, DifferenceFramesKeepOnlyWhatChanges)
{
    Prep p;
    p.add(4, 2, RED);
    p.add(4, 2, RED);  // equal to the first
    DibImage& c = p.add(4, 2, RED);
    dib_set_pixel(c, 3, 1, BLUE);
    // The third frame is compared with what the screen shows after the second, which is red, not
    // with the second's dots already turned into the key. Otherwise all its red dots would count
    // as changed.
    pic_difference_frames(*p.list);
    ASSERT_TRUE(p.list->transparent);
    const ColorRef key = colorref_of(p.list->key);
    // The key must be a colour that no frame uses, or real dots would become transparent.
    EXPECT_NE(key, RED);
    EXPECT_NE(key, BLUE);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(dib_pixel(p.at(1), x, y), RED);
            EXPECT_EQ(dib_pixel(p.at(2), x, y), key);
            EXPECT_EQ(dib_pixel(p.at(3), x, y), x == 3 && y == 1 ? BLUE : key);
        }
}

TEST(TftPicturePrep, DummyLinesAndLabel)
{
    DibImage d;
    ASSERT_TRUE(dib_create(d, 30, 20, 24, nullptr));
    ASSERT_TRUE(pic_draw_dummy(d, "TBLRP", ""));
    // Drawing a dummy turns the 24-bit picture into a 1-bit one of the same size.
    EXPECT_EQ(d.bpp(), 1);
    for (int x = 0; x < 30; ++x) {
        EXPECT_EQ(dib_get_index(d, x, 0), 1u);
        EXPECT_EQ(dib_get_index(d, x, 19), 1u);
        // Row 10 crosses the bar that P draws, which covers x 7 to 22 of 30; besides it only the
        // left and right frame lines, at 0 and 29, are set.
        EXPECT_EQ(dib_get_index(d, x, 10), x >= 7 && x < 23    ? 1u
                                           : x == 0 || x == 29 ? 1u
                                                               : 0u)
            << x;
    }
    EXPECT_EQ(dib_get_index(d, 0, 5), 1u);
    EXPECT_EQ(dib_get_index(d, 29, 5), 1u);
    EXPECT_EQ(dib_get_index(d, 5, 5), 0u);

    DibImage labelled;
    ASSERT_TRUE(dib_create(labelled, 30, 20, 1, nullptr));
    ASSERT_TRUE(pic_draw_dummy(labelled, "S", "A"));
    int ink = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            if (dib_get_index(labelled, x, y)) {
                ++ink;
                // With no frame letters given, the label is the only ink, and its one character
                // must stay in a cell of 6 x 8 dots at (4, 2).
                EXPECT_TRUE(x >= 4 && x < 10 && y >= 2 && y < 10) << x << "," << y;
            }
    // The check on the cell would also pass on an empty picture, so some ink is required.
    EXPECT_GT(ink, 5);
}

TEST(TftPicturePrep, DummyLabelsAndColours)
{
    struct Case {
        char kind;
        int number, slots, first;
        int slot;  // the slot compared
        std::string label;
        std::string lines;
        ColorRef background;
    };
    // The label is the kind, the number and the slot, as in "animation 12.7"; a single picture has
    // no slot part, and slot 0 of an instrument leaves the place after the dot empty.
    const Case cases[] = {
        {'A', 12, 8, 1, 7, "animation 12.7", "LRTBS", rgb_colorref(0, 100, 0)},
        {'P', 3, 1, 1, 1, "picture 3", "LRTBS", rgb_colorref(100, 0, 0)},
        {'I', 4, 3, 0, 0, "instrument 4.", "LRTBdS", rgb_colorref(0, 0, 100)},
        {'B', 200, 2, 1, 2, "button 200.2", "LRTBS", rgb_colorref(100, 100, 0)},
    };
    for (const Case& c : cases) {
        Prep p;
        for (int i = 0; i < c.slots; ++i)
            p.add(90, 40, RED);
        if (c.first == 0) {
            // add() fills from slot 1, but this list starts at 0, so each picture moves down one
            // slot. Going upwards empties every slot before the next picture arrives in it.
            for (int s = 0; s < c.slots; ++s)
                p.list->images[size_t(s)] = std::move(p.list->images[size_t(s + 1)]);
            p.list->first = 0;
        }
        // Set beforehand so that the check below shows the dummies clearing it.
        p.list->transparent = 1;
        pic_make_dummies(*p.list, c.kind, c.number);
        EXPECT_FALSE(p.list->transparent);
        DibImage expected;
        ASSERT_TRUE(dib_create(expected, 90, 40, 1, nullptr));
        ASSERT_TRUE(pic_draw_dummy(expected, c.lines, c.label));
        const DibImage& got = p.at(c.slot);
        EXPECT_TRUE(same_dots(got, expected)) << c.label;
        // same_dots ignores the palette, so the background colour, entry 0, is compared
        // separately.
        EXPECT_EQ(colorref_of(dib_palette_entry(got, 0)), c.background) << c.label;
    }
}

TEST(TftPicturePrep, FontDummiesLeaveTheSpaceEmpty)
{
    Prep p;
    // Font slots are character codes: 32 is the space and must stay blank, while its neighbours 31
    // and 33 get the bar.
    p.list->first = 31;
    for (int slot = 31; slot <= 33; ++slot)
        ASSERT_TRUE(dib_create(p.list->images[size_t(slot)], 8, 12, 1, nullptr));
    p.list->count = 3;
    pic_make_dummies(*p.list, 'F', 1);
    DibImage bar;
    ASSERT_TRUE(dib_create(bar, 8, 12, 1, nullptr));
    ASSERT_TRUE(pic_draw_dummy(bar, "TBP", ""));
    EXPECT_TRUE(same_dots(p.at(31), bar));
    EXPECT_TRUE(same_dots(p.at(33), bar));
    DibImage blank;
    ASSERT_TRUE(dib_create(blank, 8, 12, 1, nullptr));
    EXPECT_TRUE(same_dots(p.at(32), blank));
}
