/*
 * Checks that the editor's settings survive the way from ini text to an EditorSettings and back.
 * Reading fills in defaults for what is absent or malformed and turns stored paths into full ones
 * under the program folder. Writing goes into an IniFile that may already hold a user's file, and
 * must leave the spelling of unchanged values alone. The last test covers the step from a stored
 * frame rectangle to a window place.
 */
#include "lomeditor/core/editor_settings.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
// The program folder of these tests and a data folder beside it (never touched on disk).
const std::string BASE =
    (std::filesystem::temp_directory_path() / "dms-editor-settings").string() + "/";
// The closing slash is needed: the expected paths are made by appending to this string, as in DIR
// + "Data/".
const std::string DIR = BASE + "bin/";

EditorSettings read(const std::string& bytes)
{
    // An empty text gives an IniFile without sections, which stands for a missing settings file.
    IniFile ini;
    ini_parse(ini, bytes);
    return ide_settings_read(ini, DIR);
}
}  // namespace

TEST(EditorSettings, DefaultsWithoutAFile)
{
    EditorSettings s = read("");
    EXPECT_EQ(s.help_path, DIR);
    EXPECT_EQ(s.exe_path, DIR);
    EXPECT_EQ(s.last_data_path, DIR + "Data/");
    EXPECT_EQ(s.window_show, 1);
    EXPECT_EQ(s.window_rect, (IdeRect{0, 0, 0, 0}));
    EXPECT_EQ(s.child_show, 1);
    EXPECT_EQ(s.font.face, "Courier New");
    EXPECT_EQ(s.font.height, -11);
    EXPECT_EQ(s.comp_msg_pos, (IdeRect{50, 50, 500, 500}));
    EXPECT_EQ(s.auto_close, 1);
    EXPECT_EQ(s.find_option, "1,0,0,0,1,0");
    EXPECT_EQ(s.files.labels[0], "&1 --- not used ---");
    EXPECT_EQ(s.syntax[2].value, "0,140,0,4");
}

TEST(EditorSettings, FontValues)
{
    struct Case {
        const char* text;
        const char* face;
        int height, italic, bold;
    };
    // The quoted face decides whether the value is used at all. Without both quotes the height and
    // the flags are ignored too, so -16 falls back to -11. Once the face is good, numbers missing
    // at the end count as 0.
    const Case cases[] = {
        {"", "Courier New", -11, 0, 0},
        {"Arial,-16,1,1", "Courier New", -11, 0, 0},  // a face without quotes is not taken
        {"\"Arial\",-16,1,1", "Arial", -16, 1, 1},
        {"\"Arial", "Courier New", -11, 0, 0},  // no closing quote
        {"\"DejaVu Sans Mono\",-13", "DejaVu Sans Mono", -13, 0, 0},
    };
    for (const Case& c : cases) {
        EditorFont f = ide_parse_font(c.text);
        EXPECT_EQ(f.face, c.face) << c.text;
        EXPECT_EQ(f.height, c.height) << c.text;
        EXPECT_EQ(f.italic, c.italic) << c.text;
        EXPECT_EQ(f.bold, c.bold) << c.text;
    }
}

TEST(EditorSettings, MessageWindowPosition)
{
    // The last two numbers are taken only as a pair: in "10,20,0,400" the 0 spoils both, and the
    // good 400 becomes 600 as well. This 600 applies to a value that is present but incomplete; an
    // absent key gives 50,50,500,500 instead.
    EXPECT_EQ(ide_parse_comp_msg_pos("10,10"), (IdeRect{10, 10, 600, 600}));
    EXPECT_EQ(ide_parse_comp_msg_pos("10,20,0,400"), (IdeRect{10, 20, 600, 600}));
    EXPECT_EQ(ide_parse_comp_msg_pos("1,2,300,400"), (IdeRect{1, 2, 300, 400}));
    EXPECT_EQ(read("[LomEditor]\r\nCompMsgPos=10,10\r\n").comp_msg_pos,
              (IdeRect{10, 10, 600, 600}));
}

