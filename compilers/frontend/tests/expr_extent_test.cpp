// Sizes of stored pictures and fonts as the extent functions give them, and RANDOM.
#include <gtest/gtest.h>

#include <map>

#include "expr_dialects.h"
#include "expr_harness.h"

namespace {

// Codes 32..126, 6 dots wide and 8 high, except ' ' (3), '8' (5) and 'W' (9).
ExprFont test_font()
{
    ExprFont f;
    f.first = 32;
    f.last = 126;
    f.height = 8;
    // One entry for each code from first to last, 126 - 32 + 1 = 95, so a width is found at index
    // code - first. A changed range needs a changed count here.
    f.widths.assign(95, 6);
    f.widths[' ' - 32] = 3;
    f.widths['8' - 32] = 5;
    f.widths['W' - 32] = 9;
    return f;
}

// Packs the layout word of the plain dialect by plain addition, without masks. Zooms are stored
// less one, so plain_par(1, 1, 0, 0) is 0 and plain_par(2, 3, 0, 0) is 1 + 2 * 16 = 33. A zx above
// 16 would carry into the zy field, and a gap above 15 into space.
int32_t plain_par(int zx, int zy, int gap, int space)
{
    return (zx - 1) + (zy - 1) * 16 + gap * 4096 + space * 65536;
}

// One row of the table. Rows that leave out markup get the three markup characters; a row that
// names its own shows that the set comes from the caller.
struct MeasureCase {
    const char* text;
    int32_t par;
    int32_t width, height;
    const char* markup = "@~&";
};

void PrintTo(const MeasureCase& c, std::ostream* os)
{
    *os << c.text;
}

class PlainMeasure : public ::testing::TestWithParam<MeasureCase> {};

TEST_P(PlainMeasure, WidthAndHeight)
{
    const MeasureCase& c = GetParam();
    ExprFont f = test_font();
    ExprMeasure how{test_dialects::PLAIN_FIELDS, c.markup};
    EXPECT_EQ(expr_measure_text(f, c.text, c.par, 'W', how), c.width);
    EXPECT_EQ(expr_measure_text(f, c.text, c.par, 'h', how), c.height);
    // A selector that is neither width nor height gives 0, and the lower-case 'h' above counts as
    // height.
    EXPECT_EQ(expr_measure_text(f, c.text, c.par, 'X', how), 0);
}

// Width is that of the widest line: "AB|C" gives 12, and its height is 8 + 2 + 8 = 18, the gap
// standing only between lines. "A|BB|C" at zoomY 2 has three lines of 16 and two gaps of 3. A
// backslash makes the next character count as text, and a trailing one adds nothing. Codes outside
// the font add 0. The space field replaces the blank's own 3 dots: 1 gives 5, the width of '8',
// and 4 at zoomX 2 gives 2 * (6 + 4 + 6) = 32.
INSTANTIATE_TEST_SUITE_P(Table, PlainMeasure,
                         ::testing::Values(MeasureCase{"AB|C", plain_par(1, 1, 2, 0), 12, 18},
                                           MeasureCase{"", plain_par(1, 1, 0, 0), 0, 8},
                                           MeasureCase{"AW", plain_par(2, 3, 0, 0), 30, 24},
                                           MeasureCase{"A|BB|C", plain_par(1, 2, 3, 0), 12,
                                                       16 * 3 + 6},
                                           MeasureCase{"A\\|B", plain_par(1, 1, 0, 0), 18, 8},
                                           MeasureCase{"A@~B", plain_par(1, 1, 0, 0), 12, 8},
                                           MeasureCase{"A\\@B", plain_par(1, 1, 0, 0), 18, 8},
                                           MeasureCase{"A&B", plain_par(1, 1, 0, 0), 12, 8},
                                           MeasureCase{"A&B", plain_par(1, 1, 0, 0), 18, 8, "@~"},
                                           MeasureCase{"A\\", plain_par(1, 1, 0, 0), 6, 8},
                                           MeasureCase{"A\x7f\xff", plain_par(1, 1, 0, 0), 6, 8},
                                           MeasureCase{"A B", plain_par(1, 1, 0, 0), 15, 8},
                                           MeasureCase{"A B", plain_par(1, 1, 0, 1), 17, 8},
                                           MeasureCase{"A B", plain_par(2, 1, 0, 4), 32, 8}));

TEST(PagedMeasure, AddWidthHeightAndJoinedStrings)
{
    // Stands in for the STRING resources, which are asked for by character code. The page check
    // shows that the last argument of expr_measure_text arrives here unchanged.
    struct Strings : ExprResources {
        std::string string_resource(int32_t n, int32_t page) override
        {
            EXPECT_EQ(page, 3);
            return n == 'a'   ? "AB"
                   : n == 'b' ? "W\x01"
                                "a"
                              : "";
        }
    } res;
    ExprFont f = test_font();
    ExprMeasure how{test_dialects::PAGED_FIELDS, ""};
    // zoomX 1, zoomY 1, addwidth 1, addheight 2: every character +2, every line 8 + 4.
    int32_t par = 1 << 8 | 2 << 12;
    EXPECT_EQ(expr_measure_text(f, "AB|C", par, 'W', how), 16);
    EXPECT_EQ(expr_measure_text(f, "AB|C", par, 'H', how), 24);
    EXPECT_EQ(expr_measure_text(f, "@&", par, 'W', how), 16);  // no markup characters
    // String code 1: the rest names STRING resources whose texts are measured instead;
    // the joined text is not searched for the code again.
    int32_t coded = 1 << 24;
    // X gives 6, 'a' names "AB" with 12, and 'b' names a text whose W gives 9, whose code 1 lies
    // below the font and gives 0, and whose a gives 6: 33 in all. The literal is split because a
    // hex escape would otherwise swallow the letters a and b as further digits.
    EXPECT_EQ(expr_measure_text(f,
                                "X\x01"
                                "ab",
                                coded, 'W', how, &res, 3),
              6 + (6 + 6) + (9 + 0 + 6));
}

TEST(Fh7, ReadsTheFieldsMeasuringNeeds)
{
    // A 16-byte header, then three bytes for each of the codes A to C, the first of the three
    // being the width. That puts the widths at 16, 19 and 22.
    std::vector<uint8_t> rec(16 + 3 * 3, 0);
    rec[0] = 'F';
    rec[1] = 'H';
    rec[2] = '7';
    rec[4] = 'A';
    rec[5] = 'C';
    rec[6] = 9;
    rec[7] = 12;
    rec[16] = 5;
    rec[19] = 9;
    rec[22] = 0;
    ExprFont f;
    ASSERT_TRUE(expr_font_from_fh7(rec, f));
    EXPECT_EQ(f.first, 'A');
    EXPECT_EQ(f.last, 'C');
    EXPECT_EQ(f.height, 12);
    EXPECT_EQ(f.widths, (std::vector<uint8_t>{5, 9, 0}));
    // Three codes need 16 + 9 = 25 bytes, so 20 end inside the second entry.
    EXPECT_FALSE(expr_font_from_fh7(std::span(rec).first(20), f));  // table cut short
    // '@' is the code just before 'A', the nearest value that makes the range run backwards.
    rec[5] = '@';
    EXPECT_FALSE(expr_font_from_fh7(rec, f));  // last before first
    rec[5] = 'C';
    rec[2] = '8';
    EXPECT_FALSE(expr_font_from_fh7(rec, f));
}

// Resources for the function-level tests: picture 7 on page 0 only, font 1.
struct FakeResources : ExprResources {
    ExprFont f = test_font();
    std::vector<int32_t> pages_asked;
    int32_t resource_extent(ExprResourceKind kind, int32_t n, int32_t page, char sel) override
    {
        // Noted before the kind and number are looked at, so failed lookups are listed too. The
        // page takes no part in the answer, which is why picture 7 gives 40 for pages 2 and 5
        // alike.
        pages_asked.push_back(page);
        if (kind != ExprResourceKind::Picture || n != 7)
            return 0;
        return sel == 'W' ? 40 : 20;
    }
    // The pointer leads into this object, so it is good only while the object lives.
    const ExprFont* font(int32_t n, int32_t) override { return n == 1 ? &f : nullptr; }
};

TEST(ExtentFunctions, PlainDialect)
{
    ExprHarness h(test_dialects::PLAIN);
    FakeResources res;
    h.state.resources = &res;
    strconst_define(h.state.strings, "T", "AB|C");
    EXPECT_EQ(h.eval("PICTURE_W(7)+PICTURE_h(7)"), 60);
    // The nested STRING_P builds the same layout word as plain_par(1, 1, 2, 0), hence the same 12
    // and 18 as in the first table row.
    EXPECT_EQ(h.eval("STRING_W(!T!,STRING_P(1,1,2),1)"), 12);
    EXPECT_EQ(h.eval("STRING_H(!T!,STRING_P(1,1,2),1)"), 18);
    EXPECT_EQ(h.eval("string_p(!T!,0,1)"), 0);  // lower-case p measures, selecting nothing
    EXPECT_TRUE(h.messages.empty());
    EXPECT_EQ(h.eval("STRING_W(!T!,0,2)"), 0);
    EXPECT_EQ(h.eval("STRING_W(5,0,1)"), 0);  // no string 5: no message
    EXPECT_EQ(h.eval("STRING_W(!U!,0,1)"), 0);
    EXPECT_EQ(h.eval("PICTURE_W(8)"), 0);
    // Four calls above gave 0 but only three messages, in call order, since a string number that
    // does not exist stays silent.
    EXPECT_EQ(h.messages, (std::vector<std::string>{"font number 2 is not available!",
                                                    "string-constant !U! not defined !",
                                                    "PICTURE number 8 is not available!"}));
}

TEST(ExtentFunctions, PageArguments)
{
    ExprHarness h(test_dialects::PAGED);
    FakeResources res;
    h.state.resources = &res;
    // The page used when a call names none; an explicit second argument takes its place, as the
    // recorded 2 and 5 show.
    h.state.current_page = 2;
    EXPECT_EQ(h.eval("PICTURE_W(7)"), 40);
    EXPECT_EQ(h.eval("PICTURE_W(7,5,9)"), 40);  // further arguments are ignored
    EXPECT_EQ(res.pages_asked, (std::vector<int32_t>{2, 5}));
    EXPECT_TRUE(h.messages.empty());
}

TEST(ExtentFunctions, StringArgumentsAsNegatedIndexes)
{
    ExprHarness h(test_dialects::PAGED);
    FakeResources res;
    h.state.resources = &res;
    // Takes index 0, so that T gets index 1 and its negated form, -1, can be told from a plain 0.
    strconst_define(h.state.strings, "PAD", "x");
    strconst_define(h.state.strings, "T", "AB|C");
    EXPECT_EQ(h.eval("-!T!"), 1);  // "!T!" is no expression outside a call
    // Drops what the line above may have reported, so the final list holds the count error alone.
    h.messages.clear();
    EXPECT_EQ(h.eval("MIN(!T!,0)"), -1);
    EXPECT_EQ(h.eval("STRING_W(!T!,STRING_P(1,1,0,0,0,0),1)"), 12);
    // Five arguments match no accepted form, so the result is 0 with a message, unlike PICTURE_W,
    // which ignores extra ones.
    EXPECT_EQ(h.eval("STRING_W(!T!,0,1,0,9)"), 0);
    EXPECT_EQ(h.messages, std::vector<std::string>{"STRING_W/H: wrong count"});
}

TEST(Random, FirstIsOneThenAlternates)
{
    ExprHarness h(test_dialects::PLAIN);
    EXPECT_EQ(h.eval("RANDOM(0,1)"), 1);
    // With two values and no repeats, each draw is forced to be the other one: after the 1 comes
    // 0, then 1 again.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(h.eval("RANDOM(0,1)"), i % 2 == 0 ? 0 : 1);
}

TEST(Random, RangeWindowAndNoRepeat)
{
    ExprHarness h(test_dialects::PLAIN);
    std::map<int32_t, int> seen;
    int32_t last = 0;
    for (int i = 0; i < 500; ++i) {
        // Odd rounds pass the bounds in reverse, which must give the same range.
        int32_t v = h.eval(i % 2 ? "RANDOM(5,1)" : "RANDOM(1,5)");
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 5);
        ASSERT_NE(v, last);
        last = v;
        ++seen[v];
    }
    EXPECT_EQ(seen.size(), 5u);
    h.state.random.last = 50;
    for (int i = 0; i < 200; ++i) {
        // Read before the call, because the draw replaces it. With 50 the window is 45 to 55
        // without 50; near the ends it is cut to 0 and 100.
        int32_t before = h.state.random.last;
        int32_t v = h.eval("RANDOM(0,100,5)");
        ASSERT_GE(v, std::max(0, before - 5));
        ASSERT_LE(v, std::min(100, before + 5));
        ASSERT_NE(v, before);
    }
    EXPECT_TRUE(h.messages.empty());
}

