// Finishing images: tables in their places and widths, title, length slot, stored CRC and
// check value, layouts without a stored CRC, refusals, the object file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/crc16.h"
#include "frontend/image_layout.h"
#include "frontend/report.h"
#include "support/test_profile.h"

namespace {

// The Zolt compiler's 64 KB layout: tables, title at 0x16E0, data from 0x1700.
constexpr ImageLayout EEPROM{.value_bytes = 2,
                             .fonts = {.at = 0, .count = 16},
                             .pictures = {.at = 0x20, .count = 256},
                             .macros = {.at = 0x220, .count = 1288},
                             .length_in_slot0 = true,
                             .title_at = 0x16E0,
                             .title_size = 32,
                             .crc_from = 0,
                             .crc_stored = true};

// Sets only the length and checks nothing, so a test can start at the first data address or at an
// impossible length. The bytes stay erased (0xFF), which is what the all_ff checks rely on.
FlashImage fresh_image(int32_t length)
{
    FlashImage image(test_profile());
    image.length = length;
    return image;
}

// Reads the low byte first: bytes 00 17 give 0x1700. Indexing is unchecked, so at + 1 must lie
// inside the buffer.
uint16_t le16(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] | b[at + 1] << 8);
}

// The range is half open: `from` is tested, `to` is not. An empty range counts as erased, so
// swapped or equal bounds need care in new checks.
bool all_ff(const std::vector<uint8_t>& b, size_t from, size_t to)
{
    return std::all_of(b.begin() + ptrdiff_t(from), b.begin() + ptrdiff_t(to),
                       [](uint8_t v) { return v == 0xFF; });
}

}  // namespace

TEST(ImageFinish, EmptyImageHasLengthTitleAndCrc)
{
    // The length is 0x1700 = 5888, just past the title. The stored CRC adds two bytes, hence 5890
    // below, while slot 0 keeps 5888 as the bytes 00 17.
    FlashImage image = fresh_image(0x1700);
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, EEPROM, "Demo", done));
    const auto& b = image.bytes;
    EXPECT_EQ(done.length, 5890);
    EXPECT_EQ(image.length, 5890);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x17);
    // Starts at 2 because slot 0 holds the length. The macro table ends at 0x220 + 4 * 1288 =
    // 0x1640, so this also covers the unused gap up to the title.
    EXPECT_TRUE(all_ff(b, 2, 0x16E0));
    EXPECT_EQ(std::string(b.begin() + 0x16E0, b.begin() + 0x16E4), "Demo");
    EXPECT_TRUE(
        std::all_of(b.begin() + 0x16E4, b.begin() + 0x1700, [](uint8_t v) { return v == 0; }));

    // The CRC is recomputed over the finished bytes, so it has to include the length slot, the
    // tables and the title. Taking it before any of those are written would give another value.
    uint16_t reg = CRC16_XMODEM_START;
    crc16_feed(reg, std::span(b).first(0x1700));
    EXPECT_EQ(done.crc, reg);
    EXPECT_EQ(le16(b, 0x1700), reg);  // low byte first
    // The register is not restarted: the check value is the same CRC run on over its own two
    // stored bytes, so it depends on their order.
    crc16_feed(reg, std::span(b).subspan(0x1700, 2));
    EXPECT_EQ(done.check, reg);
    EXPECT_TRUE(all_ff(b, 5890, b.size()));
}

TEST(ImageFinish, TitleIsCutOrPadded)
{
    // A title of 32 or more characters fills the field with no terminating zero, and a shorter one
    // is padded with zeros rather than 0xFF. "Hello" takes 5 bytes and 27 zeros.
    struct Case {
        std::string title;
        std::string stored;  // the 32 bytes at the title's place
    } cases[] = {
        {std::string(40, 'T'), std::string(32, 'T')},
        {"Hello", "Hello" + std::string(27, '\0')},
        {"", std::string(32, '\0')},
        {std::string(32, 'x'), std::string(32, 'x')},
    };
    for (const Case& c : cases) {
        FlashImage image = fresh_image(0x1700);
        FinishedImage done;
        ASSERT_TRUE(image_finish(image, EEPROM, c.title, done));
        // Both sides are 32-character strings, and std::string compares embedded zeros too, so the
        // padding is checked as well as the text.
        EXPECT_EQ(std::string(image.bytes.begin() + 0x16E0, image.bytes.begin() + 0x1700), c.stored)
            << c.title.size() << " characters";
    }
}

