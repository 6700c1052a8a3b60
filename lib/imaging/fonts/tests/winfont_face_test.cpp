// Faces looked up by name through fontconfig: an installed family is itself in any letter
// case, a missing one fontconfig's substitute, and rendering takes exactly the face the look-up
// names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "imaging/fonts/winfont.h"

TEST(WinFontFace, InstalledFacesAreThemselvesAndMissingOnesTheSubstituteThatRenders)
{
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "fonts-dejavu-core missing";
    const struct {
        const char* face;
        const char* family;  // null: whatever fontconfig substitutes
    } cases[] = {{"DejaVu Sans", "DejaVu Sans"},
                 {"dejavu sans mono", "DejaVu Sans Mono"},
                 {"Nosuchface Xyz", nullptr}};
    for (const auto& c : cases) {
        WinFontFace found;
        ASSERT_TRUE(winfont_face(c.face, false, found)) << c.face;
        if (c.family) {
            EXPECT_EQ(found.family, c.family);
        }
        EXPECT_TRUE(std::filesystem::exists(found.file)) << found.file;
        WinFontImport imp;
        imp.face = c.face;
        imp.size = 16;
        imp.range_count = 1;
        imp.ranges[0] = CodeRange{.first_code = 'A', .last_code = 'Z'};
        ImageList list;
        ASSERT_TRUE(winfont_render(imp, list)) << c.face;
        imglist_free(list);
        EXPECT_EQ(imp.used_face, found.family) << c.face;
        EXPECT_EQ(imp.used_file, found.file) << c.face;
    }
}
