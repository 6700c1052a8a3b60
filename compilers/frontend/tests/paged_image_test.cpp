// Paged images: page records and compacted lists, moving the data behind the directory,
// the two areas, the total limit, the stored or appended CRC; offsets in units from a base.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "frontend/image_layout.h"
#include "platform/crc16.h"
#include "support/test_profile.h"

namespace {

// A data-flash image with its system area of 0x600 bytes: CRC stored at 0, the areas'
// lengths at 2 and 5, the title at 0x10, system macros at 0x50, one resource directory at
// 0x80 (its data kept apart) and two macro directories at 0x300 and 0x350.
constexpr std::array<PagedDirectory, 3> FLASH_DIRS = {{
    {.table = ImageSource::RESOURCES, .base = 0, .records_at = 0x80, .in_second = true},
    {.table = ImageSource::MACROS, .base = 8, .records_at = 0x300},
    {.table = ImageSource::MACROS, .base = 8 + 4096, .records_at = 0x350},
}};
constexpr int32_t LIMIT = 0x808000;

ImageLayout flash_layout(int32_t second_area = 0x8000)
{
    return ImageLayout{.value_bytes = 3,
                       .length_in_slot0 = false,
                       .title_at = 0x10,
                       .title_size = 32,
                       .crc_from = 2,
                       .crc_stored = true,
                       .directories = FLASH_DIRS,
                       .system_size = 0x600,
                       .system_macros = {.at = 0x50, .count = 8},
                       .second_area = second_area,
                       .first_length_at = 2,
                       .second_length_at = 5,
                       .crc_at = 0,
                       .total_limit = LIMIT};
}

// A one-area image: fonts at 0 (slot 0 the total), one paged macro directory, the CRC
// appended.
constexpr std::array<PagedDirectory, 1> ONE_AREA_DIRS = {{
    {.table = ImageSource::MACROS, .base = 16, .records_at = 256},
}};
constexpr ImageLayout ONE_AREA{.value_bytes = 3,
                               .fonts = {.at = 0, .count = 32},
                               .length_in_slot0 = true,
                               .crc_stored = true,
                               .directories = ONE_AREA_DIRS,
                               .system_size = 336,
                               .system_macros = {.at = 160, .count = 16}};

FlashImage fresh()
{
    FlashImage image(test_profile());
    image.bytes.assign(0x10000, 0xFF);
    image.macros.resize(8 + 2 * 4096);
    image.font_table.resize(32, FLASH_UNSET);
    image.second.assign(0x10000, 0xFF);
    image.resource_table.assign(4096, FLASH_UNSET);
    return image;
}

uint32_t le(const std::vector<uint8_t>& b, size_t at, int width)
{
    uint32_t v = 0;
    for (int i = 0; i < width; ++i)
        v |= uint32_t(b[at + size_t(i)]) << (8 * i);
    return v;
}

std::vector<uint8_t> slice(const std::vector<uint8_t>& b, size_t at, size_t n)
{
    return {b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + n)};
}

uint16_t crc_of(const std::vector<uint8_t>& b, size_t from, size_t to, size_t x, size_t xn)
{
    uint16_t reg = CRC16_XMODEM_START;
    crc16_feed(reg, std::span(b).subspan(from, to - from));
    crc16_feed(reg, std::span(b).subspan(x, xn));
    return reg;
}

void append(FlashImage& image, size_t n, uint8_t value)
{
    std::vector<uint8_t> data(n, value);
    ASSERT_TRUE(flash_append(image, data));
}

}  // namespace

TEST(PagedImage, EmptyImageIsTheSystemAreaWithItsCrc)
{
    FlashImage image = fresh();
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, flash_layout(), "Title", done));
    const auto& b = image.bytes;
    EXPECT_EQ(done.system_size, 0x600);
    EXPECT_EQ(done.first_length, 0x600);
    EXPECT_EQ(done.second_length, 0);
    EXPECT_EQ(done.total, 0x600);
    EXPECT_EQ(done.length, 0x8000);  // the object file reaches the second area's start
    EXPECT_EQ(le(b, 2, 3), 0x600u);
    EXPECT_EQ(le(b, 5, 3), 0u);
    EXPECT_EQ(slice(b, 0x10, 6), (std::vector<uint8_t>{'T', 'i', 't', 'l', 'e', 0}));
    for (size_t records : {0x80, 0x300, 0x350})
        EXPECT_EQ(slice(b, records + 15 * 5, 5), (std::vector<uint8_t>{255, 0, 0xFF, 0xFF, 0xFF}));
    // The stored CRC covers 2 .. 0x5FF (0x5FE bytes); the check value includes it.
    EXPECT_EQ(done.crc, crc_of(b, 2, 0x600, 0, 0));
    EXPECT_EQ(le(b, 0, 2), done.crc);
    EXPECT_EQ(done.check, crc_of(b, 0, 0x600, 0, 0));
}

