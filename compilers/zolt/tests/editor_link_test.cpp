// The Zoltcompiler program with an editor window: every report line and the final line
// arrive over the program link as compiler lines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "eventually.h"
#include "golden.h"
#include "proglink/link_core.h"
#include "applink/pipe_msg.h"
#include "applink/pipe_text.h"
#include "platform/process.h"

// Plays the editor's side of a compile: a window on a private link directory collects the text
// lines that a real Zoltcompiler process sends, and the test compares them with the report
// expected for a source with one bad command. The link directory goes to the child through
// DMS_LINK_DIR and the window's number through -m, so both have to exist before the child starts.
TEST(EditorLink, LinesAndFinalLineReachTheEditor)
{
    TempDir dir;
    const std::string link_dir = dir.path + "/link";
    ASSERT_EQ(mkdir(link_dir.c_str(), 0700), 0);
    setenv("DMS_LINK_DIR", link_dir.c_str(), 1);
    LinkPtr link = link_open(link_dir);
    ASSERT_TRUE(link);

    PipeTextAssembler assembler;
    std::vector<std::string> lines;
    uint32_t editor =
        link_create(*link, "LomEditorWndClass", "LomEditor", [&](const LinkMessage& m) {
            // The assembler lives outside the handler, so its state carries over from one message
            // to the next; a line is stored only once the feed reports a text with the line code.
            PipeText text;
            if (pipe_text_feed(assembler, m, text) == PipeFeed::TEXT && text.code == PIPE_TEXT_LINE)
                lines.push_back(text.text);
            return 0;
        });
    ASSERT_NE(editor, 0u);

    golden_write_file(dir.path + "/main.zmc", "ZOLT418-C\r\nBAD 1\r\n");
    std::vector<std::string> argv = {std::string(DMS_BIN_DIR) + "/Zoltcompiler",
                                     "-m" + std::to_string(editor), "main.zmc"};
    ProcStart child = proc_start(argv, dir.path, ProcMode::Waitable);
    ASSERT_TRUE(child.ok()) << platform_failure_text(child.failure);
    int code = PROC_STILL_RUNNING;
    auto pump = [&] { link_pump(*link, 10); };
    // The wait for the child has a zero timeout so that the link is pumped between the polls.
    eventually([&] { return (code = proc_wait(child.pid, 0)) != PROC_STILL_RUNNING; },
               std::chrono::seconds(60), pump);
    EXPECT_EQ(code, 1);
    // What it posted before it ended is all there; the last line closes the report.
    eventually([&] { return !lines.empty() && lines.back() == "E R R O R"; }, EVENTUALLY_DEADLINE,
               pump);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "E R R O R");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "--->LINE 2: Unknown Command !\r\n"),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Open File <main.zmc>\r\n"), lines.end());
}
