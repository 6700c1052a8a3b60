/*
 * Builds small pictures inside the fixture's memory image, draws them by number and checks the
 * pixels and the window, which each successful draw sets to the area covered. The cases go from
 * plain settings (turn, zoom, blink, mode) over two-state keys and hardcopy to pictures whose
 * directory entry or rows lie outside the image. After the image is resized, power_on must run
 * before drawing, since the source has to be pointed at the new size.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "disp_golden.h"
#include "disp_recorder.h"
#include "imaging/picture/byteio.h"
#include "engine/display/disp_draw.h"
#include "engine/display/pict_image.h"

namespace {

// Stores a picture in the image as picture n.
void install_picture(DispFixture& f, int n, uint32_t address, int w, int h_byte,
                     const std::vector<uint8_t>& rows)
{
    // A directory entry is a two-byte address, low byte first: 1000 is 0x03E8 and is stored as E8
    // 03. The caller must leave room for the two header bytes and the rows, as the copy does not
    // check the image's size.
    f.image[PICT_DIRECTORY + 2 * size_t(n)] = uint8_t(address & 0xFF);
    f.image[PICT_DIRECTORY + 2 * size_t(n) + 1] = uint8_t(address >> 8);
    f.image[address] = uint8_t(w);
    f.image[address + 1] = uint8_t(h_byte);
    std::copy(rows.begin(), rows.end(), f.image.begin() + address + 2);
}

// An arrow of 16 x 12 pointing right.
std::vector<uint8_t> arrow()
{
    std::vector<uint8_t> rows;
    for (int y = 0; y < 12; ++y) {
        // Rows grow from 10 to 15 pixels and shrink back to 10. Row 5 gives 0xFFFE; row 0 gives
        // 0xFFC0, and the mask for the outer three rows on either side leaves 0x00C0, the head
        // without the shaft.
        int len = y < 6 ? y + 10 : 21 - y;
        uint16_t bits = uint16_t(0xFFFF << (16 - std::min(len, 16)));
        if (y < 3 || y > 8)
            bits &= 0x00FF;
        rows.push_back(uint8_t(bits >> 8));
        rows.push_back(uint8_t(bits));
    }
    return rows;
}

TEST(PictImage, PicturesWithSettingsScreen)
{
    DispFixture f;
    install_picture(f, 1, 1000, 16, 12, arrow());
    pict_draw_image(f.d, 2, 2, 1);
    EXPECT_EQ((DispRect{2, 2, 17, 13}), f.d.win);
    f.d.pict.rotation = 1;
    pict_draw_image(f.d, 30, 2, 1);
    // Turned by one step, the 16 x 12 picture covers 12 columns and 16 rows.
    EXPECT_EQ((DispRect{30, 2, 41, 17}), f.d.win);
    f.d.pict.rotation = 0;
    f.d.pict.zoom_x = 3;
    f.d.pict.zoom_y = 2;
    pict_draw_image(f.d, 50, 2, 1);
    f.d.pict.zoom_x = f.d.pict.zoom_y = 1;
    f.d.pict.blink = 1;
    pict_draw_image(f.d, 110, 2, 1);
    f.d.pict.blink = 2;
    pict_draw_image(f.d, 130, 2, 1);
    f.d.pict.blink = 0;
    f.d.pict.mode = DISP_MODE_INVERT;

    f.d.win = DispRect{150, 0, 180, 20};
    disp_fill_window(f.d);
    pict_draw_image(f.d, 155, 4, 1);
    f.d.pict.mode = DISP_MODE_REPLACE;
    pict_draw_image(f.d, 230, 120, 1);  // cut at the display's edge
    // The image is filled with 0xFF, so an unset entry reads as address 65535, beyond its 32768
    // bytes.
    pict_draw_image(f.d, 60, 60, 7);    // missing: nothing
    f.d.win = DispRect{2, 2, 41, 17};
    disp_clip_save(f.d, 1);
    pict_draw_clipboard(f.d, 2, 40, 1);
    EXPECT_TRUE(disp_matches_golden(f.d, "pict_settings"));
}

TEST(PictImage, TwoStatePictureKeyToggles)
{
    DispFixture f;
    std::vector<uint8_t> rows = arrow();
    std::vector<uint8_t> second(rows.size(), 0xF0);
    rows.insert(rows.end(), second.begin(), second.end());
    // Bit 7 of the height byte marks a two-state picture, and the remaining 24 is the height of
    // both states together, 12 rows each.
    install_picture(f, 2, 1000, 16, 128 + 24, rows);
    f.d.win = DispRect{20, 20, 20, 20};
    EXPECT_EQ(2, pict_key(f.d, 2, DISP_MODE_REPLACE));
    EXPECT_EQ((DispRect{20, 20, 35, 31}), f.d.win);
    f.d.win = DispRect{20, 20, 20, 20};
    // Pressing in invert mode swaps in the second state, whose 0xF0 bytes set the left four of
    // every eight pixels.
    pict_key(f.d, 2, DISP_MODE_INVERT);
    // Now the second picture shows.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ((x & 7) < 4 ? 1 : 0, disp_pixel_test(f.d, f.d.mem.data(), 20 + x, 20 + y))
                << x << "," << y;
    f.d.win = DispRect{0, 0, 0, 0};
    EXPECT_EQ(0, pict_key(f.d, 9, DISP_MODE_REPLACE));
}

TEST(PictImage, HardcopyIsALoadPictureCommandOfTheWindow)
{
    DispFixture f;
    install_picture(f, 1, 1000, 16, 12, arrow());
    pict_draw_image(f.d, 5, 7, 1);
    std::vector<uint8_t> reply = pict_hardcopy(f.d, DispRect{3, 7, 20, 18});
    // The window is 18 pixels wide, so a row takes 3 bytes; 12 rows and the 7-byte header make 43.
    ASSERT_EQ(7u + 3 * 12, reply.size());
    EXPECT_EQ((std::vector<uint8_t>{27, 'U', 'L', 3, 7, 18, 12}),
              std::vector<uint8_t>(reply.begin(), reply.begin() + 7));
    // Drawing the reply's picture elsewhere shows the same pixels.
    pict_draw_bytes(f.d, 100, 50, reply[5], reply[6], std::span<const uint8_t>(reply).subspan(7));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 18; ++x)
            ASSERT_EQ(disp_pixel_test(f.d, f.d.mem.data(), 3 + x, 7 + y),
                      disp_pixel_test(f.d, f.d.mem.data(), 100 + x, 50 + y));
}

TEST(PictImage, PictureRowsPastTheImageEndReadAsZero)
{
    DispFixture f;
    f.image.resize(1010);
    // Two header bytes and one 8-byte row end exactly at 1010, so row 0 is the last one with data.
    install_picture(f, 1, 1000, 64, 64, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    f.power_on();
    pict_draw_image(f.d, 0, 0, 1);
    EXPECT_EQ(1, disp_pixel_test(f.d, f.d.mem.data(), 63, 0));
    EXPECT_EQ(0, disp_pixel_test(f.d, f.d.mem.data(), 0, 1));
    // A directory entry beyond the image is no picture.
    f.image.resize(40);
    f.power_on();
    pict_draw_image(f.d, 0, 0, 100);
    // power_on emptied the recorder, so an empty list shows that nothing was drawn.
    EXPECT_TRUE(f.rec.refreshed.empty());
}

}  // namespace
