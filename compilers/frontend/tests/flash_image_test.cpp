// The image buffer: a fresh image, appends up to the room kept for the CRC, refusals.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/flash_image.h"
#include "frontend/report.h"
#include "support/test_profile.h"

namespace {

// Checks the 64 KiB image buffer: what a new image holds, then how appends behave near its end,
// where the last two bytes stay free for the CRC. The cases set the append position directly
// instead of filling the image up to it. A refused append must leave both the length and the bytes
// as they were.
std::vector<uint8_t> filled(size_t n, uint8_t v)
{
    return std::vector<uint8_t>(n, v);
}

}  // namespace

TEST(FlashImage, FreshImageIsErasedAndTablesUnset)
{
    FlashImage image(test_profile());
    ASSERT_EQ(image.bytes.size(), 65536u);
    EXPECT_EQ(std::count(image.bytes.begin(), image.bytes.end(), 0xFF), 65536);
    EXPECT_EQ(image.length, 0);
    EXPECT_EQ(image.font_table, std::vector<int32_t>(16, FLASH_UNSET));
    EXPECT_EQ(image.picture_table, std::vector<int32_t>(256, FLASH_UNSET));
    ASSERT_EQ(image.macros.size(), 1288u);
    EXPECT_FALSE(image.macros[0].defined());
}

TEST(FlashImage, AppendsUpToTheCrcRoom)
{
    struct Case {
        int32_t length;  // append position before
        size_t size;     // bytes appended
        bool fits;
    } cases[] = {
        {0x1700, 3, true}, {65530, 4, true},  // ends at 65534: the CRC still fits behind
        {65530, 5, false},                    // would leave one byte for the two CRC bytes
        {65534, 0, true},  {65534, 1, false}, {65536, 1, false},
        {0, 65534, true},  {0, 65535, false},
    };
    for (const Case& c : cases) {
        FlashImage image(test_profile());
        image.length = c.length;
        EXPECT_EQ(flash_append(image, filled(c.size, 0x5A)), c.fits) << c.length << "+" << c.size;
        EXPECT_EQ(image.length, c.fits ? c.length + int32_t(c.size) : c.length);
        // A new image is all 0xFF, so counting 0x5A finds exactly the bytes this append stored; a
        // refused one that had copied part of its data would show up here.
        size_t stored = size_t(std::count(image.bytes.begin(), image.bytes.end(), 0x5A));
        EXPECT_EQ(stored, c.fits ? c.size : 0u);
    }
}

TEST(FlashImage, CheckedAppendReportsOverflow)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    // Exactly one byte still fits: 65533 + 1 = 65534 is allowed, and the second append would end
    // at 65535 and cut into the CRC's room.
    ctx.image.length = 65533;
    EXPECT_TRUE(flash_append_checked(ctx, filled(1, 1)));
    EXPECT_FALSE(flash_append_checked(ctx, filled(1, 2)));
    EXPECT_EQ(ctx.error_count, 1);
    EXPECT_NE(t.host.console.find("EEPROM memory overflow !"), std::string::npos);
    EXPECT_EQ(ctx.image.bytes[65533], 1);
    EXPECT_EQ(ctx.image.bytes[65534], 0xFF);
}
