/*
 * Checks the helpers around documents: splitting file lists, telling kinds of files by their
 * names, making paths canonical, reading the compiler families and dividing a document into
 * printed pages. Most tests compare plain return values. The path and family tests need real
 * files, which they create in the temporary folder and remove at their end.
 */
#include "lomeditor/core/doc_files.h"
#include "lomeditor/core/families.h"
#include "lomeditor/core/print_layout.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(DocFiles, SplitsFileLists)
{
    using V = std::vector<std::string>;
    // Quotes keep a path with blanks together. An empty pair of quotes gives no entry, and a quote
    // left open takes the rest of the text.
    EXPECT_EQ(ide_split_listed("\"/a b/x.lmc\" /c/y.lmc"), (V{"/a b/x.lmc", "/c/y.lmc"}));
    EXPECT_EQ(ide_split_listed("  a   b "), (V{"a", "b"}));
    EXPECT_EQ(ide_split_listed("\"\" \"open"), (V{"open"}));
    EXPECT_TRUE(ide_split_listed("   ").empty());
    // Joining must quote the path with the blank, or splitting would return three entries instead
    // of two.
    EXPECT_EQ(ide_split_listed(ide_join_listed({"/a b/x.lmc", "/c/y.LWS"})),
              (V{"/a b/x.lmc", "/c/y.LWS"}));
    EXPECT_TRUE(ide_is_workspace("/c/y.LWS"));
    EXPECT_FALSE(ide_is_workspace("/c.lws/y"));
}

TEST(DocFiles, DropKindsAndNames)
{
    // The ending after the last dot decides, in any case, so "bmp" without a dot and "a.bmp.txt"
    // are no pictures.
    for (const char* p : {"a.bmp", "a.BMP", "x.y.Jpg", "a.g24", "a.bh7"})
        EXPECT_TRUE(ide_is_picture(p)) << p;
    for (const char* p : {"a.png", "a.lmc", "bmp", "a.bmp.txt"})
        EXPECT_FALSE(ide_is_picture(p)) << p;
    // A document with a path is named after its file. One without a path takes its window title,
    // less the " *" at its end.
    EXPECT_EQ(ide_doc_display_name("/p/q/demo.lmc", "/p/q/demo.lmc *"), "demo.lmc");
    EXPECT_EQ(ide_doc_display_name("", "Untitled3 *"), "Untitled3");
    EXPECT_EQ(ide_doc_display_name("", "Untitled3"), "Untitled3");
}

TEST(DocFiles, CanonicalPathsKeepCase)
{
    namespace fs = std::filesystem;
    // The process number in the name keeps test runs at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("lomcore_canon_" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub");
    std::ofstream(dir / "a.lmc") << "x";
    std::ofstream(dir / "A.lmc") << "y";
    fs::create_symlink(dir / "a.lmc", dir / "link.lmc");
    std::string base = (dir / "sub").string() + "/";
    // The base is the folder sub, so ".." leads back to the folder of the files. Links are
    // followed to their target, names differing only in case stay apart, and a missing file still
    // gets its full path.
    EXPECT_EQ(ide_canonical_path("../a.lmc", base), (dir / "a.lmc").string());
    EXPECT_EQ(ide_canonical_path((dir / "link.lmc").string(), "/"), (dir / "a.lmc").string());
    EXPECT_NE(ide_canonical_path("../A.lmc", base), ide_canonical_path("../a.lmc", base));
    EXPECT_EQ(ide_canonical_path("../missing.lmc", base), (dir / "missing.lmc").string());
    fs::remove_all(dir);
}

TEST(Families, ReadFromCommandsIni)
{
    namespace fs = std::filesystem;
    fs::path file =
        fs::temp_directory_path() / ("lomcore_commands_" + std::to_string(::getpid()) + ".ini");
    std::string text = "[ZOLT]\r\n_COMPILER=Zoltcompiler\r\n_HELPFILE=Zolt.chm\r\n#AB=help\r\n"
                       "[" +
                       std::string(50, 'L') + "]\r\n_COMPILER=x\r\n[GRYFON]\r\n";
    // The table stops at 50 entries. After the empty entry, ZOLT and GRYFON, F0 lands at index 3,
    // so F46 takes index 49 and F47 to F59 are dropped.
    for (int i = 0; i < 60; ++i)
        text += "[F" + std::to_string(i) + "]\r\n";
    std::ofstream(file, std::ios::binary) << text;
    std::vector<CompilerFamily> t = ide_read_families(file.string());
    ASSERT_EQ(t.size(), 50u);  // entry 0 and 49 families
    EXPECT_TRUE(t[0].name.empty());
    EXPECT_EQ(t[1].name, "ZOLT");
    EXPECT_EQ(t[1].compiler, "Zoltcompiler");
    EXPECT_EQ(t[1].help_file, "Zolt.chm");
    EXPECT_EQ(t[2].name, "GRYFON");  // the 50-character name is passed over
    EXPECT_EQ(t[2].compiler, "");
    EXPECT_EQ(t[49].name, "F46");
    fs::remove(file);
    // With the file gone, only the empty entry 0 is left, so callers can still index it.
    EXPECT_EQ(ide_read_families(file.string()).size(), 1u);
}

TEST(PrintLayout, PagesAndLines)
{
    // 1100 / 100 gives 11 lines, less 6 spare ones is 5, and 25 lines fill exactly 5 pages. One
    // line more starts a sixth.
    PrintLayout l = print_layout(800, 1100, 10, 100, 25);  // 11 lines fit, 5 used
    EXPECT_EQ(l.chars_per_line, 80);
    EXPECT_EQ(l.lines_per_page, 5);
    EXPECT_EQ(l.pages, 5);
    EXPECT_EQ(print_layout(800, 1100, 10, 100, 26).pages, 6);
    EXPECT_EQ(print_layout(800, 1100, 10, 100, 0).pages, 1);  // an empty document: one blank page
    // A page too small for six spare lines still holds one line a page.
    PrintLayout tiny = print_layout(5, 300, 10, 100, 3);
    EXPECT_EQ(tiny.lines_per_page, 1);
    EXPECT_EQ(tiny.chars_per_line, 1);
    EXPECT_EQ(tiny.pages, 3);
    // Character sizes of zero count as 1, which avoids a division by zero: 1100 / 1 - 6 = 1094.
    EXPECT_EQ(print_layout(800, 1100, 0, 0, 3).lines_per_page, 1094);
    int first = 0, last = 0;
    print_page_range(l, 23, 4, &first, &last);
    EXPECT_EQ(first, 20);
    EXPECT_EQ(last, 23);
    // A line is cut at the given width, not wrapped. A tab becomes a single blank, while other
    // control characters stay.
    EXPECT_EQ(print_line_text(U"abcdef", 4), U"abcd");
    EXPECT_EQ(print_line_text(U"ab\t", 4), U"ab ");
    EXPECT_EQ(print_line_text(U"ab\x0e", 4), U"ab\x0e");
    EXPECT_EQ(print_line_text(U"", 4), U"");
}
