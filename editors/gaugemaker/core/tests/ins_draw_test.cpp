#include <gtest/gtest.h>

#include "gaugemaker/core/ins_draw.h"
#include "gaugemaker/core/ins_geometry.h"
#include "gaugemaker/core/ins_render.h"
#include "ins_fixture.h"

namespace {

constexpr ColorRef WHITE = 0xFFFFFF, INK = 0x0000FF;

// A canvas around the rotation point of a model whose geometry is set by hand.
struct Stage {
    std::unique_ptr<InstrumentModel> m = ins_test_model();
    DibImage canvas = ins_test_picture(101, 101, WHITE);
    InsDraw d{.m = *m, .canvas = &canvas};
    Stage()
    {
        InsGeometry& g = m->geo;
        g.canvas_w = g.canvas_h = 101;
        g.cx = 50;
        g.cy_up = 51;  // row 50
        g.begin_deg = 150;
        g.end_deg = 30;
        g.sweep = 120;
    }
};

TEST(InsDraw, DiskIsAPieOverTheSweepOnlyBelowAFullCircle)
{
    Stage s;
    ins_disk(s.d, 20, INK | INS_PIE);
    EXPECT_EQ(dib_pixel(s.canvas, 50, 40), INK);  // straight up lies in 30..150
    EXPECT_EQ(dib_pixel(s.canvas, 50, 60), WHITE);
    s.m->geo.sweep = 360;
    ins_disk(s.d, 20, INK | INS_PIE);
    EXPECT_EQ(dib_pixel(s.canvas, 50, 60), INK);
}

TEST(InsDraw, NeedleWithUnitWidthsIsALine)
{
    Stage s;
    s.d.pen = INK;
    ins_needle_polygon(s.d, 90, 0, 30, 1, 1);
    EXPECT_EQ(ins_count_colour(s.canvas, INK), 31);
    for (int y = 20; y <= 50; ++y)
        EXPECT_EQ(dib_pixel(s.canvas, 50, y), INK) << y;
    // Equal distances and widths above 1: a flat bar across the ray.
    Stage t;
    t.d.pen = INK;
    ins_needle_polygon(t.d, 90, 20, 20, 9, 9);
    EXPECT_EQ(dib_pixel(t.canvas, 50, 30), INK);
    EXPECT_EQ(dib_pixel(t.canvas, 46, 30), INK);
    EXPECT_EQ(dib_pixel(t.canvas, 50, 29), WHITE);
}

TEST(InsDraw, NeedleCornersWidenTheBoxWhileMeasuring)
{
    Stage s;
    InsGeometry& g = s.m->geo;
    g.measuring = true;
    g.min_x = g.min_y = 1000;
    g.max_x = g.max_y = -1000;
    ins_needle_polygon(s.d, 90, -10, 30, 5, 1);  // reaches past the rotation point
    g.measuring = false;
    EXPECT_EQ(g.max_y, 60);
    EXPECT_EQ(g.min_y, 20);
    EXPECT_LT(g.min_x, 50);
    EXPECT_GT(g.max_x, 50);
    EXPECT_EQ(ins_count_colour(s.canvas, INK), 0);  // nothing drawn while measuring
}

TEST(InsDraw, RingWithTooFewSpokesDrawsNothing)
{
    Stage s;
    s.m->settings.length_begin = 1;
    s.m->geo.sweep = 5;  // n = trunc(2 pi x 2 x 5 / 360 / 5) = 0
    ins_ring_spokes(s.d, 0, 1, INK, 5);
    s.m->geo.sweep = 120;  // outer 4: n = 1, and both ends are left out
    ins_ring_spokes(s.d, 0, 3, INK, 5);
    EXPECT_EQ(ins_count_colour(s.canvas, INK), 0);
    ins_ring_spokes(s.d, 20, 10, INK | INS_RING_OFF, 5);
    EXPECT_EQ(ins_count_colour(s.canvas, INK), 0);
    ins_ring_spokes(s.d, 20, 10, INK, 5);
    EXPECT_GT(ins_count_colour(s.canvas, INK), 0);
}

TEST(InsDraw, BackgroundPictureIsCutOrStretchedByFit)
{
    const DibImage small = ins_test_picture(20, 10, INK);
    struct Case {
        int fit;
        const DibImage& picture;
        long ink;
    };
    const DibImage large = ins_test_picture(300, 200, INK);
    const Case cases[] = {
        {0, small, 200},      // own size at the top-left
        {1, small, 50 * 10},  // stretched to the width
        {3, small, 50 * 40},  // the whole area
        {0, large, 50 * 40},  // only its top-left part shows
    };
    for (const Case& c : cases) {
        DibImage surface = ins_test_picture(50, 40, WHITE);
        ins_draw_background_picture(surface, 0, 0, 50, 40, c.fit, c.picture, InsStretch::PLAIN);
        EXPECT_EQ(ins_count_colour(surface, INK), c.ink) << "fit " << c.fit;
        EXPECT_EQ(dib_pixel(surface, 0, 0), INK);
    }
}

// A 90 x 90 frame picture: white with a black 30 x 30 corner tile at the top-left, a blue
// centre tile.
DibImage frame_picture()
{
    DibImage p = ins_test_picture(90, 90, WHITE);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            dib_set_pixel(p, x, y, 0);
            dib_set_pixel(p, x + 30, y + 30, INK);
        }
    return p;
}

