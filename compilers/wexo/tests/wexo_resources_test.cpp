// The Wexo image as the expression stage reads it: picture sizes (button records with their
// marker byte) and FH7 fonts measured with the Wexo text rules.
#include <gtest/gtest.h>

#include <string>

#include "frontend/expr_build.h"
#include "wexo/wexo_dialect.h"
#include "wexo/wexo_profile.h"
#include "wexo/wexo_resources.h"

namespace {

void put(FlashImage& image, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        image.bytes[size_t(image.length++)] = uint8_t(b);
}

}  // namespace

TEST(WexoResources, PicturesAndFontsFromTheImage)
{
    CompileContext ctx(wexo_profile(), HostIO{});
    FlashImage& image = ctx.image;
    image.length = 6144;
    image.picture_table[7] = image.length;  // a picture of 40 x 20
    put(image, {40, 20, 0, 0});
    image.picture_table[9] = image.length;  // a button: marker, 30 x 10
    put(image, {0, 30, 10, 0});
    image.picture_table[10] = 9000;      // beyond what was written
    image.font_table[1] = image.length;  // codes 'A'..'C' and '|', 6 x 8
    put(image, {'F', 'H', '7', 0, 'A', 'C', 0, 8, 0, 0, 0, 0, 0, 0, 0, 0});
    for (int code = 'A'; code <= 'C'; ++code)
        put(image, {6, 0, 0});

    auto res = wexo_image_resources(ctx);
    struct Case {
        int32_t number;
        char selector;
        int32_t value;
    } cases[] = {{7, 'H', 20}, {7, 'w', 40}, {9, 'W', 30},  {9, 'H', 10}, {8, 'W', 0},
                 {10, 'W', 0}, {-1, 'W', 0}, {256, 'H', 0}, {7, 'X', 0}};
    for (const Case& c : cases)
        EXPECT_EQ(res->resource_extent(ExprResourceKind::Picture, c.number, -1, c.selector),
                  c.value)
            << c.number << c.selector;

    EXPECT_EQ(res->font(2, -1), nullptr);
    EXPECT_EQ(res->font(16, -1), nullptr);
    const ExprFont* font = res->font(1, -1);
    ASSERT_NE(font, nullptr);
    const ExprTextRules& rules = wexo_expr_dialect().text;
    const ExprMeasure how{rules.fields, rules.markup};
    const int32_t spacing2 = 2 << 12;  // zoom 1, line spacing 2
    EXPECT_EQ(expr_measure_text(*font, "AB|C", spacing2, 'W', how), 12);
    EXPECT_EQ(expr_measure_text(*font, "AB|C", spacing2, 'H', how), 18);
    EXPECT_EQ(expr_measure_text(*font, "A@B", 0, 'W', how), 12);
}