TEST(EditorSettings, RoundTripKeepsValuesByteForByte)
{
    // The text mixes spellings the writer would not choose itself: backslashes and forward slashes
    // in paths, extra blanks in CompMsgPos, a comment line and a foreign section. A writer that
    // formatted every value anew would fail the comparison below. The search text also holds ";",
    // "#" and "=", which must not end the value.
    const std::string file =
        "; kept\r\n"
        "[LomEditor]\r\n"
        "WindowPos=3,10,20,810,620\r\n"
        "ChildWindowShow=3\r\n"
        "Font=\"Courier New\",-13,0,1\r\n"
        "File0=..\\Data\\demo.lmc\r\n"
        "File1=\r\nFile2=\r\nFile3=\r\nFile4=\r\nFile5=\r\nFile6=\r\nFile7=\r\nFile8=\r\nFile9=\r\n"
        "Workspace0=../Data/all.lws\r\n"
        "Workspace1=\r\nWorkspace2=\r\nWorkspace3=\r\nWorkspace4=\r\nWorkspace5=\r\nWorkspace6=\r\n"
        "Workspace7=\r\nWorkspace8=\r\nWorkspace9=\r\n"
        "FindPos=50,50\r\n"
        "FindOption=1,0,0,0,1,0\r\n"
        "Find1=a;b # c=d\r\nFind2=\r\nFind3=\r\nFind4=\r\nFind5=\r\nFind6=\r\nFind7=\r\nFind8=\r\n"
        "Replace1=\r\nReplace2=\r\nReplace3=\r\nReplace4=\r\nReplace5=\r\nReplace6=\r\nReplace7="
        "\r\nReplace8=\r\n"
        "CompMsgPos=10, 10,  300,400\r\n"
        "AutoClose=0\r\n"
        "PasteMirror=1\r\n"
        "LastDataPath=.\\Data\\\r\n"
        "HelpPath=.\\Help\\\r\n"
        "ExePath=.\\\r\n"
        "[Syntax]\r\n"
        "Syntaxon=1\r\n"
        "Comment=170,170,170,0\r\nKeyword=0,140,140,0\r\nMakro=0,140,0,4\r\nString=255,0,0,0\r\n"
        "Filename=140,0,140,0\r\nNumber=255,0,255,0\r\nCommand=0,0,255,0\r\n"
        "[Other]\r\nx=1\r\n";
    IniFile ini;
    ini_parse(ini, file);
    EditorSettings s = ide_settings_read(ini, DIR);
    // The stored ".\Help\" is relative to the program folder and comes back as a full path with
    // forward slashes.
    EXPECT_EQ(s.help_path, DIR + "Help/");
    EXPECT_EQ(s.find[0], "a;b # c=d");
    EXPECT_EQ(s.comp_msg_pos, (IdeRect{10, 10, 300, 400}));
    EXPECT_EQ(s.font.bold, 1);
    // The same IniFile is passed back in, since it holds the old spellings that an unchanged value
    // must keep.
    ide_settings_write(ini, s, DIR);
    EXPECT_EQ(ini_serialize(ini), file);

    // Changed values are written in their own form.
    s.comp_msg_pos = {5, 6, 700, 800};
    s.font.height = -16;
    // The folder work lies beside bin, not below it, so its path relative to DIR has to climb one
    // level and is written as "../work/".
    s.last_data_path = BASE + "work/";
    ide_settings_write(ini, s, DIR);
    EXPECT_EQ(ini_get_string(ini, "LomEditor", "CompMsgPos", ""), "5,6,700,800");
    EXPECT_EQ(ini_get_string(ini, "LomEditor", "Font", ""), "\"Courier New\",-16,0,1");
    EXPECT_EQ(ini_get_string(ini, "LomEditor", "LastDataPath", ""), "../work/");
}

TEST(EditorSettings, NewFileGetsTheKeysInTheirOrder)
{
    IniFile ini;
    // The defaults are written into an empty IniFile, so the order of the keys comes from the
    // writer alone.
    ide_settings_write(ini, read(""), DIR);
    std::vector<std::string> keys = ini_key_names(ini, "LomEditor");
    // The size is asserted first because the fixed indexes below would otherwise read past the
    // end. Three keys come before File0, so the ten files take 3 to 12, the ten workspaces 13 to
    // 22, and FindPos follows at 23.
    ASSERT_GE(keys.size(), 46u);
    EXPECT_EQ(keys[0], "WindowPos");
    EXPECT_EQ(keys[1], "ChildWindowShow");
    EXPECT_EQ(keys[2], "Font");
    EXPECT_EQ(keys[3], "File0");
    EXPECT_EQ(keys[13], "Workspace0");
    EXPECT_EQ(keys[23], "FindPos");
    EXPECT_EQ(keys.back(), "ExePath");
    EXPECT_EQ(ini_get_string(ini, "LomEditor", "Font", ""), "\"Courier New\",-11,0,0");
    EXPECT_EQ(ini_key_names(ini, "Syntax").front(), "Syntaxon");
}

// Any stored frame place gives a window the window system can take; the extremes of 32-bit
// numbers neither overflow nor make a window larger than its coordinates hold.
TEST(EditorSettings, FramePlaceFromAnyNumbers)
{
    // The size is right minus left and bottom minus top, then held between 1 and 32767; the
    // position is held at -32768 or above. In the third case 100 minus the lowest 32-bit number
    // does not fit in 32 bits, yet the height must come out as 32767. In the last one 100 - 500 =
    // -400 becomes a width of 1. The lowest number is written as a subtraction because 2147483648
    // is too large for an int literal.
    const struct {
        IdeRect stored;
        IdeGeometry want;
    } cases[] = {
        {{10, 20, 810, 620}, {true, 10, 20, 800, 600}},
        {{0, 0, 0, 600}, {false}},  // no place stored
        {{0, -2147483647 - 1, 0x7FFFFFFF, 100}, {true, 0, -32768, 32767, 32767}},
        {{-2147483647 - 1, 0, 1, 1}, {true, -32768, 0, 32767, 1}},
        {{500, 400, 100, 50}, {true, 500, 400, 1, 1}},  // right of its end
    };
    for (const auto& c : cases) {
        const IdeGeometry g = ide_window_geometry(c.stored);
        EXPECT_EQ(g.valid, c.want.valid) << c.stored.left << "," << c.stored.top;
        // An invalid place promises nothing about its coordinates, so they are not compared.
        if (!c.want.valid)
            continue;
        EXPECT_EQ(g.x, c.want.x);
        EXPECT_EQ(g.y, c.want.y);
        EXPECT_EQ(g.width, c.want.width);
        EXPECT_EQ(g.height, c.want.height);
    }
}