TEST(InsDraw, SquareFramePictureIsDrawnInNineSlices)
{
    const DibImage p = frame_picture();
    DibImage surface = ins_test_picture(200, 150, 0x00FF00);
    ins_draw_frame_picture(surface, p, InsStretch::SMOOTH);
    EXPECT_EQ(ins_count_colour(surface, 0), 30 * 30);      // corner copied 1:1
    EXPECT_EQ(ins_count_colour(surface, INK), 140L * 90);  // centre stretched
    EXPECT_EQ(ins_count_colour(surface, 0x00FF00), 0);
    // Narrower than the picture: stretched as a whole.
    DibImage narrow = ins_test_picture(80, 150, 0x00FF00);
    ins_draw_frame_picture(narrow, p, InsStretch::PLAIN);
    EXPECT_NE(ins_count_colour(narrow, 0), 30 * 30);
    EXPECT_EQ(dib_pixel(narrow, 0, 0), 0u);
    EXPECT_EQ(dib_pixel(narrow, 40, 75), INK);
}

TEST(InsDraw, FixedTextIsCentredOnItsPlace)
{
    for (int y_setting : {0, 100, 200}) {
        auto m = ins_test_model();
        m->settings.static_text = "I|I";
        DibImage mask;
        ASSERT_TRUE(dib_create(mask, 200, 200, 1, nullptr));
        InsGeometry& g = m->geo;
        g.min_x = 40;
        g.min_y = 50;
        g.w = 100;
        g.h = 80;
        m->settings.static_y = y_setting;
        const LabelFont* font = ins_font(*m, InsFontRole::STATIC, m->settings.static_font);
        ASSERT_NE(font, nullptr);
        InsDraw d{.m = *m, .mask = &mask};
        ins_static_text(d, *font);
        // The two lines' block (two cell heights) is centred on the row asked for.
        const int centre = 50 + 80 - 80 * y_setting / 200;
        int top = -1, bottom = -1;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (dib_get_index(mask, x, y)) {
                    top = top < 0 ? y : top;
                    bottom = y;
                }
        ASSERT_GE(top, 0);
        EXPECT_LT(top, centre);
        EXPECT_GT(bottom, centre);
        EXPECT_LE(std::abs((top + bottom) / 2 - centre), font->text_height() / 4) << y_setting;
    }
}

TEST(InsDraw, SingleLabelOnAPartialSweepStandsAtTheStart)
{
    auto m = ins_test_model();
    m->settings.scale_text = "42";
    m->settings.main_segments = 0;
    ASSERT_TRUE(ins_measure(*m));
    const InsGeometry& g = m->geo;
    ASSERT_EQ(g.label_count, 1);
    DibImage mask;
    ASSERT_TRUE(dib_create(mask, g.canvas_w, g.canvas_h, 1, nullptr));
    const LabelFont* font = ins_font(*m, InsFontRole::SCALE, m->settings.scale_font);
    ASSERT_NE(font, nullptr);
    InsDraw d{.m = *m, .mask = &mask};
    ins_scale_texts(d, font);
    const InsPoint p = ins_point(g, g.text_radius, g.begin_deg);
    long ink_near = 0;
    for (int y = p.y - g.label_max_h; y <= p.y + g.label_max_h; ++y)
        for (int x = p.x - g.label_max_w; x <= p.x + g.label_max_w; ++x)
            ink_near += dib_get_index(mask, x, y);
    EXPECT_GT(ink_near, 0);
}

// A text's font stays open while its description stays the same, and follows every change
// of it (a stale font would measure the labels at the old size).
TEST(InsDraw, ATextFontIsOpenedAgainOnlyWhenItsDescriptionChanges)
{
    auto m = ins_test_model();
    InstrumentFont spec = m->settings.scale_font;
    const LabelFont* first = ins_font(*m, InsFontRole::SCALE, spec);
    ASSERT_NE(first, nullptr);
    const int height = first->text_height();
    EXPECT_EQ(ins_font(*m, InsFontRole::SCALE, spec), first);
    spec.size *= 2;
    const LabelFont* bigger = ins_font(*m, InsFontRole::SCALE, spec);
    ASSERT_NE(bigger, nullptr);
    EXPECT_GT(bigger->text_height(), height);
    m->settings.scale_font = spec;
    m->settings.scale_text = "42";
    ASSERT_TRUE(ins_measure(*m));
    EXPECT_EQ(m->geo.label_max_h, bigger->text_height());
}

}  // namespace
