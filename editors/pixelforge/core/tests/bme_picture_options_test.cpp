/*
 * Checks the options built from the settings by using them: loading an oversized picture must
 * report and shrink it, and each export filter must give its pair of layouts.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "imaging/codecs/png_write.h"
#include "pixelforge/core/bme_picture_options.h"

TEST(PictureOptions, ALargePictureIsAnnouncedAndScaledToMaxSize)
{
    const std::string path =
        (std::filesystem::temp_directory_path() /
         ("pf_big_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png"))
            .string();
    DibImage big;
    ASSERT_TRUE(dib_create(big, 900, 600, 24, nullptr));
    // One pixel in every column; the remainder keeps the row below 600, so column 899 lands in row
    // 299.
    for (int x = 0; x < 900; ++x)
        dib_set_pixel(big, x, x % 600, rgb_colorref(uint8_t(x), 7, 9));
    ASSERT_TRUE(png_write(big, nullptr, 0, path));

    std::vector<std::string> seen;
    const ImgfileEditOptions options = pixelforge_load_options(
        PixelForgeSettings{}, [&seen](const std::string& caption, const std::string& text) {
            // Caption and text are joined so that one comparison checks both.
            seen.push_back(caption + "|" + text);
        });
    ImageList list;
    int converted = 0;
    ASSERT_TRUE(imgfile_load_for_edit(list, path, 0, options, converted));
    // Removed before the checks that follow, so that a failure there leaves no file behind.
    std::filesystem::remove(path);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "Information|Image is too big for PixelForge\nimage will be resized!");
    EXPECT_EQ(list.images[1].width(), 800);
    // The width shrinks from 900 to 800, and the height by the same ratio: 600 * 800 / 900 =
    // 533.3.
    EXPECT_EQ(list.images[1].height(), 533);
    EXPECT_EQ(converted, 1);
}

TEST(PictureOptions, TheExportFilterPicksTheLayout)
{
    // Only filter 1 makes .h files vertical, only filter 3 .bas files.
    const struct {
        int filter;
        char c_layout, basic_layout;
    } cases[] = {{1, 'V', 'H'}, {2, 'H', 'H'}, {3, 'H', 'V'}, {4, 'H', 'H'}, {0, 'H', 'H'}};
    for (const auto& c : cases) {
        const ImgfileSaveOptions o = pixelforge_save_options(PixelForgeSettings{}, c.filter);
        // The filter number is printed on failure to tell which case broke.
        EXPECT_EQ(o.c_layout, c.c_layout) << c.filter;
        EXPECT_EQ(o.basic_layout, c.basic_layout) << c.filter;
    }
}
