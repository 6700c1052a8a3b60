// Upload files: the block-size rule, records on boundaries, record heads, sections, the
// closing record and writing the file.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "frontend/report.h"
#include "support/test_profile.h"
#include "frontend/upload_file.h"

namespace {

// Checks how an image is cut into numbered records and turned into the bytes of an upload file. A
// block size is chosen from the image length, records are appended to an UploadFile, and the
// writer puts out the header, each record's head and data, and the closing record. The block size
// must be set before records are added, and the next number too where counting does not start at
// 0. Later calls continue the numbering, so sections have to be added in file order.
constexpr std::array<uint8_t, 4> LEAD = {0x1B, 'B', 'A', 0x01};
constexpr std::array<uint8_t, 11> CLOSE = {0x1B, 'X', 0x02, 0x1B, '&', 'E', 0, 0, 0, 0, 'J'};

// What is not set here keeps the UploadFormat defaults, and the expected values below lean on
// them: 256-byte units, at most 240 blocks, area 'E', two-byte addresses and numbers from 0.
UploadFormat eeprom_format()
{
    UploadFormat f;
    f.record_lead = LEAD;
    f.closing = CLOSE;
    return f;
}

UploadFile records_for(const UploadFormat& format, int64_t length)
{
    UploadFile file;
    file.block_size = upload_block_size(length, format);
    file.next_number = format.first_number;
    upload_add_records(file, format, 0, 0, uint32_t(length));
    return file;
}

}  // namespace

TEST(UploadBlocks, BlockSizeIsTheSmallestMultipleWithinTheBlockLimit)
{
    struct Case {
        int32_t unit, max_blocks;
        int64_t length;
        int32_t block;
    } cases[] = {
        {256, 240, 5890, 256},       {256, 240, 61440, 256}, {256, 240, 61695, 256},
        {256, 240, 61696, 512},      {256, 240, 65536, 512}, {256, 240, 0, 256},
        {256, 240, 1, 256},          {256, 250, 64255, 256}, {256, 250, 64256, 512},
        {128, 160, 3632, 128},       {128, 160, 20607, 128}, {128, 160, 20608, 256},
        {256, 250, 0x814002, 33792},
    };
    for (const Case& c : cases) {
        UploadFormat f;
        f.block_unit = c.unit;
        f.max_blocks = c.max_blocks;
        int32_t block = upload_block_size(c.length, f);
        EXPECT_EQ(block, c.block) << c.length << " bytes in units of " << c.unit;
        // The limit counts whole blocks only. 61695 bytes make 240 blocks of 256 and a rest, which
        // still passes; 61696 make 241, so the block grows to 512.
        EXPECT_LE(c.length / block, c.max_blocks);
        // One unit less must break the limit, which proves the size is the smallest. With a single
        // unit there is nothing smaller to try, and the division would be by zero.
        if (block > c.unit) {
            EXPECT_GT(c.length / (block - c.unit), c.max_blocks) << c.length;
        }
    }
}

TEST(UploadBlocks, RecordCountsAndLengths)
{
    struct Case {
        int64_t length;
        size_t records;
        uint32_t last_length;
    } cases[] = {
        {5890, 24, 2}, {61440, 240, 256}, {61696, 121, 256}, {65536, 128, 512}, {2, 1, 2},
    };
    const UploadFormat format = eeprom_format();
    for (const Case& c : cases) {
        UploadFile file = records_for(format, c.length);
        ASSERT_EQ(file.records.size(), c.records) << c.length;
        // Adds up the lengths so far: records must follow each other without gap or overlap.
        // Offset and address agree because records_for starts both at 0.
        uint32_t address = 0;
        for (size_t i = 0; i < file.records.size(); ++i) {
            const UploadRecord& r = file.records[i];
            EXPECT_EQ(r.number, int32_t(i));
            EXPECT_EQ(r.address, address);
            EXPECT_EQ(r.offset, address);
            // Only the last record may be short: 5890 bytes are 23 blocks of 256 and a rest of 2.
            if (i + 1 < file.records.size()) {
                EXPECT_EQ(r.length, uint32_t(file.block_size)) << c.length << " record " << i;
            }
            address += r.length;
        }
        EXPECT_EQ(address, uint32_t(c.length));
        EXPECT_EQ(file.records.back().length, c.last_length) << c.length;
    }
}