TEST(PagedImage, PageRecordsCompactListsAndMoveEntries)
{
    // Resources 10 and 12 on page 3 (kept apart), macro 7 on page 0 of the first macro
    // kind and a system macro: records, one 9-byte list, one 6-byte list, moved offsets.
    FlashImage image = fresh();
    append(image, 5, 0xA1);                  // system macro body
    append(image, 4, 0xB2);                  // macro 7
    image.macros[1] = MacroEntry{0, 5};      // system slot 1
    image.macros[8 + 7] = MacroEntry{5, 4};  // kind 1, page 0, number 7
    const uint8_t res[3] = {1, 2, 3};
    ASSERT_TRUE(flash_append_second(image, res));
    ASSERT_TRUE(flash_append_second(image, res));
    image.resource_table[3 * 256 + 10] = 0;
    image.resource_table[3 * 256 + 12] = 3;
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, flash_layout(), "", done));
    const auto& b = image.bytes;
    const uint32_t dir = 0x600 + 9 + 6;
    EXPECT_EQ(done.system_size, int32_t(dir));
    EXPECT_EQ(slice(b, 0x80 + 3 * 5, 5), (std::vector<uint8_t>{10, 12, 0x00, 0x06, 0x00}));
    EXPECT_EQ(slice(b, 0x80 + 2 * 5, 5), (std::vector<uint8_t>{255, 0, 0xFF, 0xFF, 0xFF}));
    // The resource list: 10 -> 0x8000, 11 free, 12 -> 0x8003.
    EXPECT_EQ(slice(b, 0x600, 9),
              (std::vector<uint8_t>{0x00, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0x03, 0x80, 0x00}));
    EXPECT_EQ(slice(b, 0x300, 5), (std::vector<uint8_t>{7, 7, 0x09, 0x06, 0x00}));
    EXPECT_EQ(le(b, 0x609, 3), dir + 5);
    EXPECT_EQ(le(b, 0x60C, 3), 4u);
    EXPECT_EQ(le(b, 0x50 + 6, 3), dir);  // system slot 1, moved
    EXPECT_EQ(le(b, 0x50 + 9, 3), 5u);
    EXPECT_EQ(le(b, 0x50, 3), 0xFFFFFFu);
    EXPECT_EQ(slice(b, dir, 9),
              (std::vector<uint8_t>{0xA1, 0xA1, 0xA1, 0xA1, 0xA1, 0xB2, 0xB2, 0xB2, 0xB2}));
    EXPECT_EQ(slice(b, 0x8000, 6), (std::vector<uint8_t>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(done.first_length, int32_t(dir + 9));
    EXPECT_EQ(done.second_length, 6);
    EXPECT_EQ(done.length, 0x8006);
    EXPECT_TRUE(
        std::all_of(b.begin() + dir + 9, b.begin() + 0x8000, [](uint8_t v) { return v == 0xFF; }));
}

TEST(PagedImage, ResourcesFollowMacroBodiesThatReachTheSecondArea)
{
    FlashImage image = fresh();
    append(image, 0x5000 - 0x600, 0x11);
    const uint8_t res[2] = {7, 8};
    ASSERT_TRUE(flash_append_second(image, res));
    image.resource_table[0] = 0;
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, flash_layout(0x4000), "", done));
    EXPECT_EQ(done.first_length, 0x4000);
    EXPECT_EQ(done.second_start, 0x4000);
    // One list entry puts the bodies at 0x603; the resource follows them at 0x5003.
    EXPECT_EQ(done.second_length, 0x603 + 0x4A00 + 2 - 0x4000);
    EXPECT_EQ(le(image.bytes, 0x600, 3), 0x5003u);
    EXPECT_EQ(image.bytes[0x5003], 7);
}

