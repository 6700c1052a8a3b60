/*
 * Checks what the macro editor makes of a caret position: the token under it, the file a name
 * leads to, the program that opens it and the part of a WINFONT line that a font choice replaces.
 * Most tests walk a table of cases and print the failing row's input, and EXPECT checks let later
 * rows run after a failure. Only the test of name resolution creates files, in a folder of its own
 * that it removes at the end.
 */
#include "lomeditor/core/caret_target.h"
#include "lomeditor/core/commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

// Columns count from 0: in the first row column 12 is the 'e' of Hello and in the second column 10
// is its opening quote. An empty selection is expected for WINFONT as well as for NONE.
TEST(CaretTarget, WhatADoubleClickStandsOn)
{
    struct Case {
        const char* line;
        size_t column;
        CaretKind kind;
        const char* selected;  // the range selected (token or identifier)
    };
    const Case cases[] = {
        {"#ZL 10,20,\"Hello\"", 12, CaretKind::STRING, "Hello"},
        {"#ZL 10,20,\"Hello\"", 10, CaretKind::NONE, ""},      // on the quote: the control's
        {"  !zt {41 42} ;x", 12, CaretKind::STRING, "41 42"},  // on the closing brace
        {"STRING 'abc' more", 8, CaretKind::STRING, "abc"},
        // On an apostrophe the token runs to the line's end.
        {"#ZF 'abc' x", 8, CaretKind::STRING, " x"},
        {"WINFONT 2,\"DejaVu Sans\",-32,0, 32-127, 16", 14, CaretKind::WINFONT, ""},
        {"x = \"a b\"", 6, CaretKind::NONE, ""},
        {"  PICTURE 1,<logo.bmp> ;x", 15, CaretKind::FILE, "logo.bmp"},
        {"<pics\\a.bmp> x", 0, CaretKind::FILE, "pics\\a.bmp"},  // column 0: the first '<'
        {"PATH <pics>", 8, CaretKind::PATH, "pics"},
        {"MAKRO my_macro1 ;x", 9, CaretKind::WORD, "my_macro1"},
        {"#AB 1,2", 4, CaretKind::WORD, "1"},
        {"#AB 1,2", 3, CaretKind::NONE, ""},
        {"  <open but not closed", 5, CaretKind::WORD, "open"},  // no token: the word
        {"", 0, CaretKind::NONE, ""},
    };
    for (const Case& c : cases) {
        const CaretAction a = ide_caret_action(c.line, c.column);
        EXPECT_EQ(a.kind, c.kind) << c.line << " @" << c.column;
        // substr throws when start lies past the line's end, so such a start fails the test even
        // with length 0.
        EXPECT_EQ(std::string(c.line).substr(a.start, a.length), c.selected) << c.line;
    }
}

// The search begins above the line given, so index 4, itself a PATH line, yields "pics". The
// prefix ends in one backslash whether or not the PATH line wrote it, and blanks before PATH do
// not matter.
TEST(CaretTarget, PathPrefixFromTheNearestPathLineAbove)
{
    const std::vector<std::string> lines = {"ZOLT436-D <demo>",     "PATH <fonts>",
                                            "PATH <pics>",          "#ZL 1,1,\"x\"",
                                            "  PATH  <..\\more\\>", "PICTURE 1,<logo.bmp>"};
    auto at = [&](int k) { return lines[size_t(k)]; };
    EXPECT_EQ(ide_path_prefix(at, 5), "..\\more\\");
    EXPECT_EQ(ide_path_prefix(at, 4), "pics\\");
    EXPECT_EQ(ide_path_prefix(at, 2), "fonts\\");
    EXPECT_EQ(ide_path_prefix(at, 1), "");  // the token's line lies above every PATH line
    EXPECT_EQ(ide_prefixed_name("pics\\", "logo.bmp"), "pics\\logo.bmp");
    for (const char* own : {"..\\x.bmp", ".\\x.bmp", "\\x.bmp", "/x.bmp", "C:\\x.bmp"})
        EXPECT_EQ(ide_prefixed_name("pics\\", own), own);
}

TEST(CaretTarget, NamesResolveFromTheDocumentsFolder)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const fs::path root = fs::temp_directory_path() / ("lom_resolve_" + std::to_string(getpid()));
    fs::create_directories(root / "proj/src/pics");
    fs::create_directories(root / "proj/fonts");
    std::ofstream(root / "proj/src/pics/Logo.BMP") << "x";
    std::ofstream(root / "proj/fonts/big.fxt") << "x";
    // The document itself is not created; the names start from its folder.
    const std::string doc = (root / "proj/src/demo.lmc").string();
    std::string windows_root = root.string();
    for (char& ch : windows_root)
        if (ch == '/')
            ch = '\\';
    struct Case {
        std::string name;
        std::string want;  // empty: not found
    };
    const Case cases[] = {
        {"pics\\logo.bmp", "proj/src/pics/Logo.BMP"},  // any letter case
        {".\\pics\\LOGO.bmp", "proj/src/pics/Logo.BMP"},
        {"..\\fonts\\big.fxt", "proj/fonts/big.fxt"},
        {"../fonts/big.fxt", "proj/fonts/big.fxt"},
        {windows_root + "\\proj\\fonts\\big.fxt", "proj/fonts/big.fxt"},  // from the root
        {"pics\\missing.bmp", ""},
        {"C:\\proj\\fonts\\big.fxt", ""},  // a drive letter cannot be mapped
    };
    for (const Case& c : cases) {
        PathResult r = ide_resolve_path(doc, c.name);
        EXPECT_EQ(r.ok(), !c.want.empty()) << c.name << ": " << platform_failure_text(r.failure);
        // Paths compare by their parts, not by the file they reach, so a result that still held
        // ".." or the asked letter case would not match.
        if (r.ok())
            EXPECT_EQ(fs::path(r.path), root / c.want) << c.name;
        else
            EXPECT_FALSE(r.path.empty()) << c.name;  // the message names the path
    }
    fs::remove_all(root);
}