TEST(ImageFinish, TablesGoToTheirPlacesLittleEndian)
{
    FlashImage image = fresh_image(0x1700);
    // Indexes near both ends of the tables are used, so a wrong base or stride shows up as a value
    // in the wrong place.
    image.font_table[3] = 0x1234;
    image.picture_table[255] = 0xABCD;
    image.macros[4] = MacroEntry{0x1700, 8};
    image.macros[1287] = MacroEntry{0x1708, 0x0102};
    image.macros[5].start = 0x1800;  // started but never recorded: stays free
    const uint8_t body[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Ten bytes move the length from 0x1700 to 0x170A, the value slot 0 must show. The append has
    // to come before finishing, which writes the length and the CRC.
    ASSERT_TRUE(flash_append(image, body));
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, EEPROM, "", done));
    const auto& b = image.bytes;
    EXPECT_EQ(le16(b, 0), 0x170A);  // slot 0: the length without the CRC
    EXPECT_EQ(le16(b, 6), 0x1234);
    // The last picture slot is at 0x20 + 510 = 0x21E and ends exactly where the macro table
    // begins, at 0x220.
    EXPECT_EQ(le16(b, 0x20 + 2 * 255), 0xABCD);
    // A macro entry takes four bytes, the start and then the second value, so entry 4 sits at
    // 0x230.
    EXPECT_EQ(le16(b, 0x220 + 4 * 4), 0x1700);
    EXPECT_EQ(le16(b, 0x220 + 4 * 4 + 2), 8);
    EXPECT_EQ(le16(b, 0x220 + 4 * 1287), 0x1708);
    EXPECT_EQ(le16(b, 0x220 + 4 * 1287 + 2), 0x0102);
    // A start alone does not make an entry: all four bytes of entry 5 must still be erased, not
    // just the second value.
    EXPECT_TRUE(all_ff(b, 0x220 + 4 * 5, 0x220 + 4 * 6));
    EXPECT_EQ(done.length, 0x170A + 2);
}

TEST(ImageFinish, SmallerDirectoryLeavesTheRestToData)
{
    // A layout that copies only 772 entries and has no title: entry 772 is not copied, and
    // the data that follows the directory is untouched.
    constexpr ImageLayout SMALL{.value_bytes = 2,
                                .fonts = {.at = 0, .count = 16},
                                .pictures = {.at = 0x20, .count = 256},
                                .macros = {.at = 0x220, .count = 772},
                                .length_in_slot0 = true,
                                .title_at = -1,
                                .title_size = 32,
                                .crc_from = 0,
                                .crc_stored = true};
    // The directory ends at 0x220 + 4 * 772 = 0xE30, so the data may begin there. Entry 772 would
    // land on 0xE30..0xE33, over the CRC and the two bytes after it.
    FlashImage image = fresh_image(0xE30);
    image.macros[771] = MacroEntry{0xE30, 1};
    image.macros[772] = MacroEntry{0xE30, 1};
    FinishedImage done;
    // With title_at at -1 the title argument is dropped, even though title_size is still 32.
    ASSERT_TRUE(image_finish(image, SMALL, "ignored", done));
    EXPECT_EQ(done.length, 3634);
    EXPECT_EQ(le16(image.bytes, 0), 0x0E30);
    EXPECT_EQ(le16(image.bytes, 0x220 + 4 * 771), 0x0E30);
    EXPECT_EQ(le16(image.bytes, 0xE30), done.crc);
    // Entry 772's second value would have gone to 0xE32, so this fails if the directory is copied
    // one entry too far.
    EXPECT_TRUE(all_ff(image.bytes, 0xE32, image.bytes.size()));
}

TEST(ImageFinish, FullImageStillTakesItsCrc)
{
    // Appends stop two bytes before the end, so the fullest image finishes at 65536.
    FlashImage image = fresh_image(0x1700);
    // 65536 - 5888 - 2 = 59646 bytes bring the length to 65534, leaving exactly the two bytes the
    // CRC needs.
    std::vector<uint8_t> data(65536 - 0x1700 - 2, 0x55);
    ASSERT_TRUE(flash_append(image, data));
    const uint8_t one = 0;
    // One byte would still fit in the buffer, but it would take the CRC's room. The refused append
    // must also leave the length alone, or slot 0 would not read 65534 below.
    EXPECT_FALSE(flash_append(image, std::span(&one, 1)));
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, EEPROM, "", done));
    EXPECT_EQ(done.length, 65536);
    EXPECT_EQ(le16(image.bytes, 0), 65534);
}

TEST(ImageFinish, RefusesWhatCannotBeStored)
{
    // 65535 is the nearest miss: adding the CRC would end at 65537, one byte past the 64 KB
    // buffer.
    struct Case {
        const char* what;
        int32_t length;
    } cases[] = {
        {"no room for the CRC", 65535},
        {"past the buffer", 70000},
        {"negative length", -1},
    };
    for (const Case& c : cases) {
        FlashImage image = fresh_image(c.length);
        // The copy is taken before the call to show that a refusal comes before the first write:
        // no table, title or length may be left half stored.
        std::vector<uint8_t> before = image.bytes;
        FinishedImage done;
        EXPECT_FALSE(image_finish(image, EEPROM, "t", done)) << c.what;
        EXPECT_EQ(image.bytes, before) << c.what;
    }
}