TEST(UploadBlocks, SectionsEndRecordsOnTheBoundary)
{
    // A format with 128-byte blocks that splits at 64-byte boundaries, written in sections
    // from address 16: every record but a section's last ends on a boundary.
    UploadFormat f = eeprom_format();
    f.block_unit = 128;
    f.max_blocks = 160;
    f.record_boundary = 64;
    UploadFile file;
    file.block_size = 128;
    upload_add_records(file, f, 16, 16, 32);
    upload_add_records(file, f, 48, 48, 512);
    std::vector<std::pair<uint32_t, uint32_t>> got;  // address, length
    for (const UploadRecord& r : file.records)
        got.emplace_back(r.address, r.length);
    // The first section ends at 48, off the boundary. From there a full block would reach 176, so
    // the record is cut back to 128 and takes 80 bytes. Full blocks then stay on the boundary
    // until the last 48 bytes up to 560.
    std::vector<std::pair<uint32_t, uint32_t>> want = {{16, 32},   {48, 80},   {128, 128},
                                                       {256, 128}, {384, 128}, {512, 48}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(file.records.back().number, 5);
}

std::vector<uint8_t> bytes_of(const UploadFormat& format, const UploadFile& file,
                              std::span<const uint8_t> image)
{
    std::vector<uint8_t> out;
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(upload_bytes(format, file, image, out));
    return out;
}

TEST(UploadBytes, RecordHeadsDataAndClosing)
{
    const UploadFormat format = eeprom_format();
    std::vector<uint8_t> image(300);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7);
    UploadFile file = records_for(format, 300);
    file.header = "#HEAD;";
    std::vector<uint8_t> bytes = bytes_of(format, file, image);

    std::vector<uint8_t> want(file.header.begin(), file.header.end());
    auto add = [&](std::initializer_list<uint8_t> b) { want.insert(want.end(), b); };
    add({0x1B, 'B', 'A', 0x01, 0, 0x1B, '&', 'E', 0x00, 0x00, 0x00, 0x01, 'W'});
    want.insert(want.end(), image.begin(), image.begin() + 256);
    // Address and length go low byte first: 256 is 0x00, 0x01, and the 44 bytes left of 300 are
    // 44, 0x00.
    add({0x1B, 'B', 'A', 0x01, 1, 0x1B, '&', 'E', 0x00, 0x01, 44, 0x00, 'W'});
    want.insert(want.end(), image.begin() + 256, image.end());
    want.insert(want.end(), CLOSE.begin(), CLOSE.end());
    EXPECT_EQ(bytes, want);
}

TEST(UploadBytes, WideRecordHeadsCountFromTheFormatsFirstNumber)
{
    constexpr std::array<uint8_t, 13> CLOSE_D = {0x1B, 'X', 2, 0x1B, '&', 'D', 0,
                                                 0,    0,   0, 0,    0,   'J'};
    UploadFormat f = eeprom_format();
    f.area = 'D';
    // Widens the length field as well as the address, so a head grows by two bytes and the closing
    // record carries six zero bytes instead of four.
    f.address_bytes = 3;
    f.first_number = 1;
    f.closing = CLOSE_D;
    // The fields are number, address, offset in the image and length. The offset does not appear
    // in the head.
    UploadRecord r{3, 0x012300, 0, 0x42};
    EXPECT_EQ(upload_record_head(f, r),
              (std::vector<uint8_t>{0x1B, 'B', 'A', 0x01, 3, 0x1B, '&', 'D', 0x00, 0x23, 0x01, 0x42,
                                    0x00, 0x00, 'W'}));
    UploadFile file = records_for(f, 578);
    ASSERT_EQ(file.records.size(), 3u);
    EXPECT_EQ(file.records[0].number, 1);
    EXPECT_EQ(file.records[2].number, 3);
    EXPECT_EQ(file.records[2].length, 66u);
}

