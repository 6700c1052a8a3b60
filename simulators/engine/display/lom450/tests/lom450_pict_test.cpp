// Pictures of the LOM450-E and the LOM450K-E: pictures from the stream, the memory image and
// the clipboard as golden screens, the blink selections, bad pictures (nothing drawn outside,
// the input kept in step), and picture files turned into load-picture commands.
#include <gtest/gtest.h>

#include <cstdlib>

#include "bmp_long_header.h"
#include "disp_golden.h"
#include "imaging/codecs/bmp.h"
#include "imaging/picture/byteio.h"
#include "lom450k_golden.h"
#include "sim_harness.h"
#include "engine/display/disp_draw.h"
#include "engine/display/lom450/lom450_pict.h"
#include "engine/display/lom450/lom450_pict_import.h"
#include "engine/display/lom450/lom450k_state.h"

namespace {

Bytes point(int x, int y)
{
    return {uint8_t(x), uint8_t(x >> 8), uint8_t(y), 0};
}

Bytes rect(int x1, int y1, int x2, int y2)
{
    return cat({point(x1, y1), point(x2, y2)});
}

// A picture record from its "BH7" on; entries -1: one per palette colour given.
Bytes record(int w, int h, int bpp, const Bytes& palette, const Bytes& rows, int entries = -1)
{
    Bytes b = {'B',
               'H',
               '7',
               uint8_t(w),
               uint8_t(w >> 8),
               uint8_t(h),
               uint8_t(h >> 8),
               uint8_t(bpp),
               uint8_t(entries < 0 ? palette.size() / 3 : size_t(entries))};
    return cat({b, palette, rows});
}

// Rows of a w x h picture at bpp bits whose pixel (x, y) has the value f(x, y).
template <class F> Bytes rows_of(int w, int h, int bpp, F f)
{
    const int row = lom450_pict_row_bytes(w, bpp);
    Bytes b(size_t(row) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b[size_t(y * row + x * bpp / 8)] |= uint8_t(f(x, y) << (8 - bpp - x * bpp % 8));
    return b;
}

// An 'F' of 16 x 20: every turn and mirror shows.
int letter_f(int x, int y)
{
    return x < 3 || y < 3 || (y >= 8 && y < 11 && x < 12) ? 1 : 0;
}
int solid(int, int)
{
    return 1;
}

Bytes letter_record()
{
    return record(16, 20, 1, {}, rows_of(16, 20, 1, letter_f));
}

Bytes picture(int x, int y, const Bytes& rec)
{
    return esc("UL", cat({point(x, y), rec}));
}

void put24(SimModule& m, uint32_t at, uint32_t v)
{
    for (uint32_t i = 0; i < 3; ++i)
        m.flash.bytes[at + i] = uint8_t(v >> (8 * i));
}

// The picture directory of an image: picture 5 a whole command at 20000, picture 6 the
// record alone at 20200, 7 empty, 8 pointing at bytes that are no picture, 9 past the image,
// 10 a record whose rows run past the image's end.
void put_pictures(SimModule& m)
{
    uint8_t* b = m.flash.bytes.data();
    const uint32_t size = uint32_t(m.flash.bytes.size());
    const Bytes whole = cat({Bytes{27, 'u', 'l', 0, 0, 0, 0}, letter_record()});
    std::copy(whole.begin(), whole.end(), b + 20000);
    const Bytes box = record(24, 12, 1, {}, rows_of(24, 12, 1, [](int x, int y) {
                                 return x == 0 || y == 0 || x == 23 || y == 11 || x == y ? 1 : 0;
                             }));
    std::copy(box.begin(), box.end(), b + 20200);
    const uint32_t entries[] = {20000, 20200, 0xFFFFFF, 20300, size + 10, size - 12};
    for (uint32_t i = 0; i < 6; ++i)
        put24(m, LOM450_PICT_DIRECTORY + 3 * (5 + i), entries[i]);
    const Bytes tail = record(64, 40, 1, {}, Bytes(3, 0xFF));
    std::copy(tail.begin(), tail.end(), b + size - 12);
}

TEST(Lom450ePictures, StreamImageAndClipboardPicturesScreen)
{
    SimHarness h(SIM_LOM450_E, 0, false);
    put_pictures(h.m());
    h.start();
    h.idle();
    h.replies();
    const Bytes f = letter_record();
    h.run(
        cat({esc("TC", {0}), picture(4, 4, f), esc("UZ", {2, 3}), picture(30, 4, f),
             esc("UZ", {1, 1}), esc("UW", {1}), picture(80, 4, f), esc("UW", {2}),
             picture(110, 4, f), esc("UW", {3}), picture(140, 4, f), esc("UW", {0}), esc("UM", {5}),
             picture(170, 4, record(40, 40, 1, {}, rows_of(40, 40, 1, solid))), esc("UM", {0}),
             esc("UV", {3}), picture(180, 14, record(20, 20, 1, {}, rows_of(20, 20, 1, solid))),
             esc("UV", {4})}));
    // Pictures of the image (7 and 8 draw nothing, 9 and 10 are bad), the clipboard zoomed.
    for (uint8_t n = 5; n <= 10; ++n)
        h.run(esc("UI", cat({point(10 + 40 * (n - 5), 90), {n}})));
    h.run(cat({esc("CS", rect(4, 4, 19, 23)), esc("UZ", {2, 2}), esc("UC", point(240, 80)),
               picture(300, 220, f)}));
    EXPECT_TRUE(disp_matches_golden(h.m().display, "lom450e_pictures"));
}

TEST(Lom450ePictures, BlinkSelectionsChooseThePlanes)
{
    // An 8 x 2 picture, its left half set, at (16, 16); (16, 16) is a picture pixel and
    // (20, 16) one of its clear pixels. Before it, the area is set in the blink plane ('QI')
    // or in the graphics plane ('RS').
    struct Case {
        uint8_t selection, mode;
        const char* before;
        int graphics_ink, graphics_clear, blink_ink, blink_clear;
    };
    const Case cases[] = {
        {0, 4, "QI", 1, 0, 0, 0},  // a replacing picture stops the blinking under it
        {0, 1, "QI", 1, 0, 1, 1},  // setting leaves the blink plane
        {1, 4, "", 1, 0, 1, 0},    // both planes: the picture blinks
        {2, 4, "", 1, 0, 1, 1},    // the window blinks inverted
        {2, 3, "RS", 1, 1, 1, 1},  // inverting twice leaves the graphics plane
    };
    for (const Case& c : cases) {
        SimHarness h(SIM_LOM450_E);
        Bytes before;
        if (*c.before)
            before = esc(c.before, rect(0, 0, 40, 40));
        h.run(cat({before, esc("UB", {c.selection}), esc("UV", {c.mode}),
                   picture(16, 16, record(8, 2, 1, {}, {0xF0, 0xF0}))}));
        Display& d = h.m().display;
        const uint8_t* blink = disp_blink_plane(d);
        const int got[] = {disp_pixel_test(d, d.mem.data(), 16, 16),
                           disp_pixel_test(d, d.mem.data(), 20, 16),
                           disp_pixel_test(d, blink, 16, 16), disp_pixel_test(d, blink, 20, 16)};
        const int want[] = {c.graphics_ink, c.graphics_clear, c.blink_ink, c.blink_clear};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(want[i], got[i])
                << "selection " << int(c.selection) << " mode " << int(c.mode) << " value " << i;
    }
}

int set_pixels(const Display& d, const uint8_t* plane)
{
    int n = 0;
    for (int y = 0; y < d.geo.height; ++y)
        for (int x = 0; x < d.geo.width; ++x)
            n += disp_pixel_test(d, plane, x, y);
    return n;
}

TEST(Lom450ePictures, BadPicturesDrawNothingOutsideAndKeepTheInputInStep)
{
    SimHarness h(SIM_LOM450_E);
    // 2000 pixels wide at the right edge: cut at the last column; a colour picture is read
    // and not drawn; each is followed by a point that must still be drawn.
    const Bytes wide = record(2000, 3, 1, {}, Bytes(250 * 3, 0xFF));
    const Bytes colour = record(30, 4, 4, Bytes(48, 0x77), Bytes(15 * 4, 0x1B));
    h.run(cat({picture(310, 235, wide), esc("GP", point(0, 0)), picture(0, 100, colour),
               esc("GP", point(1, 0))}));
    Display& d = h.m().display;
    EXPECT_EQ(10 * 3 + 2, set_pixels(d, d.mem.data()));
    EXPECT_EQ(1, disp_pixel_test(d, d.mem.data(), 319, 237));
    EXPECT_EQ(1, disp_pixel_test(d, d.mem.data(), 1, 0));
    // A height above 255 uses its low byte: 1 row of the 257 is drawn at the bottom.
    h.run(cat({esc("DL"), picture(0, 239, record(8, 257, 1, {}, {0xFF}))}));
    EXPECT_EQ(8, set_pixels(d, d.mem.data()));
}

TEST(Lom450Pictures, AnUnknownDepthEndsTheReadBehindItsByte)
{
    // 255 bits per pixel and 65535 pixels a row would claim 533 M bytes: the read ends behind
    // the depth byte, and the command behind it is carried out.
    const Bytes header = esc("UL", cat({point(0, 0), {'B', 'H', '7', 0xFF, 0xFF, 0xFF, 0, 255}}));
    {
        SimHarness h(SIM_LOM450_E);
        h.run(cat({header, esc("GP", point(5, 7))}));
        EXPECT_EQ(1, disp_pixel_test(h.m().display, h.m().display.mem.data(), 5, 7));
    }
    SimHarness h(SIM_LOM450K_E);
    h.run(cat({header, esc("RF", cat({rect(5, 7, 5, 7), {9}}))}));
    EXPECT_NE(0, h.m().display.mem[size_t(7 * 320 + 5)]);  // the area was filled
}

// ---- LOM450K-E ----

// A 4-bit picture of 32 x 16: two columns per colour, colour 0 on the left; its palette a
// ramp from blue to orange.
Bytes ramp_record(int w = 32, int h = 16)
{
    Bytes palette;
    for (int i = 0; i < 16; ++i)
        palette.insert(palette.end(), {uint8_t(i * 17), uint8_t(i * 8), uint8_t(255 - i * 17)});
    return record(w, h, 4, palette, rows_of(w, h, 4, [](int x, int y) {
                      return y < 2 ? 15 - (x / 2) % 16 : (x / 2) % 16;
                  }));
}

TEST(Lom450kPictures, MonoAndFourBitPicturesScreen)
{
    SimHarness h(SIM_LOM450K_E);
    const auto pixel = [&h](int x, int y) { return h.m().display.mem[size_t(y * 320 + x)]; };
    const Bytes f = letter_record();
    h.run(cat({esc("TC", {0}), esc("FU", {2, 6}), picture(4, 4, f), esc("UV", {1}),
               picture(30, 4, f), esc("UV", {4}), esc("UM", {5}),
               picture(60, 4, record(40, 40, 1, {}, rows_of(40, 40, 1, solid))), esc("UM", {0}),
               esc("UV", {3}), picture(110, 4, record(20, 20, 1, {}, rows_of(20, 20, 1, solid))),
               esc("UV", {4})}));
    // Page 1 takes the picture's palette; page 0 draws in the power-on colours; attribute 1;
    // then over a green area with the first pixel's colour (15) left out.
    h.run(
        cat({picture(4, 60, ramp_record()), esc("UP", {0}), picture(4, 80, ramp_record()),
             esc("UP", {1}), esc("UA", {0x10}), picture(4, 100, ramp_record()), esc("UA", {0}),
             esc("RF", cat({rect(40, 120, 100, 160), {3}})), esc("UT", {1}),
             picture(50, 130, ramp_record()), esc("UT", {0}),
             picture(300, 230, ramp_record(40, 10)), esc("RF", cat({rect(0, 239, 0, 239), {9}}))}));
    EXPECT_TRUE(lom450k_matches_golden(h.m(), "lom450k_pictures"));
    const Palette& p = lom450k_state(h.m()).palette;
    EXPECT_EQ((PaletteRgb{1, 0, 14}), p.a[64 + 1]);
    EXPECT_EQ((PaletteRgb{15, 7, 0}), p.a[64 + 16 + 15]);  // spread to bank 1
    EXPECT_EQ((PaletteRgb{14, 15, 1}), p.b[64 + 32 + 1]);  // bank 2 blinks inverted
    EXPECT_EQ(0x43, pixel(4 + 2 * 3, 60 + 5));             // page 1 + colour 3
    EXPECT_EQ(0x53, pixel(4 + 2 * 3, 100 + 5));            // with attribute 1
    EXPECT_EQ(0x09, pixel(0, 239));                        // the cut picture kept the step
}

TEST(Lom450kPictures, ImagePicturesAndTheClipboard)
{
    SimHarness h(SIM_LOM450K_E, 0, false);
    put_pictures(h.m());
    const Bytes ramp = cat({Bytes{27, 'u', 'l', 0, 0, 0, 0}, ramp_record()});
    std::copy(ramp.begin(), ramp.end(), h.m().flash.bytes.begin() + 21000);
    put24(h.m(), LOM450_PICT_DIRECTORY + 3 * 20, 21000);
    h.start();
    h.idle();
    h.replies();
    h.run(cat({esc("UI", cat({point(10, 10), {5}})), esc("UI", cat({point(40, 10), {20}})),
               esc("UI", cat({point(100, 10), {7}})), esc("UI", cat({point(100, 10), {9}})),
               esc("UI", cat({point(100, 10), {10}}))}));
    Display& d = h.m().display;
    EXPECT_EQ(0x07, d.mem[size_t(12 * 320 + 10)]);  // the 'F' in 7 on 0
    EXPECT_EQ(0x4F, d.mem[size_t(10 * 320 + 40)]);  // first ramp row: colour 15 of page 1
    // The bad ones: only the record's rows inside the image are set.
    EXPECT_EQ(0x07, d.mem[size_t(10 * 320 + 100)]);
    EXPECT_EQ(0x00, d.mem[size_t(10 * 320 + 130)]);
    EXPECT_EQ(0x00, d.mem[size_t(11 * 320 + 100)]);
    // 'UC' restores the clipboard as 'CK' does.
    h.run(cat({esc("CS", rect(10, 10, 25, 29)), esc("UC", point(200, 100))}));
    EXPECT_EQ(0x07, d.mem[size_t(102 * 320 + 200)]);
    EXPECT_EQ(0x00, d.mem[size_t(105 * 320 + 215)]);
    // 'UB' gives 4-bit pictures an attribute; an 8-bit picture is read and not drawn.
    const Bytes eight = record(3, 2, 8, Bytes(3 * 256, 0x1B), Bytes(6, 0x1B), 0);
    h.run(cat({esc("UB", {2}), picture(0, 200, ramp_record(2, 2)), picture(10, 200, eight),
               esc("RF", cat({rect(20, 200, 20, 200), {5}}))}));
    EXPECT_EQ(0x20, lom450k_state(h.m()).pict.attribute);
    EXPECT_EQ(0x6F, d.mem[size_t(200 * 320)]);  // page 1, attribute 2, colour 15
    EXPECT_EQ(0x00, d.mem[size_t(200 * 320 + 10)]);
    EXPECT_EQ(0x05, d.mem[size_t(200 * 320 + 20)]);
}

// ---- picture files ----

// A BMP of w x h at bpp bits with `entries` palette colours (entry i grey i x 16, entry 0
// white for 1 bit) whose pixel (x, y) is f(x, y).
template <class F> Bytes bmp_file(int w, int h, int bpp, int entries, F f)
{
    DibImage dib;
    EXPECT_TRUE(dib_alloc(dib, w, h, bpp, uint32_t(entries)));
    for (int i = 0; i < entries; ++i) {
        const uint8_t g = bpp == 1 ? uint8_t(255 - 255 * i) : uint8_t(i * 16);
        dib_set_palette_entry(dib, uint32_t(i), BgrTriple{g, g, g});
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            dib_put_index(dib, x, y, uint32_t(f(x, y)));
    Bytes file;
    EXPECT_TRUE(bmp_encode(dib, file));
    return file;
}

Bytes command_file(const Bytes& rec)
{
    return cat({Bytes{27, 'u', 'l', 0, 0, 0, 0}, rec});
}

std::string refusal(const Bytes& file, bool colour)
{
    const PictImport r = lom450_import_bytes(file, 0, 0, colour);
    return r.result == PictImportResult::Refused ? r.message : "(accepted)";
}

TEST(Lom450PictImport, RefusedFilesAndTheirMessages)
{
    const std::string too_big = "The Picture is to big (max. 320x240 dots) !";
    const std::string mono = "This is not a monochrome Picture !";
    const std::string length = "Picturefilelength is false!";
    Bytes stretched = bmp_file(16, 8, 1, 2, letter_f);
    stretched.resize(10001);
    put_le32(stretched.data() + 2, 10001);
    Bytes short_size = bmp_file(16, 8, 1, 2, letter_f);
    put_le32(short_size.data() + 2, uint32_t(short_size.size() - 1));
    Bytes packed = bmp_file(16, 8, 1, 2, letter_f);
    put_le32(packed.data() + 30, 1);
    Bytes far_rows = bmp_file(16, 8, 1, 2, letter_f);
    put_le32(far_rows.data() + 10, 5000);  // pixel data beyond the file
    struct Case {
        Bytes file;
        bool colour;
        std::string message;
    };
    const Case cases[] = {
        {bmp_file(16, 8, 1, 2, letter_f), false, "(accepted)"},
        {bmp_file(16, 8, 4, 16, letter_f), false, mono},
        {stretched, false, "Picturefile to big !"},
        {short_size, false, length},
        {bmp_file(321, 2, 1, 2, letter_f), false, too_big},
        {bmp_file(8, 241, 1, 2, letter_f), true, too_big},
        {packed, false, "Only uncompressed Pictures are allowed !"},
        {far_rows, true, length},
        {cat({text_bytes("BM"), Bytes(28, 0)}), false, length},
        {command_file(record(16, 2, 4, {}, Bytes(16, 0))), false, mono},
        {command_file(record(16, 2, 0, {}, Bytes(4, 0))), false, mono},
        {command_file(record(16, 2, 1, {}, Bytes(5, 0))), false, length},
        {command_file(record(328, 1, 1, {}, Bytes(41, 0))), false, too_big},
        {bmp_file(8, 8, 8, 17, letter_f), true, "Picture with 256 colors are not supported!"},
        {bmp_file(8, 8, 24, 0, [](int, int) { return 0x123456; }), true,
         "Picture with 16777216 colors are not supported!"},
        {command_file(record(4, 1, 8, Bytes(3 * 256, 0), Bytes(4, 0), 0)), true,
         "This is a Picture with 256 colors ! (max. 16 colors are allowed) !"},
        {command_file(record(4, 1, 2, Bytes(12, 0), Bytes(1, 0))), true,
         "Picture with 4 colors are not supported!"},
        {command_file(record(4, 1, 4, Bytes(6, 0), Bytes(3, 0))), true, length},
        {Bytes(40001, 0x1B), true, "(accepted)"},  // no picture: command data
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.message, refusal(c.file, c.colour)) << c.message;
}

TEST(Lom450PictImport, CommandsArePlacedOnTheDisplay)
{
    // Black on white and white on black with the bits inverted give one command.
    const PictImport a = lom450_import_bytes(bmp_file(100, 20, 1, 2, letter_f), 250, 230, false);
    Bytes inverted = bmp_file(100, 20, 1, 2, [](int x, int y) { return 1 - letter_f(x, y); });
    std::swap_ranges(inverted.begin() + 54, inverted.begin() + 58, inverted.begin() + 58);
    const PictImport b = lom450_import_bytes(inverted, 250, 230, false);
    ASSERT_EQ(PictImportResult::Command, a.result);
    EXPECT_EQ(a.command, b.command);
    EXPECT_EQ(size_t(13 * 20 + 16), a.command.size());
    EXPECT_EQ((Bytes{27, 'u', 'l', 220, 0, 220, 0, 'B', 'H', '7', 100, 0, 20, 0, 1, 0}),
              Bytes(a.command.begin(), a.command.begin() + 16));
    // An 8-bit BMP of 16 entries becomes 4 bits: (w + 1) / 2 bytes a row, the first pixel in
    // the high nibble.
    const PictImport c = lom450_import_bytes(
        bmp_file(5, 3, 8, 16, [](int x, int y) { return x + y; }), 10, 300, true);
    ASSERT_EQ(PictImportResult::Command, c.result);
    EXPECT_EQ(size_t(16 + 48 + 3 * 3), c.command.size());
    EXPECT_EQ(4, c.command[14]);
    EXPECT_EQ(237, get_le16(c.command.data() + 5));
    EXPECT_EQ((Bytes{0x01, 0x23, 0x40}), Bytes(c.command.end() - 9, c.command.end() - 6));
    // The colour table is counted behind the info header, whatever its length.
    const PictImport v4 = lom450_import_bytes(
        bmp_long_header(bmp_file(5, 3, 8, 16, [](int x, int y) { return x + y; }), 108), 10, 300,
        true);
    ASSERT_EQ(PictImportResult::Command, v4.result) << v4.message;
    EXPECT_EQ(c.command, v4.command);
    // A monochrome record's palette count is cleared, so that its rows stay rows.
    const PictImport d =
        lom450_import_bytes(command_file(record(8, 1, 1, {}, {0xAA}, 3)), 1, 2, false);
    ASSERT_EQ(PictImportResult::Command, d.result);
    EXPECT_EQ(0, d.command[15]);
}

TEST(Lom450PictImport, ARecordFileIsCommandDataForTheOtherModels)
{
    // 470 bytes would pass for a raw 27 x 117 picture of the Zolt436-D.
    const Bytes file = command_file(record(1816, 2, 1, {}, Bytes(454, 0)));
    ASSERT_EQ(470u, file.size());
    const PictImportLimits zolt436{.bytes = 4200, .width = 240, .height = 128};
    EXPECT_EQ(PictImportResult::NotPicture, pict_import_bytes(file, 0, 0, zolt436).result);
}

TEST(Lom450PictImport, ADroppedFileIsDrawnAtThePoint)
{
    SimTempDir dir;
    SimHarness h(SIM_LOM450_E);
    std::string error;
    ASSERT_TRUE(
        sim_load_file(h.m(), dir.file("f.bh7", command_file(letter_record())), 100, 50, &error));
    h.idle();
    Display& d = h.m().display;
    EXPECT_EQ(1, disp_pixel_test(d, d.mem.data(), 100, 50));
    EXPECT_EQ(1, disp_pixel_test(d, d.mem.data(), 111, 58));
    EXPECT_EQ(0, disp_pixel_test(d, d.mem.data(), 99, 50));
    EXPECT_FALSE(
        sim_load_file(h.m(), dir.file("g.bmp", bmp_file(330, 2, 1, 2, letter_f)), 0, 0, &error));
    EXPECT_EQ("The Picture is to big (max. 320x240 dots) !", error);
}

}  // namespace
