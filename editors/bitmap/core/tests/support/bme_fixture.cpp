/*
 * Builds small pictures for the tests, turns rasters back into text for comparison and puts a
 * picture into an editor state. Failures inside the helpers are reported with EXPECT, since
 * googletest's ASSERT macros cannot be used in functions that return a value.
 */
#include "bme_fixture.h"

#include <gtest/gtest.h>

DibImage mono_dib(const std::vector<std::string>& rows)
{
    DibImage d;
    // The first row sets the width, so rows must not be empty and no later row may be longer than
    // the first.
    EXPECT_TRUE(dib_create(d, int32_t(rows[0].size()), int32_t(rows.size()), 1, nullptr));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            dib_put_index(d, int32_t(x), int32_t(y), rows[y][x] == '#' ? 1 : 0);
    return d;
}

DibImage blank_dib(int32_t w, int32_t h, int bpp)
{
    DibImage d;
    EXPECT_TRUE(dib_create(d, w, h, bpp, nullptr));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            dib_set_pixel(d, x, y, 0xFFFFFF);
    return d;
}

std::vector<std::string> raster_rows(const Raster& r)
{
    std::vector<std::string> rows;
    for (int32_t y = 0; y < r.height; ++y) {
        std::string s;
        // Here 0 is drawn as '#', whereas mono_dib stores '#' as index 1: raster values and its
        // picture indexes run opposite ways.
        for (int32_t x = 0; x < r.width; ++x)
            s += r.at(x, y) == 0 ? '#' : '.';
        rows.push_back(s);
    }
    return rows;
}

void show_single(PixelForgeState& st, const DibImage& dib, int32_t canvas_w, int32_t canvas_h)
{
    // Both values are saved across imglist_free and put back, so the document's transparency
    // survives the new picture. dib must not be an image of this same list, as the list is freed
    // before dib is duplicated.
    const int16_t transparent = st.pictures.transparent;
    const BgrTriple key = st.pictures.key;
    imglist_free(st.pictures);
    st.pictures.transparent = transparent;
    st.pictures.key = key;
    st.pictures.first = 1;
    st.pictures.count = 1;
    EXPECT_TRUE(dib_duplicate(dib, st.pictures.images[1]));
    st.canvas_width = canvas_w;
    st.canvas_height = canvas_h;
    // Shown last, when the list and the canvas size are already in place.
    bme_show_picture(st, st.pictures.images[1]);
}
