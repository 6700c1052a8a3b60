// Report channels: error blocks, the empty line before the first error after normal
// output, the editor and log channels, bare errors outside a source.
#include <gtest/gtest.h>

#include "frontend/report.h"
#include "support/test_profile.h"

// Runs small sources, or calls the report functions directly, and compares the exact text that
// reaches the log, the editor and the console. The rule behind most of the expected texts is a
// state kept for each channel: the first error after normal output puts an empty line in front,
// further errors do not, and normal output on that channel ends the block. The direct calls need
// fresh() first, as it makes the context that they report to.
TEST(Report, TwoErrorsInARowShareOneLeadingEmptyLine)
{
    FrontTest t;
    t.write("main.src", "ZOLT418-C\r\nBAD1\r\nBAD2 x\r\n");
    // The run returns 1 although two errors are found, so the result is not the error count.
    EXPECT_EQ(t.run({"-m5", "main.src"}), 1);
    // The empty line between the blocks is the end of the first one, not a new lead for the
    // second. The two before the total are the end of the last block and the total's own lead.
    const std::string expected_log = "Test compiler\r\n"
                                     "Open File <main.src>\r\n"
                                     "\r\n"
                                     "--->ERROR in file <main.src>\r\n"
                                     "--->LINE 2: Unknown Command !\r\n"
                                     "---> BAD1\r\n"
                                     "\r\n"
                                     "--->ERROR in file <main.src>\r\n"
                                     "--->LINE 3: Unknown Command !\r\n"
                                     "---> BAD2 x\r\n"
                                     "\r\n"
                                     "\r\n"
                                     "---> found 2 Errors !\r\n";
    EXPECT_EQ(t.log(), expected_log);
    // The editor gets the same blocks without the echoed line, each text as one post.
    const std::string expected_editor = "[Test compiler\r\n]\n"
                                        "[Open File <main.src>\r\n]\n"
                                        "[\r\n]\n"
                                        "[--->ERROR in file <main.src>\r\n]\n"
                                        "[--->LINE 2: Unknown Command !\r\n]\n"
                                        "[\r\n]\n"
                                        "[--->ERROR in file <main.src>\r\n]\n"
                                        "[--->LINE 3: Unknown Command !\r\n]\n"
                                        "[\r\n]\n"
                                        "[\r\n---> found 2 Errors !\r\n]\n"
                                        "[E R R O R]\n";
    EXPECT_EQ(t.host.editor, expected_editor);
    // The console leaves out the "Open File" line and is the only channel that ends with the hint
    // to the log file.
    EXPECT_EQ(
        t.host.console,
        "Test compiler\r\n"
        "\r\n--->ERROR in file <main.src>\r\n--->LINE 2: Unknown Command !\r\n---> BAD1\r\n\r\n"
        "--->ERROR in file <main.src>\r\n--->LINE 3: Unknown Command !\r\n---> BAD2 x\r\n\r\n"
        "\r\n---> found 2 Errors !\r\n---> see File <main.log>\r\n");
}

TEST(Report, InfoBetweenErrorsBringsTheEmptyLineBack)
{
    FrontTest t;
    t.write("main.src", "BAD1\nINFO 'hi'\nBAD2\n");
    EXPECT_EQ(t.run({"main.src"}), 1);
    // "hi" is normal output and ends the first block, so BAD2 gets an empty line in front again.
    // Without INFO the two blocks would follow each other directly.
    const std::string expected =
        "Test compiler\r\n"
        "Open File <main.src>\r\n"
        "\r\n"
        "--->ERROR in file <main.src>\r\n--->LINE 1: Unknown Command !\r\n---> BAD1\r\n\r\n"
        "hi\r\n"
        "\r\n"
        "--->ERROR in file <main.src>\r\n--->LINE 3: Unknown Command !\r\n---> BAD2\r\n\r\n"
        "\r\n---> found 2 Errors !\r\n";
    EXPECT_EQ(t.log(), expected);
}

TEST(Report, ChannelsFollowTheMask)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    // No editor window and no log: only the console hears anything.
    report_output(ctx, "a", REPORT_ALL);
    // b opens the console's block and gets the line break. c does not go to the console, and d and
    // f find the block still open, so they follow without another break.
    report_error_output(ctx, "b", REPORT_ALL);
    report_error_output(ctx, "c", REPORT_EDITOR | REPORT_LOG);
    report_error_output(ctx, "d", REPORT_CONSOLE);
    report_output(ctx, "e", REPORT_EDITOR);
    report_error_output(ctx, "f", REPORT_CONSOLE);
    EXPECT_EQ(t.host.console,
              "a\r\nbdf");  // e went to the editor only: the console stays in its block
    EXPECT_EQ(t.host.editor, "");
    // Each channel keeps its own error-block flag.
    ctx.options.editor_window = 9;
    report_error_output(ctx, "g", REPORT_EDITOR);
    report_error_output(ctx, "h", REPORT_ALL);
    EXPECT_EQ(t.host.editor, "[\r\n]\n[g]\n[h]\n");
    EXPECT_EQ(t.host.console, "a\r\nbdfh");
}

TEST(Report, ErrorOutsideASourceIsBareAndCounted)
{
    FrontTest t;
    CompileContext& ctx = t.fresh();
    report_error(ctx, "Cannot write File x !");
    EXPECT_EQ(ctx.error_count, 1);
    // No file name, line number or closing line break is added to the message.
    EXPECT_EQ(t.host.console, "\r\nCannot write File x !");
    // A long message is kept whole.
    std::string long_message(3000, 'm');
    report_error(ctx, long_message);
    EXPECT_EQ(ctx.error_count, 2);
    // 2 for the one leading line break, 21 for the first message and 3000 for the second, which
    // stays in the same block and gets no break of its own.
    EXPECT_EQ(t.host.console.size(), 2u + 21 + 3000);
}

TEST(Report, IncludeErrorNamesTheIncludedFileAndLine)
{
    FrontTest t;
    std::string lines;
    for (int i = 1; i < 12; ++i)
        lines += "; comment " + std::to_string(i) + "\n";
    t.write("main.src", "; first\nINCLUDE <inc.lmi>\nBAD\n");
    t.write("inc.lmi", lines + "WRONG 12\n");
    EXPECT_EQ(t.run({"main.src"}), 1);
    std::string log = t.log();
    EXPECT_NE(log.find("--->ERROR in file <" + t.work +
                       "/inc.lmi>\r\n--->LINE 12: Unknown Command !\r\n---> WRONG 12\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("--->ERROR in file <main.src>\r\n--->LINE 3: Unknown Command !"),
              std::string::npos)
        << log;
}
