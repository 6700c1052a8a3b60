// Picture files as every compiler takes them: a 1-bit BMP whose rows are stored top row first
// (a negative height) gives the same stored picture as the same picture stored bottom-up.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "golden.h"
#include "lom450/lom450_profile.h"
#include "lom/lom_profile.h"
#include "wexo/wexo_profile.h"
#include "zolt/zolt_profile.h"
#include "zolt450/zolt450_profile.h"
#include "zolttft/tft_profile.h"

namespace {

// A picture of width x height dots with a pattern that differs from its mirror images.
std::vector<std::string> pattern(int width, int height)
{
    std::vector<std::string> rows(size_t(height), std::string(size_t(width), '.'));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (y == 0 || x == 0 || (x * 3 + y * y) % 7 == 0)
                rows[size_t(y)][size_t(x)] = '#';
    return rows;
}

uint32_t le32(const std::string& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// The same file with its rows stored top row first: the rows turned around, the height negative.
std::string top_down(const std::string& bottom_up)
{
    const uint32_t offset = le32(bottom_up, 10);
    const int32_t width = int32_t(le32(bottom_up, 18));
    const int32_t height = int32_t(le32(bottom_up, 22));
    const size_t stride = size_t(width + 31) / 32 * 4;
    std::string out = bottom_up;
    for (int32_t y = 0; y < height; ++y)
        out.replace(offset + size_t(y) * stride, stride,
                    bottom_up.substr(offset + size_t(height - 1 - y) * stride, stride));
    const uint32_t negative = uint32_t(-height);
    for (int i = 0; i < 4; ++i)
        out[22 + size_t(i)] = char(negative >> (8 * i));
    return out;
}

struct PictureCase {
    const char* name;
    const CompilerProfile& (*profile)();
    std::string source;  // names the picture p.bmp
    int width, height;
};

void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.name;
}

class TopDownPictures : public testing::TestWithParam<PictureCase> {};

TEST_P(TopDownPictures, AreStoredAsBottomUpOnes)
{
    const PictureCase& c = GetParam();
    const std::string bottom_up = golden_bmp1(pattern(c.width, c.height));
    CompileRun plain = golden_compile(c.profile(), c.source, {{"p.bmp", bottom_up}}, {"-o"});
    CompileRun turned =
        golden_compile(c.profile(), c.source, {{"p.bmp", top_down(bottom_up)}}, {"-o"});
    ASSERT_EQ(plain.exit, 0) << plain.console;
    EXPECT_EQ(turned.exit, 0) << turned.console;
    // The upload and object files are the same (the logs name the runs' own folders).
    for (CompileRun* run : {&plain, &turned}) {
        run->files.erase("p.bmp");
        run->files.erase("main.log");
    }
    ASSERT_FALSE(plain.files.empty());
    EXPECT_EQ(turned.files, plain.files);
}

INSTANTIATE_TEST_SUITE_P(
    Compilers, TopDownPictures,
    testing::Values(
        PictureCase{"Zolt", zolt_profile,
                    "ZOLT436-D\nPICTURE 1 <p.bmp>\nMAKRO 1\n#UL 0,0 <p.bmp>\n", 240, 128},
        PictureCase{"Lom", lom_profile, "LOM436-D\nPICTURE 1 <p.bmp>\nMAKRO 1\n#UL 0,0 <p.bmp>\n",
                    240, 128},
        PictureCase{"Lom450", lom450_profile,
                    "LOM450-E\nPICTURE 1 <p.bmp>\nMAKRO 1\n#UL 0,0 <p.bmp>\n", 240, 128},
        PictureCase{"Lom450K", lom450_profile,
                    "LOM450K-E\nPICTURE 1 <p.bmp>\nMAKRO 1\n#UL 0,0 <p.bmp>\n", 320, 240},
        PictureCase{"Zolt450", zolt450_profile,
                    "ZOLT450-E\nPICTURE 1 <p.bmp>\nMAKRO 1\n#UL 0,0 <p.bmp>\n", 240, 128},
        PictureCase{"ZoltTft", zolttft_profile,
                    "ZoltTFT61-R\nPICTURE 1 <p.bmp>\nMAKRO 1\n#UL 0,0 <p.bmp>\n", 240, 128},
        PictureCase{"Wexo", wexo_profile,
                    "WEXO418-C\nPICTURE 1 <p.bmp>\nMAKRO 1\n#UL 0,0 <p.bmp>\n", 128, 64}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
