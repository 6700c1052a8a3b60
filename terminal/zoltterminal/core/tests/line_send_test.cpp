#include "zoltterminal/core/line_send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/pty_module.h"

namespace {

TEST(LineEscapes, Table)
{
    struct Case {
        const char* typed;
        const char* bytes;
    };
    const Case cases[] = {
        {R"(AB\x41\66\\n)", "41 42 41 42 5C 6E"},
        {R"(\x1B)", "1B"},
        {R"(\x4)", "04"},
        {R"(\x41B)", "41 42"},
        {R"(\xG)", "00"},
        {R"(\xG4)", "00"},  // the first is taken whatever it is; no number gives 0
        {R"(\x4G)", "04 47"},
        {R"(\1234)", "7B 34"},
        {R"(\256)", "00"},
        {R"(\999)", "E7"},
        {R"(\27)", "1B"},
        {R"(A\)", "41 5C"},  // a backslash at the end stays
        {R"(\x)", "78"},
        {R"(\q)", "71"},  // before another character the backslash only disappears
        {"plain", "70 6C 61 69 6E"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hex_of(line_resolve_escapes(c.typed)), c.bytes) << c.typed;
}

TEST(SendHistory, NewestFirstPickedMovesUpFiftyKept)
{
    SendHistory h;
    EXPECT_EQ(history_up(h), -1);
    for (int i = 0; i < 3; ++i)
        history_add(h, "line" + std::to_string(i));
    EXPECT_THAT(h.lines, ::testing::ElementsAre("line2", "line1", "line0"));
    // Up walks to older entries and wraps.
    EXPECT_EQ(history_up(h), 0);
    EXPECT_EQ(history_up(h), 1);
    EXPECT_EQ(history_up(h), 2);
    EXPECT_EQ(history_up(h), 0);
    EXPECT_EQ(history_up(h), 1);
    // Sending the picked entry moves it to the top instead of doubling it.
    history_add(h, "line1");
    EXPECT_THAT(h.lines, ::testing::ElementsAre("line1", "line2", "line0"));
    EXPECT_EQ(h.selected, -1);
    for (int i = 3; i < 60; ++i)
        history_add(h, "line" + std::to_string(i));
    EXPECT_EQ(h.lines.size(), SEND_HISTORY_MAX);
    EXPECT_EQ(h.lines.front(), "line59");
    EXPECT_EQ(h.lines.back(), "line10");
}

}  // namespace

namespace {

TEST(PickLists, CommandPartsAndParameters)
{
    EXPECT_EQ(pick_command_part("#TA (off)"), "#TA");
    EXPECT_EQ(hex_of(line_resolve_escapes(pick_command_part(PICK_TERMINAL_ITEMS[3]))), "0A 0D");
    EXPECT_EQ(hex_of(line_resolve_escapes(pick_command_part(PICK_TERMINAL_ITEMS[2]))), "0C");
    EXPECT_EQ(pick_command_part("no explanation"), "no explanation");
    EXPECT_EQ(pick_with_parameter("#MN x", "5"), "#MN5,");
    EXPECT_EQ(pick_with_parameter("#MN x", "000"), "#MN000,");
    EXPECT_EQ(pick_with_parameter("#YH x", ""), "#YH,");
    EXPECT_EQ(pick_with_parameter("#DL", "5"), "");
}

}  // namespace
