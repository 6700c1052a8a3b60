// The image held in part: bytes and table entries read as erased or unused until written,
// only what was reached is kept, and a picture file is read whole whatever the room.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "frontend/flash_bytes.h"
#include "frontend/flash_image.h"
#include "frontend/flash_table.h"
#include "frontend/picture_file.h"
#include "support/test_profile.h"

TEST(FlashBytes, UnwrittenBytesReadErasedAndOnlyTheReachedPartIsHeld)
{
    FlashBytes bytes(8 << 20);
    EXPECT_EQ(bytes.size(), size_t(8 << 20));
    EXPECT_EQ(bytes.held(), 0u);
    const FlashBytes& read = bytes;
    EXPECT_EQ(read[5 << 20], 0xFF);
    EXPECT_EQ(bytes.held(), 0u);  // reading a single byte holds nothing

    std::span<uint8_t> part = bytes.view(100, 4);
    ASSERT_EQ(part.size(), 4u);
    EXPECT_EQ(part[0], 0xFF);
    part[1] = 7;
    EXPECT_EQ(read[101], 7);
    EXPECT_EQ(read[102], 0xFF);
    EXPECT_LT(bytes.held(), size_t(64 << 10));

    // Views are cut at the end; none starts behind it.
    EXPECT_EQ(bytes.view((8 << 20) - 2, 10).size(), 2u);
    EXPECT_TRUE(bytes.view(8 << 20, 1).empty());
    EXPECT_EQ(read[(8 << 20) - 1], 0xFF);

    // The whole buffer, as a vector would give it.
    FlashBytes small(300);
    small[299] = 1;
    const std::vector<uint8_t>& all = small;
    ASSERT_EQ(all.size(), 300u);
    EXPECT_EQ(std::count(all.begin(), all.end(), 0xFF), 299);
    small.resize(400);
    EXPECT_EQ(small.size(), 400u);
    EXPECT_EQ(std::as_const(small)[399], 0xFF);
    small.resize(10);
    small.resize(300);
    EXPECT_EQ(std::as_const(small)[299], 0xFF);  // a byte cut off and grown again is erased
    small.assign(5, 0x11);
    EXPECT_EQ(small, std::vector<uint8_t>(5, 0x11));
}

TEST(FlashTable, EntriesReadUnusedUntilSetAndUntouchedPagesAreKnown)
{
    FlashTable<int32_t> table(8 + 16 * 256, FLASH_UNSET);
    const FlashTable<int32_t>& read = table;
    EXPECT_EQ(read[4000], FLASH_UNSET);
    EXPECT_FALSE(table.written(0, table.size()));

    table[8 + 3 * 256 + 10] = 42;  // page 3 of a directory that starts at entry 8
    EXPECT_EQ(read[8 + 3 * 256 + 10], 42);
    EXPECT_EQ(read[8 + 3 * 256 + 11], FLASH_UNSET);
    EXPECT_TRUE(table.written(8 + 3 * 256, 256));
    EXPECT_FALSE(table.written(8 + 5 * 256, 256));
    EXPECT_FALSE(table.written(table.size(), 256));

    size_t set = 0, count = 0;
    for (int32_t v : read) {
        ++count;
        set += v != FLASH_UNSET;
    }
    EXPECT_EQ(count, table.size());
    EXPECT_EQ(set, 1u);

    FlashTable<int32_t> copy = table;
    copy[0] = 1;
    EXPECT_EQ(read[0], FLASH_UNSET);  // a copy has blocks of its own
    EXPECT_EQ(std::as_const(copy)[8 + 3 * 256 + 10], 42);

    table.resize(8 + 3 * 256 + 5);  // the set entry is cut off ...
    table.resize(8 + 16 * 256);     // ... and reads unused when it comes back
    EXPECT_EQ(read[8 + 3 * 256 + 10], FLASH_UNSET);

    FlashTable<MacroEntry> macros(1288);
    EXPECT_FALSE(std::as_const(macros)[1287].defined());
    macros[1287] = MacroEntry{0x1700, 3};
    EXPECT_TRUE(std::as_const(macros)[1287].defined());
}

TEST(PictureFile, ReadWholeUpToTheRoom)
{
    struct Case {
        size_t file;   // bytes in the file
        size_t limit;  // room given
        bool read;
    } cases[] = {
        {0, 100, true},
        {99, 100, true},
        {100, 100, false},
        {200000, 1 << 20, true},
        {(1 << 20) - 1, 1 << 20, true},
        {1 << 20, 1 << 20, false},
        {10, 0, false},
    };
    for (const Case& c : cases) {
        FrontTest t;
        std::string text(c.file, '\0');
        for (size_t i = 0; i < text.size(); ++i)
            text[i] = char(i * 7 + i / 251);
        t.write("pic.bin", text);
        CompileContext& ctx = t.fresh();
        std::vector<uint8_t> data;
        const bool ok = picture_file_read(ctx, t.work + "/pic.bin", c.limit, data);
        EXPECT_EQ(ok, c.read) << c.file << " of " << c.limit;
        if (ok)
            EXPECT_TRUE(std::string(data.begin(), data.end()) == text) << c.file;
        else
            EXPECT_NE(t.host.console.find("Picturefile is to big !"), std::string::npos);
    }
}

TEST(FlashImage, LargeImageHoldsOnlyWhatACompileReaches)
{
    CompilerProfile big = test_profile();
    big.image_size = 8 << 20;
    big.second_size = 8 << 20;
    big.macro_entries = 8 + 8 * 16 * 256;
    big.resource_slots = 6 * 16 * 256;
    FlashImage image(big);
    EXPECT_EQ(image.bytes.size(), size_t(8 << 20));
    EXPECT_EQ(image.bytes.held() + image.second.held(), 0u);
    ASSERT_TRUE(flash_append(image, std::vector<uint8_t>(1000, 0x5A)));
    ASSERT_TRUE(flash_append_second(image, std::vector<uint8_t>(10, 0x33)));
    EXPECT_LT(image.bytes.held() + image.second.held(), size_t(64 << 10));
    EXPECT_EQ(std::as_const(image.bytes)[999], 0x5A);
    EXPECT_EQ(std::as_const(image.bytes)[1000], 0xFF);
    EXPECT_EQ(std::as_const(image.second)[9], 0x33);
}
