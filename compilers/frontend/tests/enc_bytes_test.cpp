// Parameter lists under each way a build writes them: {hex} pairs and their escapes,
// string constants, quotes, the end of a list and its maximum.
#include <gtest/gtest.h>

#include "frontend/enc_bytes.h"
#include "support/test_profile.h"

namespace {

// Holds copies of what a read left behind, because the context it came from ends with read_list.
struct ListResult {
    std::vector<uint8_t> bytes;
    size_t count;
    std::string rest;  // the line from the cursor on
    int errors;
};

// Runs one parser directly on a line, without a source file: parse_string_tail when tail is set,
// else parse_byte_list.
ListResult read_list(const CompilerProfile& profile, const std::string& line, size_t max,
                     bool tail = false)
{
    CapturedHost host;
    CompileContext ctx(profile, host.io("/nonexistent"));
    ctx.line = line;
    ctx.cursor = 0;
    ListResult r;
    r.count = tail ? parse_string_tail(ctx, r.bytes, max) : parse_byte_list(ctx, r.bytes, max);
    // The cursor may stand behind the end of the line, and substr throws for such a position, so
    // it is limited to the line's size.
    r.rest = ctx.line.substr(std::min(ctx.cursor, ctx.line.size()));
    r.errors = ctx.error_count;
    return r;
}

std::vector<uint8_t> b(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

// The test profile with only its parameter-list dialect exchanged. It may be passed on as a
// temporary, since read_list keeps no reference to it in its result.
CompilerProfile with_dialect(EncDialect dialect)
{
    CompilerProfile p = test_profile();
    p.enc_dialect = dialect;
    return p;
}

}  // namespace

// Expects no error even for odd lists. In braces two hex digits make a byte and a lone digit makes
// none; a blank ends the pairs, so {41 7E} gives only $41 while the cursor still passes the '}'. A
// byte from the escaped set gets $5C in front, so {417E} gives three bytes.
TEST(EncBytes, ListsOfTheFullDialect)
{
    struct Case {
        const char* line;
        // Limits the bytes stored, not the items read: with 2, the list 1,2,3,4 stops in front of
        // ",3,4".
        size_t max;
        std::vector<uint8_t> bytes;
        const char* rest;
    } cases[] = {
        {"1,2 , 3", 999, b({1, 2, 3}), ""},
        {"1,2;3", 999, b({1, 2}), ";3"},
        {"1,2<f.bin>", 999, b({1, 2}), "<f.bin>"},
        {"1,2,3,4", 2, b({1, 2}), ",3,4"},
        {"'abc',\"d'e\"", 999, b({'a', 'b', 'c', 'd', '\'', 'e'}), ""},
        {"'abcdef' 7", 3, b({'a', 'b', 'c'}), " 7"},  // the rest of the text is skipped
        {"'open", 999, b({'o', 'p', 'e', 'n'}), ""},
        {"{417E}", 999, b({0x41, 0x5C, 0x7E}), ""},
        {"{41 7E}", 999, b({0x41}), ""},
        {"{4}", 999, b({}), ""},
        {"{41}{42},3", 999, b({0x41, 0x42, 3}), ""},
        {"{4", 999, b({}), ""},
        {"{7E26407C5C}", 999, b({0x5C, 0x7E, 0x5C, 0x26, 0x5C, 0x40, 0x5C, 0x7C, 0x5C, 0x5C}), ""},
        {"$41+1", 999, b({0x42}), ""},
        {"", 999, b({}), ""},
    };
    for (const Case& c : cases) {
        ListResult r = read_list(test_profile(), c.line, c.max);
        EXPECT_EQ(r.bytes, c.bytes) << c.line;
        EXPECT_EQ(r.count, c.bytes.size()) << c.line;
        EXPECT_EQ(r.rest, c.rest) << c.line;
        EXPECT_EQ(r.errors, 0) << c.line;
    }
}

// The set of escaped characters belongs to the dialect. With '|' and '\' in it, $7E passes
// unchanged and only $7C gets a $5C in front.
TEST(EncBytes, OtherDialects)
{
    EncDialect two_escapes;
    two_escapes.escaped = "|\\";
    EncDialect plain;
    plain.braces = false;
    plain.string_constants = false;
    struct Case {
        EncDialect dialect;
        const char* line;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {two_escapes, "{7E7C}", b({0x7E, 0x5C, 0x7C})},
        {plain, "'a',1", b({'a', 1})},
    };
    for (const Case& c : cases) {
        ListResult r = read_list(with_dialect(c.dialect), c.line, 999);
        EXPECT_EQ(r.bytes, c.bytes) << c.line;
        EXPECT_EQ(r.errors, 0) << c.line;
    }
    // Without braces and string constants, '{' and '!' are no items: reported, never a hang.
    for (const char* line : {"{41}", "!S!"}) {
        ListResult r = read_list(with_dialect(plain), line, 999);
        EXPECT_GE(r.errors, 1) << line;
        EXPECT_EQ(r.rest, "") << line;
    }
}

// A value outside 0..255 is reported once and its low 8 bits are still stored: 300 is $12C and
// gives $2C, -1 gives $FF.
TEST(EncBytes, ByteRangeAndProgress)
{
    struct Case {
        const char* line;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"256", b({0})},
        {"300", b({0x2C})},
        {"-1", b({0xFF})},
    };
    for (const Case& c : cases) {
        ListResult r = read_list(test_profile(), c.line, 999);
        EXPECT_EQ(r.bytes, c.bytes) << c.line;
        EXPECT_EQ(r.errors, 1) << c.line;
    }
    // Characters no item starts with are reported and stepped over: the list always ends.
    for (const char* line : {")", "))),1", "!", "!x", "!STR(", "}"}) {
        ListResult r = read_list(test_profile(), line, 999);
        EXPECT_GE(r.errors, 1) << line;
        EXPECT_EQ(r.rest, "") << line;
    }
}

// A text tail loses its trailing 13, 10 and 0 bytes and then gets one closing 0, while a leading
// 13 stays. The closing 0 is counted in the result but not against max: 'abc' with a maximum of 2
// gives a, b, 0, a count of 3.
TEST(EncBytes, TextTail)
{
    struct Case {
        const char* line;
        size_t max;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"'Hi'", 999, b({'H', 'i', 0})},
        {"'Hi',13,10,0,13", 999, b({'H', 'i', 0})},
        {"13,'x',10", 999, b({13, 'x', 0})},
        {"", 999, b({0})},
        {"0,0", 999, b({0})},
        {"'abc'", 2, b({'a', 'b', 0})},
    };
    for (const Case& c : cases) {
        ListResult r = read_list(test_profile(), c.line, c.max, true);
        EXPECT_EQ(r.bytes, c.bytes) << c.line;
        EXPECT_EQ(r.count, c.bytes.size()) << c.line;
    }
}
