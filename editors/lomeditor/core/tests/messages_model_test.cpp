/*
 * Checks the list of messages a compiler posts: errors are recorded as lines arrive, and the
 * closing "found" line selects the first one. From then on stepping and clicking move the
 * selection, and each returns a jump with the message line, the source file and the source line.
 * The label and the enabled state of the two buttons follow that same selection.
 */
#include "lomeditor/core/messages_model.h"

#include <gtest/gtest.h>

namespace {
// What a compiler with three errors reports, line by line.
void three_errors(MessagesModel& m, ErrorJump* summary)
{
    messages_add_line(m, "Open File <main.lmc>\r\n");
    for (int i : {4, 9, 12}) {
        messages_add_line(m, "\r\n");
        messages_add_line(m, "--->ERROR in file <" + std::string(300, 'd') + "/main.lmc>\r\n");
        messages_add_line(m, "--->LINE " + std::to_string(i) + ": Unknown Command !\r\n");
        messages_add_line(m, "\r\n");
    }
    *summary = messages_add_line(m, "\r\n---> found 3 Errors !\r\n");
}
}  // namespace

TEST(MessagesModel, ErrorsCountedThenSteppedThrough)
{
    MessagesModel m;
    messages_add_line(m, "Open File <main.lmc>\r\n");
    EXPECT_EQ(messages_label(m), "");
    messages_add_line(m, "\r\n");
    messages_add_line(m, "--->ERROR in file <a.lmc>\r\n");
    // Until the summary line arrives the label only counts the errors; afterwards it shows the
    // position, as in "Error 1/3".
    EXPECT_EQ(messages_label(m), "1 Errors !");

    MessagesModel t;
    ErrorJump j;
    three_errors(t, &j);
    ASSERT_TRUE(j.valid);
    EXPECT_EQ(j.first_line, 2);
    EXPECT_EQ(j.file, std::string(300, 'd') + "/main.lmc");  // read whole, however long
    EXPECT_EQ(j.source_line, 4);
    EXPECT_TRUE(j.scroll);
    EXPECT_EQ(messages_label(t), "Error 1/3");
    EXPECT_FALSE(messages_up_enabled(t));
    EXPECT_TRUE(messages_down_enabled(t));
    // A step past either end is refused and leaves the selection where it was, so the next step
    // forward reaches the second error.
    EXPECT_FALSE(messages_goto_error(t, -1, true).valid);
    j = messages_goto_error(t, 1, true);
    EXPECT_EQ(j.first_line, 6);
    EXPECT_EQ(j.source_line, 9);
    j = messages_goto_error(t, 1, true);
    EXPECT_EQ(j.source_line, 12);
    EXPECT_EQ(messages_label(t), "Error 3/3");
    EXPECT_FALSE(messages_down_enabled(t));
    EXPECT_FALSE(messages_goto_error(t, 1, true).valid);
    // A click on the second line of the first error selects it, without scrolling.
    j = messages_click(t, 3);
    ASSERT_TRUE(j.valid);
    EXPECT_EQ(j.source_line, 4);
    EXPECT_FALSE(j.scroll);
    EXPECT_EQ(messages_label(t), "Error 1/3");
    EXPECT_FALSE(messages_click(t, 0).valid);
}

TEST(MessagesModel, ErrorLineParsing)
{
    std::string f;
    EXPECT_TRUE(ide_parse_error_file("--->ERROR in file <a b.lmc>\r\n", &f));
    EXPECT_EQ(f, "a b.lmc");
    // A name without its closing bracket runs to the end of the text.
    EXPECT_TRUE(ide_parse_error_file("--->ERROR in file <open", &f));
    EXPECT_EQ(f, "open");
    EXPECT_FALSE(ide_parse_error_file("--->ERROR no file", &f));
    // The arrow, the number and the colon are all required; if one is missing the result is 0,
    // meaning no line.
    EXPECT_EQ(ide_parse_error_line("--->LINE 12: x"), 12);
    EXPECT_EQ(ide_parse_error_line("--->LINE x: x"), 0);
    EXPECT_EQ(ide_parse_error_line("--->LINE 12 x"), 0);
    EXPECT_EQ(ide_parse_error_line("LINE 12:"), 0);
    // An error list is bounded.
    MessagesModel m;
    // An ERROR line counts even without a file or LINE line after it, so five more than the limit
    // arrive here and are not recorded.
    for (size_t i = 0; i < IDE_MAX_ERRORS + 5; ++i)
        messages_add_line(m, "--->ERROR\r\n");
    EXPECT_EQ(m.errors.size(), IDE_MAX_ERRORS);
}
