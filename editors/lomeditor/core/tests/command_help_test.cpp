/*
 * Checks how a family's section of the command list becomes a help table, and how that table then
 * decides the help for a line, the kind of its first word and its colours. The section text is
 * parsed as an ini file and loaded into a CommandHelp, which the look-up and colouring tests only
 * read. Several tests repeat their questions with an empty CommandHelp, where the built-in word
 * list applies and no command counts as unknown. The colouring tests draw the spans as a string of
 * letters, so that a wrong span shows up at its column.
 */
#include "lomeditor/core/command_help.h"
#include "lomeditor/core/syntax_spans.h"
#include "platform/ini.h"

#include <gtest/gtest.h>

namespace {

// The entries cover the loader's cases: #GD comes twice and the later text wins, #ZZ has an empty
// text, novalue has no equals sign, and #1 does not start with a letter. The names with a leading
// underscore do not become keywords. The order of the plain names matters, because the tests below
// expect their positions as indexes.
const char* SECTION =
    "[ZOLT]\r\n_COMPILER=Zoltcompiler\r\n_HELPFILE=Zolt.chm\r\n"
    "#GD=x1,y1,x2,y2: draw a line\r\n#gp=x,y: set a point\r\n#X=n: wait n/10 s\r\n"
    "#A=a one-letter A\r\n#A1=the A1 command\r\n#ZZ=\r\nnovalue\r\n#1=not a command\r\n"
    "ZOLT=the module line\r\nCOM=the serial port\r\nMACRO=a numbered macro\r\n"
    "TOUCHMACRO=a touch macro\r\nEXPORTMACRO=write macros out\r\nPROCESS=a process\r\n"
    "#GD=line from x1,y1 to x2,y2\r\n";

CommandHelp loaded()
{
    IniFile ini;
    ini_parse(ini, SECTION);
    CommandHelp h;
    // The section is asked for as "zolt" but written [ZOLT], so the name must be found in any
    // case. The 3 is only handed through to h.family.
    ide_load_command_help(h, ini, "zolt", 3);
    return h;
}

// Entry 0 is the empty "no family" entry. LOM is no keyword of the section above, so the word
// "lom" can be recognised only through this table.
const std::vector<CompilerFamily> FAMILIES = {{}, {"ZOLT", "", ""}, {"LOM", "", ""}};

}  // namespace

TEST(CommandHelp, LoadsCommandsAndKeywordsInFileOrder)
{
    CommandHelp h = loaded();
    EXPECT_EQ(h.family, 3);
    EXPECT_EQ(h.command_count, 6);  // #GD twice, #gp, #X, #A, #A1
    EXPECT_EQ(h.texts[size_t(ide_help_index('G', 'D'))], "line from x1,y1 to x2,y2");
    EXPECT_EQ(h.texts[size_t(ide_help_index('g', 'p'))], "x,y: set a point");
    EXPECT_EQ(h.texts[size_t(ide_help_index('X', 0))], "n: wait n/10 s");
    EXPECT_TRUE(h.texts[size_t(ide_help_index('Z', 'Z'))].empty());
    EXPECT_EQ(h.keywords, (std::vector<std::string>{"ZOLT", "COM", "MACRO", "TOUCHMACRO",
                                                    "EXPORTMACRO", "PROCESS"}));
    // A keyword's text sits one above its place in the keywords list: COM is keywords[1], so its
    // help is texts[2]. Index 0 stays free to mean "no help".
    EXPECT_EQ(h.texts[2], "the serial port");
    EXPECT_EQ(h.texts[IDE_HELP_INVALID], "#xx is not a valid command");
    EXPECT_EQ(h.texts[IDE_HELP_COMMENT], "this is a comment line");
}