TEST(CaretTarget, FilesOpenInTheToolForTheirKind)
{
    struct Case {
        const char* path;
        std::set<int> tools;
        OpenHow how;
        int tool;
    };
    const std::set<int> all{CMD_TOOL_BITMAP, CMD_TOOL_FONT, CMD_TOOL_INSTRUMENT};
    // The tools column holds the programs said to be present. A .fxt falls back from the font tool
    // to the bitmap tool and then to a document, while .i16 does not accept the bitmap tool.
    // "a.b/macros" shows that a dot in a folder name makes no extension.
    const Case cases[] = {
        {"a/logo.Png", all, OpenHow::TOOL, CMD_TOOL_BITMAP},
        {"a/logo.bmp", {}, OpenHow::SYSTEM, 0},
        {"a/anim.g16", {}, OpenHow::NOTHING, 0},
        {"a/anim.BLH", all, OpenHow::TOOL, CMD_TOOL_BITMAP},
        {"a/gauge.i16", all, OpenHow::TOOL, CMD_TOOL_INSTRUMENT},
        {"a/gauge.i16", {CMD_TOOL_BITMAP}, OpenHow::NOTHING, 0},
        {"a/big.fxt", all, OpenHow::TOOL, CMD_TOOL_FONT},
        {"a/big.fxt", {CMD_TOOL_BITMAP}, OpenHow::TOOL, CMD_TOOL_BITMAP},
        {"a/big.fxt", {}, OpenHow::DOCUMENT, 0},
        {"a/pic.g24", all, OpenHow::DOCUMENT, 0},
        {"a/include", all, OpenHow::DOCUMENT, 0},
        {"a.b/macros", all, OpenHow::DOCUMENT, 0},
    };
    for (const Case& c : cases) {
        OpenAction a = ide_open_action(c.path, [&](int t) { return c.tools.count(t) > 0; });
        EXPECT_EQ(a.how, c.how) << c.path;
        EXPECT_EQ(a.tool, c.tool) << c.path;
    }
    // The instrument tool gets two numbers after the path. The bitmap tool below gets the path
    // alone, as one argument with its blank and quotes unchanged.
    OpenAction gauge = ide_open_action("g.I16", [](int) { return true; });
    EXPECT_EQ(ide_tool_argv("/bin/GaugeMaker", "/p/g.I16", gauge, -5, 40),
              (std::vector<std::string>{"/bin/GaugeMaker", "/p/g.I16", "-5", "40"}));
    OpenAction pic = ide_open_action("p.bmp", [](int) { return true; });
    EXPECT_EQ(ide_tool_argv("/bin/PixelForge", "/p/a \"b\".bmp", pic, 1, 2),
              (std::vector<std::string>{"/bin/PixelForge", "/p/a \"b\".bmp"}));
}

TEST(CaretTarget, WinfontLineKeepsItsComment)
{
    struct Case {
        const char* line;
        const char* replaced;  // the part the font dialog's text replaces
        const char* params;
    };
    // The replaced part starts at the opening quote and stops before the comment, so the 2 in
    // "capitals 2" stays outside.
    const Case cases[] = {
        {"WINFONT 2,\"Sans\",-32,0, 32-127, 16", "\"Sans\",-32,0, 32-127, 16",
         ",-32,0, 32-127, 16"},
        {"WINFONT 2,\"Sans\",0,1,65,90,12 ; capitals 2", "\"Sans\",0,1,65,90,12", ",0,1,65,90,12"},
        // A comment without numbers before it is not replaced.
        {"WINFONT 2,\"Sans\" ; size 12", "\"Sans\"", ""},
        {"WINFONT 2,\"Sans", "\"Sans", ""},
    };
    for (const Case& c : cases) {
        const std::string line = c.line;
        // The caret is put just behind the opening quote, so every row needs one: without it npos
        // + 1 would give column 0.
        WinfontLine w = ide_winfont_line(line, line.find('"') + 1);
        EXPECT_EQ(line.substr(w.start, w.end - w.start), c.replaced) << c.line;
        EXPECT_EQ(w.params, c.params) << c.line;
        EXPECT_EQ(w.face, "Sans");
    }
}

}  // namespace