TEST(PagedImage, TotalLimitAndTheGapOutsideTheCrc)
{
    // Macro bodies reaching into the second area: exactly the limit is taken, one byte more
    // is refused with nothing changed.
    for (int32_t extra : {0, 1}) {
        FlashImage image = fresh();
        image.bytes.assign(LIMIT, 0xFF);
        append(image, size_t(LIMIT - 0x600 + extra - 1), 0x22);
        const uint8_t one = 0x33;
        ASSERT_TRUE(flash_append_second(image, std::span(&one, 1)));
        FinishedImage done;
        EXPECT_EQ(image_paged_total(image, flash_layout()), LIMIT + extra);
        EXPECT_EQ(image_finish(image, flash_layout(), "", done), extra == 0);
        if (extra) {
            EXPECT_EQ(image.bytes[0], 0x22);  // nothing moved
        }
    }
    // A byte in the gap between the areas is in neither CRC range.
    FlashImage image = fresh();
    append(image, 0x100, 0x44);
    const uint8_t res[4] = {1, 2, 3, 4};
    ASSERT_TRUE(flash_append_second(image, res));
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, flash_layout(), "", done));
    EXPECT_EQ(done.crc, crc_of(image.bytes, 2, 0x700, 0x8000, 4));
    EXPECT_EQ(done.check, crc_of(image.bytes, 0, 0x700, 0x8000, 4));
}

TEST(PagedImage, OneAreaImageAppendsItsCrc)
{
    // Slot 0 holds the total, font slots move with the data, the CRC is appended and the
    // check value runs over it.
    FlashImage image = fresh();
    append(image, 3, 0x55);
    image.font_table[1] = 0;
    image.macros[16 + 5 * 256 + 3] = MacroEntry{0, 3};
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, ONE_AREA, "", done));
    const auto& b = image.bytes;
    const uint32_t dir = 336 + 6;
    EXPECT_EQ(le(b, 0, 3), dir + 3);
    EXPECT_EQ(le(b, 3, 3), dir);
    EXPECT_EQ(slice(b, 256 + 5 * 5, 5), (std::vector<uint8_t>{3, 3, 0x50, 0x01, 0x00}));
    EXPECT_EQ(le(b, 336, 3), dir);
    EXPECT_EQ(done.total, int32_t(dir + 5));
    EXPECT_EQ(done.length, done.total);
    uint16_t reg = CRC16_XMODEM_START;
    crc16_feed(reg, std::span(b).first(dir + 3));
    EXPECT_EQ(done.crc, reg);
    EXPECT_EQ(le(b, dir + 3, 2), reg);
    crc16_feed(reg, std::span(b).subspan(dir + 3, 2));
    EXPECT_EQ(done.check, reg);
}

TEST(ImageValues, OffsetsInUnitsFromABase)
{
    // A 6144-byte system area with offsets counted from the data in 4-byte units; the
    // length word in units from 0, macro lengths in bytes.
    constexpr ImageLayout UNITS{.value_bytes = 2,
                                .fonts = {.at = 0, .count = 16},
                                .pictures = {.at = 32, .count = 256},
                                .macros = {.at = 544, .count = 1308},
                                .length_in_slot0 = true,
                                .title_at = 6112,
                                .title_size = 32,
                                .value_base = 6144,
                                .value_unit = 4};
    FlashImage image = fresh();
    image.macros.resize(1308);
    image.length = 6144;
    append(image, 10, 0x66);
    image.length = 6144 + 12;
    image.macros[267] = MacroEntry{6144 + 8, 5};
    image.picture_table[2] = 6144 + 4;
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, UNITS, "T", done));
    const auto& b = image.bytes;
    EXPECT_EQ(le(b, 0, 2), (6144u + 12u) / 4u);
    EXPECT_EQ(le(b, 32 + 4, 2), 1u);
    EXPECT_EQ(le(b, 544 + 4 * 267, 2), 2u);
    EXPECT_EQ(le(b, 544 + 4 * 267 + 2, 2), 5u);
    EXPECT_EQ(done.length, 6144 + 12 + 2);
}
