/*
 * Checks the reading of font parameters and their writing back as text. Texts are parsed into a
 * fresh WinFontImport and compared field by field, with defaults expected where a number is left
 * out. Further texts then go through font_spec_text and back, which must change neither the values
 * nor the text.
 */
#include "imaging/fonts/font_ranges.h"
#include "imaging/fonts/winfont.h"
#include "lomeditor/core/winfont_params.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::pair<int, int>> ranges_of(const WinFontImport& imp)
{
    std::vector<std::pair<int, int>> r;
    for (int i = 0; i < imp.range_count; ++i)
        r.emplace_back(imp.ranges[size_t(i)].first_code, imp.ranges[size_t(i)].last_code);
    return r;
}

// The parameters behind the face of a font-spec text.
std::string params_of(const std::string& spec)
{
    // The search begins at index 1 to step over the face's opening quote, so it stops at the
    // closing one: "DejaVu Sans",-32,0 gives ,-32,0.
    return spec.substr(spec.find('"', 1) + 1);
}

TEST(WinfontParams, ReadAsTheCompilerReadsThem)
{
    struct Case {
        const char* params;
        int charset, bold, size;
        std::vector<std::pair<int, int>> ranges;
    };
    // Codes are decimal, or hexadecimal after a $: $100-$17F is 256 to 383. The last case names no
    // size and gets 24.
    const Case cases[] = {
        {"", -32, 0, 24, {{32, 127}}},  // no numbers: Unicode mode from slot 32
        {" ; comment", -32, 0, 24, {{32, 127}}},
        {",0,1,32,127,12", 0, 1, 12, {{32, 127}}},
        {",-32,0, 32-127 + 160-255, 16", -32, 0, 16, {{32, 127}, {160, 255}}},
        {",-33,0, 65 + $100-$17F, 20", -33, 0, 20, {{65, 65}, {256, 383}}},
        {",204,0,192", 204, 0, 24, {{192, 192}}},
    };
    for (const Case& c : cases) {
        WinFontImport imp;
        std::string message;
        ASSERT_TRUE(ide_winfont_params(c.params, imp, message)) << c.params;
        EXPECT_EQ(imp.charset, c.charset) << c.params;
        EXPECT_EQ(imp.bold, c.bold) << c.params;
        EXPECT_EQ(imp.size, c.size) << c.params;
        EXPECT_EQ(ranges_of(imp), c.ranges) << c.params;
    }
    WinFontImport imp;
    std::string message;
    // $10000 is 65536, one above the highest code allowed, so the call fails and leaves a message.
    EXPECT_FALSE(ide_winfont_params(",-32,0, 65-$10000, 16", imp, message));
    EXPECT_FALSE(message.empty());
}

TEST(WinfontParams, SpecTextRoundTrip)
{
    // parse -> text -> parse gives the same import, and the text is stable.
    for (const char* params :
         {",-32,0, 32-127, 24", ",0,1, 65-90 + 97-122, 12", ",-1,0, 65 + 70-80 + $3B1-$3C9, 30",
          ",-40,1, 65-65, 8", ",238,0, 32-255, 20"}) {
        WinFontImport a;
        a.face = "DejaVu Sans";
        std::string message;
        ASSERT_TRUE(ide_winfont_params(params, a, message)) << params;
        const std::string text = font_spec_text(a);
        EXPECT_EQ(params_of(text), params);
        WinFontImport b;
        ASSERT_TRUE(ide_winfont_params(params_of(text), b, message)) << text;
        EXPECT_EQ(b.charset, a.charset);
        EXPECT_EQ(b.bold, a.bold);
        EXPECT_EQ(b.size, a.size);
        EXPECT_EQ(ranges_of(b), ranges_of(a)) << text;
        // The parameters do not carry the face, so it is copied before the whole texts are
        // compared.
        b.face = a.face;
        EXPECT_EQ(font_spec_text(b), text);
    }
}

}  // namespace
