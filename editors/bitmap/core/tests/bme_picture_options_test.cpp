/*
 * Checks the picture options from three sides: reading and writing the ini section, loading a
 * picture above the size limit, and choosing the layout by export filter. The loading test goes
 * through a real PNG in the temporary directory, so it covers the picture library's scaling
 * together with the options handed to it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/png_write.h"
#include "bmecore/bme_picture_options.h"
#include "platform/ini.h"

TEST(PictureOptions, ComeFromTheSettingsFile)
{
    // An empty ini has no section at all, so this read shows the defaults alone.
    IniFile ini;
    PixelForgeSettings d = pixelforge_settings_read(ini);
    EXPECT_EQ(d.max_width, 800);
    EXPECT_EQ(d.max_height, 800);
    EXPECT_EQ(d.do_rle, 2);
    EXPECT_EQ(d.do_gamma, 0);
    EXPECT_EQ(d.alpha_threshold, 128);
    EXPECT_EQ(d.remove_border, 4);

    // The blank after the comma in MaxSize is deliberate input: the reader has to accept it.
    ini_parse(ini, "[PixelForge]\r\nMaxSize=640, "
                   "480\r\nDoGamma=1\r\nRemoveBorder=1\r\nAlphaThreshold=200\r\n");
    PixelForgeSettings s = pixelforge_settings_read(ini);
    EXPECT_EQ(s.max_width, 640);
    EXPECT_EQ(s.max_height, 480);
    EXPECT_EQ(s.do_gamma, 1);
    EXPECT_EQ(s.remove_border, 1);
    EXPECT_EQ(s.alpha_threshold, 200);
    // "0,5" and "-1,20" are two numbers but fail the lower limit of 1; "800" and "a,b" convert too
    // few items, "800,800,3" one too many.
    for (const char* bad : {"0,5", "800", "a,b", "800,800,3", "-1,20"}) {
        ini_set_string(ini, "PixelForge", "MaxSize", bad);
        EXPECT_EQ(pixelforge_settings_read(ini).max_width, 800) << bad;
    }
    // s still holds the values read before the loop, so the write replaces the last bad MaxSize
    // with the new width and the old height, 480.
    s.max_width = 320;
    s.do_rle = 0;
    pixelforge_settings_write(ini, s);
    EXPECT_EQ(ini_get_string(ini, "PixelForge", "MaxSize", ""), "320,480");
    const PixelForgeSettings back = pixelforge_settings_read(ini);
    EXPECT_EQ(back.max_width, 320);
    EXPECT_EQ(back.do_rle, 0);
    EXPECT_EQ(back.remove_border, 1);
}

TEST(PictureOptions, ALargePictureIsAnnouncedAndScaledToMaxSize)
{
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("pf_big_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png"))
            .string();
    DibImage big;
    ASSERT_TRUE(dib_create(big, 900, 600, 24, nullptr));
    // Draws one pixel per column; x % 600 keeps the row inside the height, so column 600 starts
    // again at row 0.
    for (int x = 0; x < 900; ++x)
        dib_set_pixel(big, x, x % 600, rgb_colorref(uint8_t(x), 7, 9));
    ASSERT_TRUE(png_write(big, nullptr, 0, path));

    // The callback captures seen by reference, so seen has to outlive every use of options.
    std::vector<std::string> seen;
    const ImgfileEditOptions options = pixelforge_load_options(
        PixelForgeSettings{}, [&seen](const std::string& caption, const std::string& text) {
            seen.push_back(caption + "|" + text);
        });
    ImageList list;
    int converted = 0;
    ASSERT_TRUE(imgfile_load_for_edit(list, path, 0, options, converted));
    // Removed before the next ASSERT, which would leave the test on failure and the file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Information|Image is too big for PixelForge\nimage will be resized!");
    // The width sets the scale: 900 becomes 800, and 600 * 800 / 900 = 533.3 becomes 533, which
    // keeps the proportions.
    EXPECT_EQ(list.images[1].width(), 800);
    EXPECT_EQ(list.images[1].height(), 533);
    EXPECT_EQ(converted, 1);
}

TEST(PictureOptions, TheExportFilterPicksTheLayout)
{
    // Only filter 1 makes .h files vertical, only filter 3 .bas files.
    const struct {
        // The cases take in 0, which is no position in the dialog's list and has to give
        // horizontal for both.
        int filter;
        char c_layout, basic_layout;
    } cases[] = {{1, 'V', 'H'}, {2, 'H', 'H'}, {3, 'H', 'V'}, {4, 'H', 'H'}, {0, 'H', 'H'}};
    for (const auto& c : cases) {
        const ImgfileSaveOptions o = pixelforge_save_options(PixelForgeSettings{}, c.filter);
        EXPECT_EQ(o.c_layout, c.c_layout) << c.filter;
        EXPECT_EQ(o.basic_layout, c.basic_layout) << c.filter;
    }
}
