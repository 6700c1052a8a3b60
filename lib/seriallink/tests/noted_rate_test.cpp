// A line's note at a rate the port cannot be set to: the port's reason is said once and the
// note stays as it was; a port that has gone meanwhile ends it as in the wait.
#include "seriallink/module_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seriallink/com_link.h"
#include "seriallink/line_note.h"
#include "support/pty_module.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// A port on a pseudo-terminal at 9600 whose note says an earlier raw send at 1200 left the
// module inside a command, the line busy for another 20 s.
struct NotedAt1200 {
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    LineNote note;
    std::vector<std::string> notices;
    ModuleLink ml{.pc = &pc};

    NotedAt1200()
    {
        pc.handshake = 0;
        if (!com_open(pc, 3, 9600)) {
            ADD_FAILURE() << com_last_error(pc);
            return;
        }
        note.rate = 1200;
        note.boot = line_note_boot();
        note.device = pc.opened.rdev;
        note.made_ns = pc.opened.made_ns;
        note.busy_until_ms = line_note_now_ms() + 20000;
        note.fill = UploadFill{.bytes = 40};
        note.most = UploadFill{.bytes = 256};
        std::string why;
        if (!line_note_store(pc, note, &why))
            ADD_FAILURE() << why;
        ml.notice = [this](const std::string& text) { notices.push_back(text); };
    }
};

TEST(NotedRate, ARateThePortDoesNotTakeIsSaidWithItsReason)
{
    struct Case {
        const char* name;
        bool refused;        // the driver turns the rate down; else setting it fails
        const char* reason;  // what the notice names
    };
    const Case cases[] = {
        {"refused", true, "(the port does not take 1200 baud)"},
        {"failed", false, "(cannot set 1200 baud: cannot set up "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotedAt1200 line;
        PortConfig& pc = line.pc;
        ASSERT_TRUE(com_is_open(pc));
        if (c.refused)
            pc.dev.refuses_rate = [](int baud) { return baud == 1200; };
        else
            pc.dev.fails_rate = [](int baud) { return baud == 1200; };
        const NotedLine done = module_link_complete_noted(line.ml);
        EXPECT_TRUE(done.noted);
        EXPECT_FALSE(done.lost);
        EXPECT_FALSE(done.filled);
        ASSERT_EQ(line.notices.size(), 1u) << ::testing::PrintToString(line.notices);
        const std::string& said = line.notices[0];
        EXPECT_THAT(said, HasSubstr("line note " + line_note_path(pc) + " not followed "));
        EXPECT_THAT(said, HasSubstr(c.reason));
        EXPECT_THAT(said, HasSubstr("not completed"));
        // Nothing went, the port is as it was, and the note stays for a port that takes it.
        EXPECT_EQ(com_get_baud(pc), 9600);
        EXPECT_EQ(pc.written, 0u);
        LineNote kept;
        ASSERT_TRUE(line_note_load(pc, kept));
        EXPECT_EQ(kept.busy_until_ms, line.note.busy_until_ms);
        EXPECT_EQ(kept.fill, line.note.fill);
        EXPECT_EQ(kept.rate, 1200);
    }
}

// The line's far end closes before the port takes the note's rate: the port's end, not a rate
// it refuses.
TEST(NotedRate, APortGoneAtTheRateChangeIsLost)
{
    NotedAt1200 line;
    ASSERT_TRUE(com_is_open(line.pc));
    line.pty.close_master();
    const NotedLine done = module_link_complete_noted(line.ml);
    EXPECT_TRUE(done.lost);
    EXPECT_FALSE(done.filled);
    EXPECT_THAT(line.notices, IsEmpty());
}

}  // namespace
