// Picture sizes as the Zolt compiler's image stores them, read back for PICTURE_W/H.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/compile_context.h"
#include "frontend/expr_context.h"
#include "golden.h"
#include "zolt/zolt_profile.h"
#include "zolt/zolt_resources.h"

namespace {

TEST(ZoltPictureExtent, StoredFormats)
{
    std::vector<uint8_t> image(600, 0xEE);
    image[100] = 40;
    image[101] = 20;  // plain picture
    image[200] = 0;
    image[201] = 32;
    image[202] = 16;  // button marker
    image[300] = 24;
    image[301] = 128 + 60;  // 436 button: height 30
    image[400] = 0;
    image[404] = 77;
    image[406] = 55;  // Gryfon grey header
    using L = ZoltPictureLayout;
    struct {
        int offset;
        L layout;
        int w, h;
    } cases[] = {
        {100, L::Plain, 40, 20},   {200, L::Plain, 32, 16},  {200, L::Zolt436, 0, 32},
        {300, L::Zolt436, 24, 30}, {300, L::Plain, 24, 188}, {400, L::Gryfon, 77, 55},
        {100, L::Gryfon, 40, 20},  {0xFFFF, L::Plain, 0, 0}, {-1, L::Plain, 0, 0},
        {599, L::Plain, 0, 0},   // record cut by the image end
        {5000, L::Plain, 0, 0},  // outside the image
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zolt_picture_extent(image, c.offset, c.layout, 'w'), c.w) << c.offset;
        EXPECT_EQ(zolt_picture_extent(image, c.offset, c.layout, 'H'), c.h) << c.offset;
    }
    EXPECT_EQ(zolt_picture_extent(image, 100, L::Plain, 'Q'), 0);
}

// A parameter evaluated on a context whose image holds a picture and a font.
int32_t parameter(CompileContext& ctx, const std::string& text)
{
    ctx.line = text;
    ctx.cursor = 0;
    return expr_context_parameter(ctx);
}

TEST(ExprCompile, ExtentsReadTheZoltImage)
{
    TempDir dir;
    CapturedHost host;
    CompileContext ctx(zolt_profile(), host.io(dir.path));
    ctx.module_row = MODULE_ZOLT418_C;
    FlashImage& image = ctx.image;
    image.length = 0x1700;
    // Picture 3: 40 x 20 dots; picture 4: a button picture with its marker byte.
    image.picture_table[3] = image.length;
    image.bytes[size_t(image.length)] = 40;
    image.bytes[size_t(image.length) + 1] = 20;
    image.length += 2 + 100;
    image.picture_table[4] = image.length;
    image.bytes[size_t(image.length)] = 0;
    image.bytes[size_t(image.length) + 1] = 16;
    image.bytes[size_t(image.length) + 2] = 8;
    image.length += 3 + 32;
    // Font 1: codes 'A'..'C', 8 high, widths 5, 6, 7.
    const uint8_t fh7[] = {'F', 'H', '7', 0, 'A', 'C', 7, 8, 25, 0, 0, 0, 0,
                           0,   0,   0,   5, 0,   0,   6, 0, 0,  7, 0, 0};
    image.font_table[1] = image.length;
    std::copy(std::begin(fh7), std::end(fh7), image.bytes.begin() + image.length);
    image.length += sizeof fh7;
    strconst_define(expr_context_begin(ctx).strings, "T", "AB|C&");

    EXPECT_EQ(parameter(ctx, "PICTURE_W(3) * 1000 + PICTURE_H(3)"), 40020);
    EXPECT_EQ(parameter(ctx, "PICTURE_W(4) * 1000 + PICTURE_H(4)"), 16008);
    EXPECT_EQ(parameter(ctx, "STRING_W(!T!, STRING_P(2,1,3), 1)"), 22);
    EXPECT_EQ(parameter(ctx, "STRING_H(!T!, STRING_P(2,1,3), 1)"), 19);
    EXPECT_EQ(ctx.error_count, 0);
    ctx.module_row = MODULE_ZOLT436_D;  // '&' is measured there
    EXPECT_EQ(parameter(ctx, "STRING_W(!T!, 0, 1)"), 11);
    EXPECT_EQ(parameter(ctx, "PICTURE_W(5)"), 0);
    EXPECT_EQ(parameter(ctx, "STRING_W(!T!, 0, 2)"), 0);
    EXPECT_EQ(ctx.error_count, 2);
}

}  // namespace
