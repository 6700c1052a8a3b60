// String constants, their expansions and INFO lines.
#include <gtest/gtest.h>

#include "expr_dialects.h"
#include "expr_harness.h"

namespace {

struct ExpandCase {
    const char* text;
    std::string out;  // expected expansion ("" after an error)
    bool ok;
    std::vector<std::string> messages;
    const char* rest;  // what the cursor stands on afterwards
};

void PrintTo(const ExpandCase& c, std::ostream* os)
{
    *os << c.text;
}

class Expansion : public ::testing::TestWithParam<ExpandCase> {};

TEST_P(Expansion, TextAndMessages)
{
    const ExpandCase& c = GetParam();
    ExprHarness h(test_dialects::PLAIN);
    strconst_define(h.state.strings, "GREETING", "Hello");
    // Filled beforehand so that the error rows, which expect "", prove that a failed expansion
    // clears the old text.
    std::string out = "stale";
    h.set_line(c.text);
    EXPECT_EQ(strconst_expand(h.state, out), c.ok);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(h.messages, c.messages);
    // Callers go on parsing from here, so the place where the cursor stops is checked after errors
    // as well.
    EXPECT_EQ(h.state.cursor.rest(), c.rest);
}

// The second argument is a least width: positive pads with zeros, even before a minus sign
// ("00-5"), negative pads with blanks, and longer numbers are not cut. Extreme widths stop at 511
// characters, 510 of padding and the 7. HEXSTR and BINSTR show -1 as 32 bits. A missing ')' is
// reported but still expands, while a missing closing '!' fails. An unknown function leaves the
// cursor at its bracket, and the other errors shown use up the text.
INSTANTIATE_TEST_SUITE_P(
    Table, Expansion,
    ::testing::Values(
        ExpandCase{"!GREETING!,1", "Hello", true, {}, ",1"},
        ExpandCase{"!greeting!", "Hello", true, {}, ""},
        ExpandCase{"!STR(-5,4)!", "00-5", true, {}, ""},
        ExpandCase{"!STR(-12,5)!", "00-12", true, {}, ""},
        ExpandCase{"!HEXSTR(255,-4)!", "  FF", true, {}, ""},
        ExpandCase{"!HEXSTR(255,4)!", "00FF", true, {}, ""},
        ExpandCase{"!hexstr(-1,0)!", "FFFFFFFF", true, {}, ""},
        ExpandCase{"!BINSTR(5,0)!", "101", true, {}, ""},
        ExpandCase{"!BINSTR(0,0)!", "0", true, {}, ""},
        ExpandCase{"!BINSTR(-1,2)!", std::string(32, '1'), true, {}, ""},
        ExpandCase{"!STR(12345,2)!", "12345", true, {}, ""},
        ExpandCase{"!STR( 3 * 4 , 1+2 )! x", "012", true, {}, " x"},
        ExpandCase{"!STR(-2147483648,0)!", "-2147483648", true, {}, ""},
        ExpandCase{"!STR(7,2147483647)!", std::string(510, '0') + "7", true, {}, ""},
        ExpandCase{"!STR(7,-2147483648)!", std::string(510, ' ') + "7", true, {}, ""},
        ExpandCase{"!NOPE!", "", false, {"string-constant !NOPE! not defined !"}, ""},
        ExpandCase{
            "!FMT(1,2)!", "", false, {"unknown string constant function 'FMT()' !"}, "(1,2)!"},
        ExpandCase{
            "!STR(1,2)", "", false, {"string constant function syntax error e.g. !NAME(...)!"}, ""},
        ExpandCase{"!STR(1,2!", "01", true, {"missing bracket ')'"}, ""},
        ExpandCase{"!GREETING", "", false, {"string-constant syntax error e.g. !NAME!"}, ""},
        ExpandCase{"!", "", false, {"string-constant syntax error e.g. !NAME!"}, ""}));

TEST(StringConstants, NameTextIsTranslatedOnlyWhileTranslationIsOn)
{
    ExprHarness h(test_dialects::PLAIN);
    strconst_define(h.state.strings, "S", "cab");
    // Maps by position, a to A, b to B and c to C, in the table selected at this moment. That is
    // why selecting table 0 further down gives the plain text again.
    ASSERT_TRUE(code_table_assign(h.state.codes, "abc", "ABC"));
    std::string out;
    h.set_line("!S!");
    ASSERT_TRUE(strconst_expand(h.state, out));
    EXPECT_EQ(out, "CAB");
    h.state.codes.translate = false;
    h.set_line("!S!");
    ASSERT_TRUE(strconst_expand(h.state, out));
    EXPECT_EQ(out, "cab");
    h.state.codes.translate = true;
    h.state.codes.selected = 0;  // other tables are untouched
    h.set_line("!S!");
    ASSERT_TRUE(strconst_expand(h.state, out));
    EXPECT_EQ(out, "cab");
    // Number functions are never translated.
    h.state.codes.selected = 1;
    // If results of number functions went through the table, the expansion below would give 9.
    ASSERT_TRUE(code_table_assign(h.state.codes, "1", "9"));
    h.set_line("!STR(1,0)!");
    ASSERT_TRUE(strconst_expand(h.state, out));
    EXPECT_EQ(out, "1");
}

TEST(StringConstants, CodeTableAssignNeedsEqualCounts)
{
    CodeTable codes;
    code_table_reset(codes);
    EXPECT_FALSE(code_table_assign(codes, "ab", "A"));
    // A refused assignment changes nothing, not even the pair a to A that could have been matched.
    EXPECT_EQ(code_table_map(codes, 'a'), 'a');
    // Two empty texts have equal counts, so this succeeds without mapping anything.
    EXPECT_TRUE(code_table_assign(codes, "", ""));
}

TEST(StringConstants, RedefinitionKeepsIndexAndTextEndsAtZero)
{
    StringTable t;
    expr_strings_reset(t, 5000, 80);
    strconst_define(t, "ONE", "first");
    // The explicit length carries the zero byte into the call; from a bare literal the view would
    // already end before it. Only "A" is stored.
    strconst_define(t, "TWO", std::string_view("A\0B", 3));
    // Names are matched without regard to case, so this replaces entry 0 instead of adding a
    // third. Its index must stay, since function arguments refer to strings by index, but the
    // stored spelling becomes the new one.
    strconst_define(t, "one", "again");
    EXPECT_EQ(strconst_find_index(t, "ONE"), 0);
    EXPECT_EQ(*strconst_find(t, "One"), "again");
    EXPECT_EQ(t.entries[0].name, "one");
    EXPECT_EQ(*strconst_find(t, "TWO"), "A");
    EXPECT_EQ(strconst_find(t, "THREE"), nullptr);
}

TEST(StringConstants, FullTableDropsNewNames)
{
    StringTable t;
    // Room for three names, so the fourth in the loop is dropped without any sign to the caller.
    expr_strings_reset(t, 3, 80);
    for (const char* n : {"A", "B", "C", "D"})
        strconst_define(t, n, n);
    EXPECT_EQ(t.entries.size(), 3u);
    EXPECT_EQ(strconst_find(t, "D"), nullptr);
    // A full table still accepts a new text for a name it already holds.
    strconst_define(t, "C", "new");
    EXPECT_EQ(*strconst_find(t, "C"), "new");
}

TEST(StringConstants, ExpansionIsCutAtItsLimit)
{
    ExprHarness h(test_dialects::PLAIN);
    strconst_define(h.state.strings, "LONG", std::string(900, 'x'));
    std::string out;
    h.set_line("!LONG!");
    // Cutting is not an error: the call succeeds, and the 900 characters come back as exactly the
    // limit.
    ASSERT_TRUE(strconst_expand(h.state, out));
    EXPECT_EQ(out.size(), EXPR_EXPANSION_LIMIT);
}

TEST(StringConstants, DefinitionTextIsTakenAsItStands)
{
    ExprHarness h(test_dialects::PLAIN);
    // strconst_define_text calls this to fetch the text. Translation is switched off for the time
    // of the call and must be on again afterwards, which the test checks once it returns.
    auto reader = [](ExprState& s) {
        EXPECT_FALSE(s.codes.translate);  // definitions take their text as it stands
        std::string text(s.cursor.rest());
        // The reader itself has to move the cursor past what it took.
        s.cursor.pos = s.cursor.line.size();
        return text;
    };
    h.set_line("abc");  // behind the '=' of !NAME!=abc
    strconst_define_text(h.state, "NAME", reader);
    EXPECT_TRUE(h.state.codes.translate);
    EXPECT_EQ(*strconst_find(h.state.strings, "name"), "abc");
    EXPECT_EQ(h.state.strings.entries.size(), 1u);
    EXPECT_TRUE(h.messages.empty());
}

TEST(StringConstants, IndexAsFunctionArgument)
{
    ExprHarness h(test_dialects::PLAIN);
    strconst_define(h.state.strings, "FIRST", "x");
    strconst_define(h.state.strings, "SECOND", "y");
    h.set_line("!SECOND!");
    // Definition order gives the index, counted from 0. Since 0 is a valid index, failure is shown
    // by -1.
    EXPECT_EQ(strconst_index(h.state), 1);
    h.set_line("!THIRD!");
    EXPECT_EQ(strconst_index(h.state), -1);
    // FIRST is defined, but a name followed by '(' instead of '!' is not accepted here and gets
    // the same message as an unknown one.
    h.set_line("!FIRST(");
    EXPECT_EQ(strconst_index(h.state), -1);
    EXPECT_EQ(h.messages, (std::vector<std::string>{"string-constant !THIRD! not defined !",
                                                    "string-constant !FIRST! not defined !"}));
}

// INFO lines: the items joined as the report channels receive them.
struct InfoCase {
    const char* line;
    std::vector<std::string> items;
};

void PrintTo(const InfoCase& c, std::ostream* os)
{
    *os << c.line;
}

class Info : public ::testing::TestWithParam<InfoCase> {};

TEST_P(Info, OutputItems)
{
    ExprHarness h(test_dialects::PLAIN);
    strconst_define(h.state.strings, "V", "1.2");
    h.set_line(GetParam().line);
    std::vector<std::string> items;
    // Each piece is copied into a string, because the view need not outlive the call that hands it
    // over.
    info_statement(h.state, [&](std::string_view t) { items.emplace_back(t); });
    EXPECT_EQ(items, GetParam().items);
    // Holds for all rows, so a missing closing quote and an empty item between commas pass without
    // a message.
    EXPECT_TRUE(h.messages.empty());
}

// Each comma puts out a blank of its own, so ",," gives two, while items set side by side get
// none. A semicolon ends the line unless it stands inside quotes. The line end comes last, even
// for an empty line, and adds to a written '\n'. Blanks inside a number are skipped: "1+2 3" is 1
// + 23 = 24. The $ marks hexadecimal, so $10 is 16.
INSTANTIATE_TEST_SUITE_P(
    Table, Info,
    ::testing::Values(InfoCase{" 'a=',A,'\\n'", {"a=", " ", "65", " ", "\r\n", "\r\n"}},
                      InfoCase{"", {"\r\n"}}, InfoCase{" \"x;y\" ; 'not shown'", {"x;y", "\r\n"}},
                      InfoCase{" 'Version ',!V!,!HEXSTR(48879,6)!",
                               {"Version ", " ", "1.2", " ", "00BEEF", "\r\n"}},
                      InfoCase{" 1+2 3", {"24", "\r\n"}},  // blanks inside a number
                      InfoCase{" 1+2 'x'", {"3", "x", "\r\n"}},
                      InfoCase{" 'open", {"open", "\r\n"}},
                      InfoCase{" -1,,$10", {"-1", " ", " ", "16", "\r\n"}}));

TEST(InfoLine, ErrorsInItemsAreReportedAndOutputGoesOn)
{
    ExprHarness h(test_dialects::PLAIN);
    h.set_line(" NOPE,!MISSING!,'end'");
    std::string all;
    info_statement(h.state, [&](std::string_view t) { all += t; });
    // The unknown constant counts as 0 and is printed, the missing string prints nothing, and both
    // commas still give their blanks, hence two in a row before "end".
    EXPECT_EQ(all, "0  end\r\n");
    EXPECT_EQ(h.messages, (std::vector<std::string>{"Constant \"NOPE\" not defined !",
                                                    "string-constant !MISSING! not defined !"}));
}

}  // namespace