TEST(Random, NoOtherValueLeftStillEnds)
{
    ExprHarness h(test_dialects::PLAIN);
    // The only value in range may equal the previous one. Drawing again until it differs would
    // never end, so here a repeat is allowed.
    EXPECT_EQ(h.eval("RANDOM(5,5)"), 5);
    EXPECT_EQ(h.eval("RANDOM(5,5)"), 5);
    // The window would be 98 to 102, which shares nothing with 1 to 5.
    h.state.random.last = 100;
    int32_t v = h.eval("RANDOM(1,5,2)");  // window beside the range: the range counts
    EXPECT_GE(v, 1);
    EXPECT_LE(v, 5);
    h.state.random.last = 1000;
    v = h.eval("RANDOM(0,10000000,1)");  // wider than the generator's 15 bits
    EXPECT_TRUE(v == 999 || v == 1001) << v;
    const int32_t before = v;
    // The range holds 2^32 values, a count that 32 bits cannot hold.
    v = h.eval("RANDOM(-2147483648,2147483647)");  // the whole int32 range: no overflow
    EXPECT_NE(v, before);                          // and still never the previous value
    // The value is not compared: negating this window does not fit in int32, and the call only has
    // to return without a message.
    v = h.eval("RANDOM(-2147483648,2147483647,-2147483648)");
    EXPECT_TRUE(h.messages.empty());
}

TEST(Random, GeneratorGivesFifteenBits)
{
    RandomState r;
    random_seed_value(r, 7);
    // Each starts at the opposite end, so the draws pull them apart.
    int lo = 32767, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        int v = random_next15(r);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, 32767);
    // A generator of 14 bits could spread by 16383 at most, so this tells fifteen bits from fewer.
    EXPECT_GT(hi - lo, 30000);
    EXPECT_EQ(random_between(r, 9, 9), 9);
}

}  // namespace
