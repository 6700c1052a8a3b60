// The golden kit: the one update switch, where goldens are found, and pictures of drawing code
// against their goldens (kept beside them when they differ, written with the switch).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "dib_golden.h"
#include "golden_files.h"
#include "kit_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Sets the update switch (nullopt: unset) for the scope, then turns it back on or off as it
// was.
struct UpdateSwitch {
    // Only on or off is remembered, not the text: a switch found as "yes" comes back as "1", and
    // one found empty or "0" comes back unset. golden_update_wanted() answers the same for each of
    // these pairs.
    std::optional<std::string> old;
    explicit UpdateSwitch(const std::optional<std::string>& value)
    {
        // This has to be read before set(value) overwrites the environment, or the destructor
        // would restore the scope's own value.
        if (golden_update_wanted())
            old = "1";
        set(value);
    }
    ~UpdateSwitch() { set(old); }
    static void set(const std::optional<std::string>& value)
    {
        // The last argument 1 makes setenv replace a value that is already there. An empty string
        // is still set, as a present but empty variable, which is a different case from unset.
        if (value)
            setenv("DMS_UPDATE_GOLDEN", value->c_str(), 1);
        else
            unsetenv("DMS_UPDATE_GOLDEN");
    }
};

// White, 8 x 5, with a single dot at (3, 2), so two pictures made with different dot colours
// differ in exactly one pixel.
DibImage picture(ColorRef dot = 0x0000FF)
{
    DibImage dib;
    // ASSERT_TRUE cannot stand here, because it returns without a value and this function returns
    // a picture.
    EXPECT_TRUE(dib_alloc(dib, 8, 5, 24, 0));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            dib_set_pixel(dib, x, y, 0xFFFFFF);
    dib_set_pixel(dib, 3, 2, dot);
    return dib;
}

TEST(GoldenFiles, TheUpdateSwitchIsOnForAnyValueButEmptyOrZero)
{
    struct Case {
        std::optional<std::string> value;
        bool on;
    };
    for (const Case& c : {Case{std::nullopt, false}, Case{"", false}, Case{"0", false},
                          Case{"1", true}, Case{"yes", true}, Case{"00", true}}) {
        // Destroyed at the end of each pass, so every case starts from the switch as the test
        // found it.
        UpdateSwitch s(c.value);
        EXPECT_EQ(golden_update_wanted(), c.on) << (c.value ? "\"" + *c.value + "\"" : "unset");
    }
}

TEST(GoldenFiles, AGoldenIsFoundInTheFirstFolderThatHoldsIt)
{
    KitTempDir own, shared;
    // With an empty path the files below would be created in the root folder.
    ASSERT_FALSE(own.path.empty() || shared.path.empty());
    // Each temporary stream is closed at the end of its statement, so the files are complete
    // before golden_find() looks for them.
    std::ofstream(own.path + "/mine.gz") << "own";
    std::ofstream(shared.path + "/mine.gz") << "shared";
    std::ofstream(shared.path + "/both.gz") << "shared";
    const std::vector<std::string> dirs = {own.path, shared.path};
    EXPECT_EQ(golden_find(dirs, "mine.gz"), own.path + "/mine.gz");
    EXPECT_EQ(golden_find(dirs, "both.gz"), shared.path + "/both.gz");
    // A new golden goes to the first folder.
    EXPECT_EQ(golden_find(dirs, "new.gz"), own.path + "/new.gz");
    EXPECT_EQ(golden_shared_dir("hardcopy"),
              std::string(dms_test_source_path("tests/golden")) + "/hardcopy");
}

TEST(DibGolden, EqualPicturesPassAndADifferenceKeepsTheActualPictureBesideTheGolden)
{
    KitTempDir dir;
    ASSERT_FALSE(dir.path.empty());
    // The whole suite may be run with the update switch on; a mismatch would then rewrite the
    // golden instead of failing.
    UpdateSwitch off(std::nullopt);
    const std::string golden = dir.path + "/screen.png", actual = dir.path + "/screen_actual.png";
    ASSERT_TRUE(png_write(picture(), nullptr, 0, golden));

    DibImage one_more = picture();
    // (6, 4) is white in picture(), so this is the one differing pixel that the message must count
    // and locate.
    dib_set_pixel(one_more, 6, 4, 0x00FF00);
    ::testing::AssertionResult r = dib_matches_golden(one_more, golden);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("1 pixels differ"), std::string::npos) << r.message();
    EXPECT_NE(std::string(r.message()).find("first at (6, 4)"), std::string::npos) << r.message();
    EXPECT_TRUE(fs::exists(actual));

    // A match clears the picture an earlier mismatch left.
    EXPECT_TRUE(dib_matches_golden(picture(), golden));
    EXPECT_FALSE(fs::exists(actual));
}

TEST(DibGolden, AMissingEmptyOrOtherSizedGoldenFails)
{
    KitTempDir dir;
    ASSERT_FALSE(dir.path.empty());
    UpdateSwitch off(std::nullopt);
    EXPECT_FALSE(dib_matches_golden(picture(), dir.path + "/none.png"));
    EXPECT_TRUE(fs::exists(dir.path + "/none_actual.png"));
    EXPECT_FALSE(dib_matches_golden(DibImage(), dir.path + "/none.png"));

    DibImage wide;
    // One column wider than picture(), 9 against 8, with the same height and depth.
    ASSERT_TRUE(dib_alloc(wide, 9, 5, 24, 0));
    ASSERT_TRUE(png_write(wide, nullptr, 0, dir.path + "/wide.png"));
    EXPECT_FALSE(dib_matches_golden(picture(), dir.path + "/wide.png"));
}

TEST(DibGolden, TheUpdateSwitchWritesTheGoldenThatThenMatches)
{
    KitTempDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string golden = dir.path + "/screen.png";
    ASSERT_TRUE(png_write(picture(), nullptr, 0, golden));
    {
        UpdateSwitch off(std::nullopt);
        // This mismatch also leaves screen_actual.png behind, which the update below has to clear.
        EXPECT_FALSE(dib_matches_golden(picture(0x000000), golden));
    }
    {
        UpdateSwitch on(std::string("1"));
        EXPECT_TRUE(dib_matches_golden(picture(0x000000), golden));
        EXPECT_FALSE(fs::exists(dir.path + "/screen_actual.png"));
    }
    UpdateSwitch off(std::nullopt);
    EXPECT_TRUE(dib_matches_golden(picture(0x000000), golden));
    // The first golden had this dot colour, so failing now shows that the file really was
    // replaced.
    EXPECT_FALSE(dib_matches_golden(picture(), golden));
}

}  // namespace