TEST(ImageFinish, CrcOverPartOfTheImageNotStored)
{
    // An EEPROM layout whose first 16 bytes are never sent: the CRC covers 16 .. length-1,
    // travels in the header only and the image keeps its length.
    constexpr ImageLayout HEADER_ONLY{.value_bytes = 2,
                                      .fonts = {.at = 16, .count = 16},
                                      .pictures = {.at = 48, .count = 256},
                                      .macros = {.at = 560, .count = 768},
                                      .length_in_slot0 = false,
                                      .title_at = -1,
                                      .title_size = 0,
                                      .crc_from = 16,
                                      .crc_stored = false};
    // The directory ends at 560 + 4 * 768 = 3632, so this image consists of tables only, with no
    // data after them.
    FlashImage image = fresh_image(3632);
    // Slot 0 is an ordinary font slot here because length_in_slot0 is off. Its value must come out
    // at byte 16 and not be replaced by the length.
    image.font_table[0] = 4000;
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, HEADER_ONLY, "", done));
    EXPECT_EQ(done.length, 3632);
    EXPECT_EQ(le16(image.bytes, 16), 4000);
    EXPECT_TRUE(all_ff(image.bytes, 0, 16));
    uint16_t reg = CRC16_XMODEM_START;
    // The CRC starts at byte 16 and covers 3632 - 16 = 3616 bytes. With no stored CRC to run over,
    // the check value equals the CRC.
    crc16_feed(reg, std::span(image.bytes).subspan(16, 3632 - 16));
    EXPECT_EQ(done.crc, reg);
    EXPECT_EQ(done.check, reg);
    EXPECT_TRUE(all_ff(image.bytes, 3632, image.bytes.size()));
}

TEST(ImageFinish, WideValues)
{
    // 24-bit offsets: three bytes a value; unset slots stay FF FF FF.
    constexpr ImageLayout WIDE{.value_bytes = 3,
                               .fonts = {.at = 0, .count = 32},
                               .pictures = {.at = 96, .count = 4},
                               .macros = {.at = 160, .count = 2},
                               .length_in_slot0 = true,
                               .title_at = -1,
                               .title_size = 0,
                               .crc_from = 0,
                               .crc_stored = true};
    // 0x20000 needs a third byte and lies beyond a 64 KB buffer, so the buffer is enlarged before
    // finishing. The new bytes must be 0xFF to count as erased.
    FlashImage image = fresh_image(0x20000);
    image.bytes.resize(0x30000, 0xFF);
    // The font table is brought up to the layout's 32 slots, with the added ones marked unset so
    // that they stay erased.
    image.font_table.resize(32, FLASH_UNSET);
    image.font_table[1] = 0x012345;
    image.macros[1] = MacroEntry{0x010203, 0x040506};
    FinishedImage done;
    ASSERT_TRUE(image_finish(image, WIDE, "", done));
    const auto& b = image.bytes;
    // Slot 0 is the length 0x020000 as 00 00 02, and slot 1 is 0x012345 as 45 23 01.
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 6),
              (std::vector<uint8_t>{0x00, 0x00, 0x02, 0x45, 0x23, 0x01}));
    // An entry takes six bytes at this width: unset entry 0 fills 160..165 and entry 1 fills
    // 166..171, each value low byte first.
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 160, b.begin() + 172),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 2, 1, 6, 5, 4}));
}

TEST(ObjectFile, HoldsTheImageWithItsCrcOrReportsTheFailure)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    ctx.image.length = 0x1700;
    FinishedImage done;
    ASSERT_TRUE(image_finish(ctx.image, EEPROM, "x", done));
    // The relative name is written under the test's work directory, where the file is read back
    // from.
    ASSERT_TRUE(image_write_object(ctx, "out.EEO", ctx.image, done));
    std::string file = golden_read_file(t.work + "/out.EEO");
    // The file ends at the finished length, CRC included; the erased rest of the 64 KB is not
    // written.
    ASSERT_EQ(file.size(), 5890u);
    EXPECT_EQ(file, std::string(ctx.image.bytes.begin(), ctx.image.bytes.begin() + 5890));
    EXPECT_EQ(t.host.console, "");
    EXPECT_EQ(ctx.error_count, 0);

    // The directory does not exist, so the write fails. That must return false, count one error
    // and name the path as it was passed in.
    EXPECT_FALSE(image_write_object(ctx, "missing/dir/out.EEO", ctx.image, done));
    EXPECT_EQ(ctx.error_count, 1);
    EXPECT_NE(t.host.console.find("Cannot write file missing/dir/out.EEO !"), std::string::npos);
}
