#include <gtest/gtest.h>

#include "gaugemaker/core/ins_raster.h"
#include "ins_fixture.h"

namespace {

constexpr ColorRef WHITE = 0xFFFFFF, INK = 0x0000FF;

// Bounding box of the ink: x0, y0, x1, y1 (inclusive); -1s when there is none.
struct Box {
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    bool operator==(const Box&) const = default;
};
Box ink_box(const DibImage& d)
{
    Box b;
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            if (dib_pixel(d, x, y) == INK) {
                if (b.x0 < 0 || x < b.x0)
                    b.x0 = x;
                if (b.y0 < 0)
                    b.y0 = y;
                b.x1 = std::max(b.x1, x);
                b.y1 = y;
            }
    return b;
}

TEST(InsRaster, DiskIsTwoRMinusOneAcrossAroundItsPixel)
{
    for (int r : {1, 2, 5, 30}) {
        DibImage d = ins_test_picture(80, 80, WHITE);
        raster_disk(d, 40, 41, r, INK);
        EXPECT_EQ(ink_box(d), (Box{41 - r, 42 - r, 39 + r, 40 + r})) << "r " << r;
        EXPECT_EQ(dib_pixel(d, 40, 41), INK);
    }
    DibImage d = ins_test_picture(10, 10, WHITE);
    raster_disk(d, 5, 5, 0, INK);
    EXPECT_EQ(ins_count_colour(d, INK), 0);
    raster_disk(d, 0, 0, 3, INK);  // clipped at the corner
    EXPECT_EQ(ink_box(d), (Box{0, 0, 2, 2}));
}

TEST(InsRaster, PieCoversItsSectorCounterClockwise)
{
    // From the ray to the right (3 o'clock) counter-clockwise to the ray upwards: the upper
    // right quadrant only.
    DibImage d = ins_test_picture(41, 41, WHITE);
    raster_pie(d, 20, 20, 15, {35, 20}, {20, 5}, INK);
    EXPECT_EQ(ink_box(d), (Box{20, 6, 34, 20}));
    EXPECT_EQ(dib_pixel(d, 28, 12), INK);
    EXPECT_EQ(dib_pixel(d, 12, 28), WHITE);
    // The other way round: three quadrants.
    DibImage e = ins_test_picture(41, 41, WHITE);
    raster_pie(e, 20, 20, 15, {20, 5}, {35, 20}, INK);
    EXPECT_EQ(dib_pixel(e, 28, 12), WHITE);
    EXPECT_EQ(dib_pixel(e, 12, 28), INK);
    EXPECT_EQ(dib_pixel(e, 12, 12), INK);
    // Coinciding rays: the whole disk.
    DibImage f = ins_test_picture(41, 41, WHITE);
    raster_pie(f, 20, 20, 15, {35, 20}, {35, 20}, INK);
    DibImage disk = ins_test_picture(41, 41, WHITE);
    raster_disk(disk, 20, 20, 15, INK);
    EXPECT_EQ(f.packed, disk.packed);
}

TEST(InsRaster, ThickLinesHaveFlatEndsAndTheirWidth)
{
    for (int width : {1, 2, 3, 6}) {
        DibImage d = ins_test_picture(40, 40, WHITE);
        raster_thick_line(d, {5, 20}, {25, 20}, width, INK);
        const Box b = ink_box(d);
        EXPECT_EQ(b.x0, 5) << width;
        EXPECT_EQ(b.x1, 24) << width;
        EXPECT_EQ(b.y1 - b.y0 + 1, width) << width;
        EXPECT_EQ(ins_count_colour(d, INK), 20L * width) << width;
    }
}

TEST(InsRaster, PolygonFillsByNonzeroWinding)
{
    // A pentagram: its centre is wound twice and stays filled.
    const InsPointF star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    DibImage d = ins_test_picture(41, 41, WHITE);
    raster_polygon(d, star, INK);
    EXPECT_EQ(dib_pixel(d, 20, 20), INK);
    EXPECT_EQ(dib_pixel(d, 20, 38), WHITE);
    // Two squares sharing an edge do not overlap and leave no gap.
    DibImage e = ins_test_picture(20, 20, WHITE);
    const InsPointF left[] = {{2, 2}, {10, 2}, {10, 10}, {2, 10}};
    const InsPointF right[] = {{10, 2}, {18, 2}, {18, 10}, {10, 10}};
    raster_polygon(e, left, INK);
    EXPECT_EQ(ins_count_colour(e, INK), 64);
    raster_polygon(e, right, INK);
    EXPECT_EQ(ins_count_colour(e, INK), 128);
}

TEST(InsRaster, LineLeavesOutItsEndPoint)
{
    DibImage d = ins_test_picture(20, 20, WHITE);
    raster_line(d, {2, 3}, {12, 8}, INK);
    EXPECT_EQ(ins_count_colour(d, INK), 10);
    EXPECT_EQ(dib_pixel(d, 12, 8), WHITE);
    raster_line(d, {15, 15}, {15, 15}, INK);
    EXPECT_EQ(dib_pixel(d, 15, 15), INK);
}

}  // namespace