TEST(UploadBytes, OneRecordImageStillEndsWithTheClosingRecord)
{
    const UploadFormat format = eeprom_format();
    std::vector<uint8_t> image = {0xAA, 0xBB};
    UploadFile file = records_for(format, 2);
    std::vector<uint8_t> bytes = bytes_of(format, file, image);
    // 13 bytes of head (lead 4, number 1, area mark 3, address 2, length 2, 'W'), the 2 data bytes
    // and the 11 of the closing record; the header is empty.
    ASSERT_EQ(bytes.size(), 13u + 2 + 11);
    EXPECT_TRUE(std::equal(CLOSE.begin(), CLOSE.end(), bytes.end() - 11));
    // A record outside the image is a broken build: no bytes, and the writer says so.
    file.records.push_back(UploadRecord{1, 2, 2, 10});
    // Offset 2 plus length 10 runs past the 2-byte image. The vector still holds the earlier
    // result, so the call has to empty it on failure.
    EXPECT_FALSE(upload_bytes(format, file, image, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(UploadWrite, WritesTheFileOrCountsTheError)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    const UploadFormat format = eeprom_format();
    std::vector<uint8_t> image(40, 0x11);
    UploadFile file = records_for(format, 40);
    file.header = "H";
    ASSERT_TRUE(upload_write(ctx, "out.EEP", format, file, image));
    std::string written = golden_read_file(t.work + "/out.EEP");
    std::vector<uint8_t> want = bytes_of(format, file, image);
    EXPECT_EQ(written, std::string(want.begin(), want.end()));
    EXPECT_EQ(t.host.console, "");

    // Missing folders are not created for the output; the write fails and counts one error.
    EXPECT_FALSE(upload_write(ctx, "no/such/dir/out.EEP", format, file, image));
    EXPECT_EQ(ctx.error_count, 1);
    EXPECT_NE(t.host.console.find("Cannot write file no/such/dir/out.EEP !"), std::string::npos);

    // A record outside the image: nothing is written, the old file stays.
    file.records.push_back(UploadRecord{9, 0, 30, 20});
    // Offset 30 plus length 20 reaches 50 in an image of 40 bytes. Address 0 would fit, so it is
    // the offset that is checked.
    EXPECT_FALSE(upload_write(ctx, "out.EEP", format, file, image));
    EXPECT_EQ(ctx.error_count, 2);
    EXPECT_EQ(golden_read_file(t.work + "/out.EEP"), written);
    EXPECT_NE(t.host.console.find("Upload record outside the image, out.EEP not written !"),
              std::string::npos);
}

TEST(UploadSections, AreaLettersAndAddressUnitsPerSection)
{
    // A system area of 6144 bytes as byte addresses, then 2046 data bytes addressed in
    // 4-byte units: numbers run on from one section into the next.
    UploadFormat f = eeprom_format();
    UploadFile file;
    file.block_size = 1024;
    upload_add_section(file, f, {.area = 'O', .offset = 0, .length = 6144});
    // Without an address of its own the section starts again at 0, while its offset goes on in the
    // image. The second record lies 1024 bytes in, which is address 256 in 4-byte units; offset
    // and length stay in bytes.
    upload_add_section(file, f, {.area = 'E', .offset = 6144, .length = 2046, .address_unit = 4});
    ASSERT_EQ(file.records.size(), 8u);
    EXPECT_EQ(file.records[5].address, 5120u);
    EXPECT_EQ(file.records[6].number, 6);
    EXPECT_EQ(file.records[6].address, 0u);
    EXPECT_EQ(file.records[7].address, 256u);
    EXPECT_EQ(file.records[7].length, 1022u);
    EXPECT_EQ(file.records[7].offset, 6144u + 1024u);
    EXPECT_EQ(
        upload_record_head(f, file.records[7]),
        (std::vector<uint8_t>{0x1B, 'B', 'A', 1, 7, 0x1B, '&', 'E', 0x00, 0x01, 0xFE, 0x03, 'W'}));
    // Index 7 is the area letter, behind the 4 lead bytes, the number, 0x1B and '&'. The section's
    // letter replaces the format's.
    EXPECT_EQ(upload_record_head(f, file.records[0])[7], 'O');
}

TEST(UploadSections, SecondAreaRecordsStartAtItsAddress)
{
    // A data-flash image: 24-bit fields, numbers from 1; the second area's first record
    // starts at its own address and the numbering goes on.
    UploadFormat f = eeprom_format();
    f.address_bytes = 3;
    f.area = 'D';
    UploadFile file;
    file.block_size = 1024;
    file.next_number = 1;
    // 0x700 bytes give one record of 1024 and one of 0x300. The next section does not fill that
    // short record up but opens record 3.
    upload_add_section(file, f, {.area = 'D', .offset = 0, .length = 0x700});
    upload_add_section(file, f,
                       {.area = 'X', .offset = 0x8000, .length = 0x100, .address = 0x8000});
    ASSERT_EQ(file.records.size(), 3u);
    EXPECT_EQ(file.records[1].length, 0x300u);
    // 0x8000 and 0x100 as three bytes each, low byte first. Nothing is put out for the range
    // between the two sections.
    EXPECT_EQ(upload_record_head(f, file.records[2]),
              (std::vector<uint8_t>{0x1B, 'B', 'A', 1, 3, 0x1B, '&', 'X', 0x00, 0x80, 0x00, 0x00,
                                    0x01, 0x00, 'W'}));
}
