#include "common/recent_files.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(RecentFiles, ShortensPathsForTheMenu)
{
    std::string p31(31, 'a'), p32 = "abc" + std::string(29, 'x');
    EXPECT_EQ(app_shorten_path(p31, 31), p31);
    std::string cut = app_shorten_path(p32, 31);
    EXPECT_EQ(cut.size(), 31u);
    EXPECT_EQ(cut, "abc..." + std::string(25, 'x'));
    EXPECT_EQ(app_shorten_path("", 31), "");
}

// A program folder and a data folder beside it, as strings only (never touched on disk).
const std::string BASE = (std::filesystem::temp_directory_path() / "dms-recent").string() + "/";

TEST(RecentFiles, AddMovesUpAndDropsTheLast)
{
    const std::string dir = BASE + "bin/";
    RecentFiles list = recent_make(10, 1180);
    EXPECT_EQ(list.labels[0], "&1 --- not used ---");
    EXPECT_EQ(list.labels[9], "&0 --- not used ---");
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(app_recent_add(list, BASE + "data/f" + std::to_string(i) + ".lmc", dir));
    EXPECT_EQ(list.paths[0], "../data/f9.lmc");
    EXPECT_EQ(list.paths[9], "../data/f0.lmc");
    EXPECT_EQ(list.labels[9], "&0 ../data/f0.lmc");

    // Already first: nothing changes.
    EXPECT_FALSE(app_recent_add(list, BASE + "data/f9.lmc", dir));
    // Further down: moves to the front, the others keep their order.
    EXPECT_TRUE(app_recent_add(list, BASE + "data/f5.lmc", dir));
    EXPECT_EQ(list.paths[0], "../data/f5.lmc");
    EXPECT_EQ(list.paths[1], "../data/f9.lmc");
    EXPECT_EQ(list.paths[4], "../data/f6.lmc");
    EXPECT_EQ(list.paths[5], "../data/f4.lmc");
    EXPECT_EQ(list.paths[9], "../data/f0.lmc");
    // New: the tenth entry drops out.
    EXPECT_TRUE(app_recent_add(list, BASE + "data/new.lmc", dir));
    EXPECT_EQ(list.paths[0], "../data/new.lmc");
    EXPECT_EQ(list.paths[9], "../data/f1.lmc");
    // Names compare with case, as Linux does.
    EXPECT_TRUE(app_recent_add(list, BASE + "data/NEW.lmc", dir));
    EXPECT_EQ(list.paths[1], "../data/new.lmc");
    EXPECT_EQ(recent_absolute(list, 1, dir), BASE + "data/new.lmc");
}
