/*
 * Checks the two-block file through a round trip, through damaged copies and through the disk.
 * sample_record gives the same 2170-byte file each time, with an image block of 300 bytes and a
 * settings block of 1858, so the tests can name fixed offsets: 4 for the image block, 304 for its
 * CRC and 306 for the second length.
 */
#include <gtest/gtest.h>

#include "imaging/picture/byteio.h"
#include "instrument/ins_file.h"
#include "ins_file_fixture.h"
#include "platform/crc16.h"
#include "platform/file_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

InstrumentFile sample_record()
{
    InstrumentFile f;
    f.image_block = Bytes(300);
    for (size_t i = 0; i < f.image_block.size(); ++i)
        f.image_block[i] = uint8_t(i * 7);
    // Only the length resembles a settings record with something behind it; ins_file_parse does
    // not look inside the block.
    f.settings_block = Bytes(1818 + 40, 0x5A);
    return f;
}

TEST(InsFile, BothBlocksReadBack)
{
    const InstrumentFile f = sample_record();
    const Bytes file = ins_file_bytes(f);
    ASSERT_EQ(file.size(), 12 + f.image_block.size() + f.settings_block.size());
    EXPECT_EQ(get_le32(file.data()), 300u);
    EXPECT_EQ(get_le16(file.data() + 304), crc16_value(f.image_block));
    InstrumentFile back;
    // Stale content, which the parse has to replace.
    back.image_block = Bytes(3, 1);
    EXPECT_EQ(ins_file_parse(file, back), InsError::NONE);
    EXPECT_EQ(back.image_block, f.image_block);
    EXPECT_EQ(back.settings_block, f.settings_block);
}

TEST(InsFile, DamagedFilesAreRefused)
{
    const InstrumentFile f = sample_record();
    const Bytes good = ins_file_bytes(f);
    const size_t second_len = 306;
    struct Case {
        const char* what;
        Bytes file;
        InsError error;
        bool keeps_image_block;
    };
    // Flips bits of one byte in a copy; v must not be 0, or the file stays good.
    auto changed = [&](size_t at, uint8_t v) {
        Bytes b = good;
        b[at] ^= v;
        return b;
    };
    Bytes huge_l1 = good;
    // In 32 bits 0xFFFFFFFF + 6 would wrap to 5 and pass the size test.
    put_le32(huge_l1.data(), 0xFFFFFFFFu);
    Bytes huge_l2 = good;
    put_le32(huge_l2.data() + second_len, 0xFFFFFFF0u);
    Bytes longer = good;
    longer.push_back(0);
    // The last two files end at 306 and 309 bytes, behind a matching first CRC but before a full
    // second length, so these alone keep their image block.
    const Case cases[] = {
        {"empty", {}, InsError::SHORT, false},
        {"one byte short", Bytes(good.begin(), good.end() - 1), InsError::LENGTHS, false},
        {"one byte more", longer, InsError::LENGTHS, false},
        {"image block changed", changed(10, 1), InsError::IMAGE_CRC, false},
        {"settings block changed", changed(good.size() - 5, 0x80), InsError::SETTINGS_CRC, false},
        {"image length beyond the file", huge_l1, InsError::SHORT, false},
        {"settings length beyond the file", huge_l2, InsError::LENGTHS, false},
        {"image block alone", Bytes(good.begin(), good.begin() + second_len), InsError::NO_SETTINGS,
         true},
        {"image block and a cut length", Bytes(good.begin(), good.begin() + second_len + 3),
         InsError::NO_SETTINGS, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts full, so that an empty block afterwards shows that the parse cleared it.
        InstrumentFile back = sample_record();
        EXPECT_EQ(ins_file_parse(c.file, back), c.error);
        EXPECT_TRUE(back.settings_block.empty());
        EXPECT_EQ(back.image_block.empty(), !c.keeps_image_block);
    }
}

TEST(InsFile, CompilerViewReadsTheFirstBlockOnly)
{
    Bytes file = ins_file_bytes(sample_record());
    // The 2070 bytes left would make ins_file_parse answer LENGTHS.
    file.resize(file.size() - 100);  // whatever follows the first block is not looked at
    InsImageBlockView v = ins_image_block_view(file);
    EXPECT_EQ(v.error, InsError::NONE);
    EXPECT_EQ(v.block.size(), 300u);
    // Byte 4 is the first of the image block; the stored CRC stays as it was.
    file[4] ^= 0xFF;
    v = ins_image_block_view(file);
    EXPECT_EQ(v.error, InsError::IMAGE_CRC);
    EXPECT_NE(v.computed_crc, v.stored_crc);
}

TEST(InsFile, FailedWriteIsReported)
{
    InsScratch dir;
    std::string why;
    EXPECT_EQ(ins_file_write(dir.file("missing/gauge.I16"), sample_record(), &why),
              InsError::WRITE);
    EXPECT_FALSE(why.empty());
    const std::string path = dir.file("gauge.I16");
    EXPECT_EQ(ins_file_write(path, sample_record()), InsError::NONE);
    InstrumentFile back;
    EXPECT_EQ(ins_file_read(path, back), InsError::NONE);
}

TEST(InsFile, MissingFileLeavesTheRecordAlone)
{
    // A parse would empty this record, so a file that cannot be read must not get that far.
    InstrumentFile f = sample_record();
    EXPECT_EQ(ins_file_read("/nonexistent/gauge.I16", f), InsError::OPEN);
    EXPECT_EQ(f.image_block.size(), 300u);
}

}  // namespace
