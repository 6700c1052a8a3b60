// Character-code definition lines.
#include <gtest/gtest.h>

#include "frontend/expr_context.h"
#include "support/test_profile.h"

namespace {

// Compiles one definition line per case through the front end, then maps a text through the table
// it left. In the first case 'a', 'b' and 'c' take $41, 'B' and 'C' in turn, so "cab" maps to
// "CAB". A refused line must leave the table as it was, so there text and expected are equal:
// 'ab'=65 offers one code for two characters.
TEST(CodeTableLine, DefinesCodesOrRefusesWithoutChange)
{
    const std::string refused =
        "valid syntax to define new character codes write e.g. 'a'=65  or  'abc'=$41,'BC'";
    struct Case {
        const char* line;
        const char* text;      // characters looked up afterwards
        const char* expected;  // their codes in table 1
        bool ok;
    } cases[] = {
        {"'abc'=$41,'BC'", "cab", "CAB", true},
        {"   \"xy\" = 'Y',{58}", "xy", "YX", true},  // indented, double quotes
        {"'='=$3F", "=", "?", true},                 // the '=' behind the closing quote counts
        {"'\"'=39", "\"", "'", true},
        {"'' =", "a", "a", true},  // nothing to define
        {"'ab'=65", "ab", "ab", false},
        {"'ab", "ab", "ab", false},
        {"'ab'", "ab", "ab", false},
        {"'a'=1,2", "a", "a", false},
    };
    for (const Case& c : cases) {
        FrontTest t;
        t.write("main.src", std::string(c.line) + "\n");
        t.run({"main.src"});
        EXPECT_EQ(t.ctx->error_count, c.ok ? 0 : 1) << c.line;
        if (!c.ok) {
            EXPECT_NE(t.log().find(refused), std::string::npos) << c.line;
        }
        // The lookups need the codes this run defined, so the state comes from the context of the
        // run.
        ExprState& s = expr_context_begin(*t.ctx);
        std::string mapped;
        for (const char* p = c.text; *p; ++p)
            mapped += char(code_table_map(s.codes, uint8_t(*p)));
        EXPECT_EQ(mapped, c.expected) << c.line;
        EXPECT_TRUE(s.codes.translate) << c.line;  // translation is on again afterwards
    }
}

}  // namespace
