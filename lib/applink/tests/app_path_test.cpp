/*
 * Checks the conversion of an absolute path into one relative to a base directory, and the way
 * back, from tables of path, base and exact expected text. Input may use backslashes; results
 * carry forward slashes. A closing loop sends three paths through both conversions and wants them
 * back unchanged.
 */
#include "applink/app_path.h"

#include <gtest/gtest.h>

TEST(AppPath, RelativeToABaseDirectory)
{
    struct Case {
        const char* path;
        const char* base;
        const char* expect;
    };
    // /A/B/file.txt and /X/Y/Z/ share just the root, so three folders are climbed before A/B is
    // entered. Across two drives no relative form exists: the path stays absolute.
    const Case cases[] = {
        {"/A/B/file.txt", "/A/C/", "../B/file.txt"},
        {"/A/B/file.txt", "/A/", "./B/file.txt"},
        {"/A/B/file.txt", "/A/B/", "./file.txt"},
        {"/A/B/file.txt", "/X/Y/Z/", "../../../A/B/file.txt"},
        {"/A/Bx/file.txt", "/A/B/", "../Bx/file.txt"},     // a common prefix is not a common folder
        {"/a/b/file.txt", "/A/B/", "../../a/b/file.txt"},  // names compare exactly
        {"\\A\\B\\file.txt", "/A/C/", "../B/file.txt"},
        {"B/file.txt", "/A/", "B/file.txt"},  // not absolute: unchanged
        {"C:\\A\\B\\file.txt", "D:\\X\\", "C:/A/B/file.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app_relative_path(c.path, c.base), c.expect) << c.path << " against " << c.base;
}

TEST(AppPath, AbsoluteAgainstABaseDirectory)
{
    struct Case {
        const char* path;
        const char* base;
        const char* expect;
    };
    // Resolving needs a leading dot: pic/a.bmp comes back as it is, while .hidden is an ordinary
    // name and is joined whole.
    const Case cases[] = {
        {"../pic/a.bmp", "/A/B/", "/A/pic/a.bmp"},
        {"./pic/a.bmp", "/A/B/", "/A/B/pic/a.bmp"},
        {"..\\..\\a.bmp", "/A/B/", "/a.bmp"},
        {"../../../a.bmp", "/A/B/", "/a.bmp"},  // never above the root
        {"/pic/a.bmp", "/A/B/", "/pic/a.bmp"},
        {"pic/a.bmp", "/A/B/", "pic/a.bmp"},
        {".hidden", "/A/B/", "/A/B/.hidden"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app_absolute_path(c.path, c.base), c.expect) << c.path << " against " << c.base;
    // what one writes, the other reads back
    for (const char* p : {"/A/B/file.txt", "/A/x.lmc", "/Q/R/S/t.bmp"})
        EXPECT_EQ(app_absolute_path(app_relative_path(p, "/A/C/"), "/A/C/"), p);
}