TEST(CommandHelp, KeywordsStopBeforeTheFixedEntries)
{
    std::string text = "[F]\r\n";
    // The keyword KWk takes slot k + 1, so KW252 fills slot 253, the last one before the fixed
    // texts in 254 and 255. The remaining keywords must be dropped, as they would otherwise
    // overwrite those two messages.
    for (int k = 0; k < 300; ++k)
        text += "KW" + std::to_string(k) + "=help " + std::to_string(k) + "\r\n";
    IniFile ini;
    ini_parse(ini, text);
    CommandHelp h;
    ide_load_command_help(h, ini, "F", 1);
    EXPECT_EQ(h.keywords.size(), size_t(IDE_HELP_MAX_KEYWORDS));
    EXPECT_EQ(h.texts[253], "help 252");
    EXPECT_EQ(h.texts[IDE_HELP_INVALID], "#xx is not a valid command");
    EXPECT_EQ(h.texts[IDE_HELP_COMMENT], "this is a comment line");
}

TEST(CommandHelp, HelpOfTheCaretsLine)
{
    CommandHelp h = loaded();
    struct Case {
        const char* line;
        int index;
        const char* text;
        const char* keyword;
    };
    // Commands and keywords are found in any case, and the answer carries the spelling of the
    // list: "#gd" gives "#GD". Although #A is known, "#AB" is read as a two-letter command and is
    // invalid. A one-letter invalid command fills the second place with a blank, hence the two
    // blanks after "#Q". Keywords match at the start of the word, so COM3 finds COM, and the K and
    // Z spellings find MACRO and PROCESS names. The invalid and comment answers leave the keyword
    // empty.
    const Case cases[] = {
        {"  \t; a comment", 255, "this is a comment line", ""},
        {"#GD 1,2,3,4", ide_help_index('G', 'D'), "line from x1,y1 to x2,y2", "#GD"},
        {"#gd 1,2,3,4", ide_help_index('G', 'D'), "line from x1,y1 to x2,y2", "#GD"},
        {"#X 7", ide_help_index('X', 0), "n: wait n/10 s", "#X"},
        {"#AB 1", 254, "#AB is not a valid command", ""},
        {"#Q", 254, "#Q  is not a valid command", ""},
        {"# GD", 0, "", ""},
        {"COM3", 2, "the serial port", "COM"},
        {"TOUCHMAKRO 5", 4, "a touch macro", "TOUCHMACRO"},
        {"EXPORTMAKRO 1", 5, "write macros out", "EXPORTMACRO"},
        {"prozess 1", 6, "a process", "PROCESS"},
        {"ZOLT436-D <demo>", 1, "the module line", "ZOLT"},
        {"FRAME = 3", 0, "", ""},
        {"", 0, "", ""},
        {"\xC4#GD", 0, "", ""},
    };
    for (const Case& c : cases) {
        HelpLookup got = ide_command_help(h, c.line);
        EXPECT_EQ(got.index, c.index) << c.line;
        EXPECT_EQ(got.text, c.text) << c.line;
        EXPECT_EQ(got.keyword, c.keyword) << c.line;
    }
    // Without a command list every "#" command is looked up as it stands.
    HelpLookup none = ide_command_help(CommandHelp{}, "#AB 1");
    // With no commands loaded nothing is reported as invalid: the index is the plain slot of A and
    // B, and the text is empty because nothing filled it.
    EXPECT_EQ(none.index, ide_help_index('A', 'B'));
    EXPECT_EQ(none.keyword, "#AB");
    EXPECT_TRUE(none.text.empty());
}

TEST(CommandHelp, KindOfALinesFirstWord)
{
    CommandHelp h = loaded();
    const CommandHelp none;
    struct Case {
        const char* word;
        IdeWordKind loaded, builtin;
    };
    // Each word is asked twice, with the loaded section and with an empty help. Loading replaces
    // the built-in words, so Analog1 and include lose their kind while EXPORTMACRO gains one.
    // Family names must match as whole words: "lom" does, but ZOLT436-D is a keyword only through
    // the loaded entry ZOLT, which matches as a prefix.
    const Case cases[] = {
        {"lom", WORD_KEYWORD, WORD_KEYWORD},  // a family name
        {"MAKRO", WORD_MACRO, WORD_MACRO},          {"touchmakro", WORD_MACRO, WORD_MACRO},
        {"TOUCHSOMETHING", WORD_MACRO, WORD_MACRO}, {"EXPORTMACRO", WORD_KEYWORD, WORD_NONE},
        {"COM3", WORD_KEYWORD, WORD_KEYWORD},       {"Analog1", WORD_NONE, WORD_MACRO},
        {"include", WORD_NONE, WORD_KEYWORD},       {"INCLUDES", WORD_NONE, WORD_NONE},
        {"ZOLT436-D", WORD_KEYWORD, WORD_NONE},     {"FRAME", WORD_NONE, WORD_NONE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ide_keyword_kind(h, FAMILIES, c.word), c.loaded) << c.word;
        EXPECT_EQ(ide_keyword_kind(none, FAMILIES, c.word), c.builtin) << c.word;
    }
}

