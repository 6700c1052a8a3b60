// The BMP header probe: the record it reads and the first failure it reports.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <vector>

#include "bmp_test_file.h"
#include "imaging/codecs/bmp_probe.h"
#include "imaging/picture/byteio.h"

namespace {

// A 1-bit picture of 8 x 2 with its two table entries: 62 bytes of headers and table, 8 of rows.
std::vector<uint8_t> mono()
{
    // A row of 8 pixels is 1 byte padded to 4, so the file has 14 + 40 + 8 + 8 = 70 bytes. The
    // numbers in the cases below rest on this size.
    return bmp_file(8, 2, 1, 0, std::vector<uint8_t>(8), std::vector<uint8_t>(8));
}

// An 8-bit picture of 4 x 4 with 256 table entries whose run-length codes take 2 bytes.
std::vector<uint8_t> rle8()
{
    // The 2 bytes are the end-of-bitmap code. Plain rows would take 16 bytes, so this file is
    // sound only if run-length data are not measured against the row size.
    return bmp_file(4, 4, 8, 1, std::vector<uint8_t>(1024), {0, 1});
}

TEST(BmpProbe, TheRecordHoldsTheFieldsAndWhatFollowsFromThem)
{
    BmpHeader h;
    ASSERT_EQ(bmp_probe(mono(), h), BmpProbeError::NONE);
    EXPECT_EQ(h.file_size, 70u);
    EXPECT_EQ(h.pixel_offset, 62u);
    EXPECT_EQ(h.header_size, 40u);
    EXPECT_EQ(h.width, 8);
    EXPECT_EQ(h.height, 2);
    EXPECT_EQ(h.bpp, 1);
    EXPECT_EQ(h.stride(), 4u);
    EXPECT_EQ(h.palette_entries(), 2u);
    // The table ends exactly where the pixels start, so this file has no gap: 14 + 40 + 2 * 4 =
    // 62.
    EXPECT_EQ(h.table_end(), 62u);
    EXPECT_EQ(h.table_entries(), 2u);

    // A version 5 header, rows stored top row first, no table.
    ASSERT_EQ(bmp_probe(bmp_file(3, -2, 24, 0, {}, std::vector<uint8_t>(24), 0, 124), h),
              BmpProbeError::NONE);
    EXPECT_TRUE(h.top_down());
    EXPECT_EQ(h.rows(), 2);
    // 3 pixels of 3 bytes are 9 bytes, padded to 12; the two rows make up the 24 bytes given.
    EXPECT_EQ(h.stride(), 12u);
    EXPECT_EQ(h.palette_entries(), 0u);
    EXPECT_EQ(h.table_end(), 14u + 124);
    EXPECT_EQ(h.table_entries(), 0u);

    // 16 bits with masks behind a 40-byte header: the masks belong to the table.
    ASSERT_EQ(
        bmp_probe(bmp_file(2, 1, 16, 3, std::vector<uint8_t>(12), std::vector<uint8_t>(4)), h),
        BmpProbeError::NONE);
    // Three masks of 4 bytes move the end from 54 to 66.
    EXPECT_EQ(h.table_end(), 14u + 40 + 12);

    // The record is read also when a later check fails.
    std::vector<uint8_t> f = mono();
    put_le32(f.data() + 2, 1);
    ASSERT_EQ(bmp_probe(f, h), BmpProbeError::FILE_SIZE);
    EXPECT_EQ(h.file_size, 1u);
    // The record still held the 2 x 1 picture of 16 bits from the probe before, so 8 and 1 show
    // that it was filled anew.
    EXPECT_EQ(h.width, 8);
    EXPECT_EQ(h.bpp, 1);
}

TEST(BmpProbe, EachFaultHasItsError)
{
    using Edit = std::function<void(std::vector<uint8_t>&, BmpProbeLimits&)>;
    // Writes one 32-bit header field: file size at 2, pixel offset at 10, header size at 14, width
    // at 18, height at 22, compression at 30, colours used at 46. The offset and value are
    // captured by copy because the edit runs after this call has returned. The offset is not
    // checked against the file's length.
    auto at32 = [](size_t at, uint32_t v) {
        return Edit([=](std::vector<uint8_t>& f, BmpProbeLimits&) { put_le32(f.data() + at, v); });
    };
    // For the signature at 0 and the depth at 28; a 32-bit write at 28 would also overwrite the
    // compression at 30.
    auto at16 = [](size_t at, uint16_t v) {
        return Edit([=](std::vector<uint8_t>& f, BmpProbeLimits&) { put_le16(f.data() + at, v); });
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        Edit edit;
        BmpProbeError expected;
    };
    // Stands in where nothing is changed, as calling an empty std::function would throw.
    const Edit none = [](std::vector<uint8_t>&, BmpProbeLimits&) {};
    // Many values sit just past a boundary. A cut to 53 bytes is one short of the 54 of both
    // headers; an info header of 57 would end at 71 in a file of 70; 3 rows need 12 bytes where 8
    // are left; pixels at 66 would end at 74. Some cases also fix the order of the checks: a width
    // of 40000 would need rows far longer than the file, yet the size limit is reported first. The
    // most negative height has no positive counterpart in 32 bits and must be refused as well.
    const Case cases[] = {
        {"sound", mono(), none, BmpProbeError::NONE},
        {"empty file", {}, none, BmpProbeError::NOT_BMP},
        {"other signature", mono(), at16(0, 0x4E42), BmpProbeError::NOT_BMP},
        {"cut inside the info header", mono(),
         [](std::vector<uint8_t>& f, BmpProbeLimits&) { f.resize(53); }, BmpProbeError::SHORT},
        {"above the byte limit", mono(),
         [](std::vector<uint8_t>& f, BmpProbeLimits& l) { l.max_file_bytes = f.size() - 1; },
         BmpProbeError::FILE_TOO_LARGE},
        {"declared size one more", mono(), at32(2, 71), BmpProbeError::FILE_SIZE},
        {"declared size one less", mono(), at32(2, 69), BmpProbeError::FILE_SIZE},
        {"size and width wrong: the size first", mono(),
         [](std::vector<uint8_t>& f, BmpProbeLimits&) {
             put_le32(f.data() + 2, 0);
             // A width of 0 alone gives EMPTY, so the expected error shows that the file size is
             // checked before it.
             put_le32(f.data() + 18, 0);
         },
         BmpProbeError::FILE_SIZE},
        {"pixels at the end", mono(), at32(10, 70), BmpProbeError::PIXEL_OFFSET},
        {"pixels far past the end", mono(), at32(10, 0x7FFFFFF0), BmpProbeError::PIXEL_OFFSET},
        {"width 0", mono(), at32(18, 0), BmpProbeError::EMPTY},
        {"width negative", mono(), at32(18, uint32_t(-8)), BmpProbeError::EMPTY},
        {"height 0", mono(), at32(22, 0), BmpProbeError::EMPTY},
        {"most negative height", mono(), at32(22, uint32_t(INT32_MIN)), BmpProbeError::TOO_LARGE},
        {"wider than the library takes", mono(), at32(18, 40000), BmpProbeError::TOO_LARGE},
        {"wider than the limit", mono(),
         [](std::vector<uint8_t>&, BmpProbeLimits& l) { l.sides.max_width = 7; },
         BmpProbeError::TOO_LARGE},
        {"top-down rows count against the height limit",
         bmp_file(8, -2, 1, 0, std::vector<uint8_t>(8), std::vector<uint8_t>(8)),
         [](std::vector<uint8_t>&, BmpProbeLimits& l) { l.sides.max_height = 1; },
         BmpProbeError::TOO_LARGE},
        {"core header", mono(), at32(14, 12), BmpProbeError::HEADER_SIZE},
        {"info header past the end", mono(), at32(14, 57), BmpProbeError::HEADER_SIZE},
        {"2 bits", mono(), at16(28, 2), BmpProbeError::BIT_DEPTH},
        {"0 bits", mono(), at16(28, 0), BmpProbeError::BIT_DEPTH},
        {"a depth the limits leave out", mono(),
         [](std::vector<uint8_t>&, BmpProbeLimits& l) { l.depths = bmp_depth_bit(4); },
         BmpProbeError::BIT_DEPTH},
        {"run-length codes of 8 bits on 1 bit", mono(), at32(30, 1), BmpProbeError::COMPRESSION},
        {"masks on 1 bit", mono(), at32(30, 3), BmpProbeError::COMPRESSION},
        {"unknown compression", mono(), at32(30, 4), BmpProbeError::COMPRESSION},
        {"run-length codes where only plain rows are taken", rle8(),
         [](std::vector<uint8_t>&, BmpProbeLimits& l) { l.uncompressed_only = true; },
         BmpProbeError::COMPRESSION},
        {"three colours in 1 bit", mono(), at32(46, 3), BmpProbeError::PALETTE},
        {"a table above the limit",
         bmp_file(4, 1, 8, 0, std::vector<uint8_t>(68), std::vector<uint8_t>(4), 17),
         [](std::vector<uint8_t>&, BmpProbeLimits& l) { l.max_palette = 16; },
         BmpProbeError::PALETTE},
        {"pixels inside the table", mono(), at32(10, 58), BmpProbeError::PIXEL_DATA},
        {"rows past the end", mono(), at32(22, 3), BmpProbeError::PIXEL_DATA},
        {"rows past the end behind a gap", mono(), at32(10, 66), BmpProbeError::PIXEL_DATA},
        {"run-length codes shorter than the rows", rle8(), none, BmpProbeError::NONE},
        {"a table of 5 entries behind a version 4 header",
         bmp_file(4, 1, 8, 0, std::vector<uint8_t>(20), std::vector<uint8_t>(4), 5, 108), none,
         BmpProbeError::NONE},
    };
    for (const Case& c : cases) {
        // The table is const, so each edit works on a copy.
        std::vector<uint8_t> f = c.file;
        // Fresh limits for each case keep one tightened by an edit from reaching the next.
        BmpProbeLimits limits;
        c.edit(f, limits);
        BmpHeader h;
        const BmpProbeError e = bmp_probe(f, h, limits);
        // A mismatch does not stop the loop, and the text tells which case it was.
        EXPECT_EQ(e, c.expected) << c.what;
    }
}

}  // namespace
