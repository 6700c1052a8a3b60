// The Zolt450 compiler's data-flash image at its limits: the upload file's block rule, the
// CRC the header carries, and an image that fills the data flash exactly or by one byte more.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "golden.h"
#include "platform/text_format.h"
#include "platform/crc16.h"
#include "zolt450/zolt450_outputs.h"
#include "zolt450/zolt450_profile.h"

namespace {

TEST(Z450Image, BlockRule)
{
    struct Case {
        int64_t length;
        int32_t block;
        int64_t blocks;
    };
    for (const Case& c : {Case{578, 256, 2}, Case{64255, 256, 250}, Case{64256, 512, 125},
                          Case{0x814002, 0x8400, 250}}) {
        const int32_t b = upload_block_size(c.length, zolt450_upload_format());
        EXPECT_EQ(b, c.block) << c.length;
        EXPECT_EQ(c.length / b, c.blocks) << c.length;
    }
}

// The header's CRC is the register after the image and its two stored CRC bytes.
TEST(Z450Image, HeaderCarriesTheCheckValue)
{
    CompileRun run = golden_compile(zolt450_profile(), "OBJECTFILE\nMACRO 1\n#AA 1\n");
    ASSERT_EQ(run.exit, 0) << run.log;
    const std::string& image = run.files["main.DFO"];
    ASSERT_EQ(image.size(), 576u + 6 + 4 + 2);
    uint16_t crc = CRC16_XMODEM_START;
    crc16_feed(crc, std::span(reinterpret_cast<const uint8_t*>(image.data()), image.size() - 2));
    EXPECT_EQ(uint8_t(image[image.size() - 2]), uint8_t(crc));
    EXPECT_EQ(uint8_t(image[image.size() - 1]), uint8_t(crc >> 8));
    crc16_feed(crc,
               std::span(reinterpret_cast<const uint8_t*>(image.data()) + image.size() - 2, 2));
    const std::string tp = text_format("#TP%zu,$%04X;", image.size(), unsigned(crc));
    EXPECT_NE(run.files["main.DF"].find(tp), std::string::npos) << tp;
}

// #SB of a file of n bytes appends n + 4 bytes for every piece of up to 255.
std::string blob(size_t n)
{
    return std::string(n, '\x5A');
}

// A system area of 582 bytes (one macro's list entry): 8339134 bytes sent in pieces make
// data of 0x814000 - 582 bytes, the largest image; one byte more passes the data area's own
// limit but not the image's.
TEST(Z450Image, FullDataFlash)
{
    constexpr size_t FITS = 255 * 32702 + 124;
    CompileRun full =
        golden_compile(zolt450_profile(), "MACRO 1\n#SB <b.bin>\n", {{"b.bin", blob(FITS)}});
    ASSERT_EQ(full.exit, 0) << full.log;
    EXPECT_EQ(full.ctx->finished.length, 0x814002);
    EXPECT_EQ(full.files.count("main.DF"), 1u);

    CompileRun over =
        golden_compile(zolt450_profile(), "MACRO 1\n#SB <b.bin>\n", {{"b.bin", blob(FITS + 1)}});
    EXPECT_EQ(over.exit, 1);
    EXPECT_NE(over.log.find("DATA-FLASH memory overflow !"), std::string::npos) << over.log;
    EXPECT_EQ(over.files.count("main.DF"), 0u);
}

}  // namespace