namespace {

// The colours of a line drawn as one letter per character: C comment, K keyword, M macro
// word, S string, F file name, N number, X command, '.' none.
std::string colours(std::string_view line, const CommandHelp& help)
{
    std::vector<SyntaxSpan> spans;
    ide_colour_spans(line, help, FAMILIES, spans);
    std::string out(line.size(), '.');
    // The slot number picks the letter from the string below, so the order of its letters must
    // follow the slot numbers: slot 0 is C, slot 1 is K. Spans are painted in their order, and one
    // that ran past the line would write outside the string.
    for (const SyntaxSpan& s : spans)
        for (size_t i = s.start; i < s.start + s.length; ++i)
            out[i] = "CKMSFNX"[s.slot];
    return out;
}

}  // namespace

TEST(SyntaxSpans, ClassesOfALine)
{
    const CommandHelp none;
    struct Case {
        const char* line;
        const char* want;
    };
    // Only the first word can be a keyword, so the MACRO after "FRAME =" stays plain. An opening
    // quote, bracket or brace without its partner leaves the rest of the line uncoloured, even a
    // semicolon or a number in it. Bytes above 127 are not letters: they neither join a command
    // nor stop one from starting after them. The literal with \xE4 and B is cut in two because B
    // would otherwise be read as another hexadecimal digit of the escape.
    const Case cases[] = {
        {"; a comment", "CCCCCCCCCCC"},
        {"  MAKRO 1 ; go", "..MMMMM.N.CCCC"},
        {"ZOLT436-D <demo.x>", "..........FFFFFFFF"},
        {"INCLUDE <a>", "KKKKKKK.FFF"},
        {"COM3", "KKKK"},
        {"FRAME = MACRO + 1", "................N"},
        {"X=\"a\" ; c", "..SSS.CCC"},
        {"#GD 1,$1F,%10,X", "XXX.N.NNN.NNN.."},
        {"##", "XX"},
        {"# 5", "X.N"},
        {"#ab", "XXX"},
        {"#ZL 1,2,'Hi' \"x\" !s! {41}", "XXX.N.N.SSSS.SSS.SSS.SSSS"},
        {"#ZL 1,\"unclosed ; x", "XXX.N.............."},
        {"#GD <no end", "XXX........"},
        {"#X {41 ; 5", "XX........"},
        {"\xE4#AB \xC4\xD6 7", ".XXX....N"},
        {"A\xE4"
         "B",
         "..."},
        {"#A\xE4", "XX."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colours(c.line, none), c.want) << c.line;
}

TEST(SyntaxSpans, LoadedFamilyDecidesCommandsAndKeywords)
{
    CommandHelp h = loaded();
    struct Case {
        const char* line;
        const char* want;
    };
    // An unknown command loses only its own colour; the number after it is still coloured. With
    // "#A2" the digit is left over from the command and gets the number colour instead.
    const Case cases[] = {
        {"#GD 1", "XXX.N"},        // known
        {"#GX 1", "....N"},        // unknown to the family: uncoloured
        {"#X 7", "XX.N"},          // one letter, then a blank
        {"#A1", "XXX"},            // "#A" and "#A1" known: the digit belongs to it
        {"#A2", "XXN"},            // "#A2" unknown: the command ends after A
        {"MAKRO 1", "MMMMM.N"},    // keywords loaded: MACRO
        {"ANALOG 1", ".......N"},  // no longer from the built-in list
        {"ZOLT <a>", "KKKK.FFF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(colours(c.line, h), c.want) << c.line;
}
