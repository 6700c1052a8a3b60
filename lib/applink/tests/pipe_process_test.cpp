// The link between real programs: pipe_peer plays a simulator and a compiler.
#include "applink/app_window.h"
#include "applink/pipe_msg.h"
#include "applink/pipe_pack.h"
#include "applink/pipe_post.h"
#include "applink/pipe_read.h"
#include "applink/pipe_text.h"

#include "../../proglink/tests/link_testkit.h"
#include "helpers/pipe_peer_msgs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <atomic>
#include <deque>
#include <map>
#include <thread>

namespace {

// Where the files named in the messages would lie (only their names travel).
const std::string SAMPLE_DIR =
    (std::filesystem::temp_directory_path() / "dms-sample").string() + "/";

// The test's own window: records plain messages and assembles texts.
struct Window {
    LinkPtr link;
    uint32_t self = 0;
    std::vector<LinkMessage> msgs;
    std::vector<PipeText> texts;
    // The limit on a text's length; it is larger than the 255 the peer uses, so what the peer
    // accepted and sends back fits here.
    PipeTextAssembler assembler{511};

    // The handler keeps a pointer to this object, so a Window has to stay where it was
    // constructed; copying or moving it would leave the handler writing to the old place.
    explicit Window(LinkPtr l) : link(std::move(l))
    {
        self = link_create(*link, "PipeTest", "pipe test", [this](const LinkMessage& m) -> int32_t {
            PipeText t;
            PipeFeed f = pipe_text_feed(assembler, m, t);
            if (f == PipeFeed::TEXT)
                texts.push_back(t);
            else if (f == PipeFeed::OTHER)
                msgs.push_back(m);
            return 0;
        });
    }
    // Decimal, because pipe_peer reads its window argument with base 10.
    std::string handle() const { return std::to_string(self); }
    // Gives the first recorded message with this number, or null. The pointer leads into msgs, so
    // it is good just until the next message is recorded or the list is cleared.
    const LinkMessage* find(uint32_t msg) const
    {
        for (auto& m : msgs)
            if (m.msg == msg)
                return &m;
        return nullptr;
    }
};

}  // namespace

using PipeProcesses = LinkDirFixture;

TEST_F(PipeProcesses, SimulatorFoundByClassGetsTextsAndBytesInOrder)
{
    Window w(open_link());
    pid_t sim = spawn("pipe_peer", {"sim", w.handle(), "LOM436-D"});
    ASSERT_TRUE(pump_until(*w.link, [&] { return w.find(PIPE_PEER_READY); }));

    // The compiler's hand-off: find the model's window, bring it to the front, post the path.
    uint32_t h = app_find_class(*w.link, "LOM436-D");
    // The peer reports its own window in wparam, which gives an independent value to compare the
    // lookup by class with.
    ASSERT_EQ(h, w.find(PIPE_PEER_READY)->wparam);
    EXPECT_EQ(app_find_simulators(*w.link), std::vector<std::string>{"LOM436-D"});
    ASSERT_TRUE(app_bring_to_front(*w.link, h));
    ASSERT_TRUE(pipe_post_open(*w.link, h, SAMPLE_DIR + "demo.EEP"));
    // Seven bytes, one more than a chunk holds, so they travel as messages of 6 and 1. The last
    // byte is zero and must be kept.
    const uint8_t bytes[] = {0x1B, 0x3F, 0x41, 0x1B, 'D', 'L', 0x00};
    ASSERT_TRUE(pipe_post_bytes(*w.link, h, bytes));
    // A second start's hand-over (app_single_instance) and a name from another program.
    ASSERT_TRUE(
        link_post_batch(*w.link, h, pipe_text_messages(SAMPLE_DIR + "pic.bmp", PIPE_TEXT_DROP)));
    // A name has to be bare. This one contains a path, so the peer's assembler refuses it and the
    // peer reports that as a line starting with "refused: ".
    ASSERT_TRUE(link_post_batch(*w.link, h, pipe_text_messages("../escape", PIPE_TEXT_NAME)));

    // The refused name was posted last. Once its report is here, the bytes posted before it have
    // been echoed and lie in the peer's output ring, so the checks below need no further wait.
    ASSERT_TRUE(pump_until(*w.link, [&] { return w.texts.size() == 3; }));
    EXPECT_TRUE(w.find(PIPE_PEER_ACTIVATED));
    EXPECT_EQ(w.texts[0].text, SAMPLE_DIR + "demo.EEP");
    EXPECT_EQ(w.texts[0].code, uint32_t(PIPE_TEXT_OPEN));
    EXPECT_EQ(w.texts[1].text, SAMPLE_DIR + "pic.bmp");
    EXPECT_EQ(w.texts[1].code, uint32_t(PIPE_TEXT_DROP));
    EXPECT_EQ(w.texts[2].text.rfind("refused: base name", 0), 0u) << w.texts[2].text;
    std::vector<uint32_t> byte_msgs;
    for (const LinkMessage& m : w.msgs)
        if (m.msg >= PIPE_MSG_BYTES && m.msg <= PIPE_MSG_BYTES_LAST)
            byte_msgs.push_back(m.msg - PIPE_WM_USER);
    EXPECT_EQ(byte_msgs, (std::vector<uint32_t>{6, 1}));

    // Reading back: 7 bytes wait and 3 keys; the key count must not count as bytes.
    bool ok = false;
    // The answer holds the waiting bytes in its low 24 bits and the waiting keys in the top 8:
    // here 7 | 3 << 24, or 0x03000007.
    int32_t poll = link_send(*w.link, h, PIPE_MSG_POLL, 0, w.self, 1000, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(pipe_poll_bytes(poll), 7u);
    EXPECT_EQ(pipe_poll_keys(poll), 3u);
    std::vector<uint8_t> out = pipe_read_output(*w.link, h, w.self, 1000);
    EXPECT_EQ(out, std::vector<uint8_t>(std::begin(bytes), std::end(bytes)));
    EXPECT_EQ(link_send(*w.link, h, PIPE_MSG_READ_KEY, 0, w.self), '1');

    // Asks the peer to leave its loop; exit code 0 tells this from its other endings, such as 6
    // when the test's window is gone.
    ASSERT_TRUE(link_post(*w.link, h, PIPE_PEER_QUIT, 0, 0));
    EXPECT_EQ(wait_exit(sim), 0);
}

TEST_F(PipeProcesses, ReadingTenBytesTakesFourFourAndTwo)
{
    Window w(open_link());
    // A simulator of our own in this process, with 10 bytes and 2 keys waiting.
    LinkPtr sim_link = open_link();
    // Records how many bytes each read message asked for, which shows how the reader divides its
    // work.
    std::vector<uint32_t> reads;
    std::deque<uint8_t> output = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    uint32_t sim = link_create(*sim_link, "Zolt436-D", "QV Zolt436-D simulator",
                               [&](const LinkMessage& m) -> int32_t {
                                   if (m.msg == PIPE_MSG_POLL)
                                       return int32_t(output.size() | 2u << 24);
                                   // The message number itself carries the request: its distance
                                   // from PIPE_MSG_POLL is the number of bytes wanted, at most
                                   // four since they return in one 32-bit answer.
                                   uint32_t n = m.msg - PIPE_MSG_POLL;
                                   reads.push_back(n);
                                   uint8_t got[4] = {};
                                   for (uint32_t i = 0; i < n; ++i) {
                                       got[i] = output.front();
                                       output.pop_front();
                                   }
                                   return pipe_bytes_to_int(got, n);
                               });
    std::atomic<bool> stop{false};
    // pipe_read_output waits for answers, so the simulator's link has to be pumped by another
    // thread.
    std::thread server([&] {
        while (!stop)
            link_pump(*sim_link, 5);
    });
    // 100 bytes are allowed but 10 are waiting, so the reads are 4, 4 and 2.
    std::vector<uint8_t> out = pipe_read_output(*w.link, sim, w.self, 100);
    // Refilled between two calls, while no request is on its way that would make the serving
    // thread touch the queue.
    output = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    std::vector<uint8_t> fewer = pipe_read_output(*w.link, sim, w.self, 5);  // at most wanted
    stop = true;
    server.join();
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(fewer, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
    // The last two entries belong to the second call: five wanted bytes are read as 4 and 1, and
    // the other five stay in the queue.
    EXPECT_EQ(reads, (std::vector<uint32_t>{4, 4, 2, 4, 1}));

    EXPECT_EQ(pipe_poll_bytes(int32_t(0x03000000)), 0u);  // keys only, no bytes
    EXPECT_EQ(pipe_poll_bytes(int32_t(0xFF000010)), 0x10u);
    // As a signed number this answer is negative; the key count must still come out as 255,
    // without the sign spreading into it.
    EXPECT_EQ(pipe_poll_keys(int32_t(0xFF000010)), 0xFFu);
    link_destroy(*sim_link, sim);
    EXPECT_TRUE(pipe_read_output(*w.link, sim, w.self, 10).empty());  // gone: nothing
}

TEST_F(PipeProcesses, SecondInstanceHandsItsArgumentToTheFirstAndEnds)
{
    Window w(open_link());
    // A first instance given an argument posts it to the test itself, so READY and one text
    // together show that it is fully up.
    pid_t first = spawn("pipe_peer", {"sim", w.handle(), "LOM450-E", "/data/first.EEP"});
    ASSERT_TRUE(
        pump_until(*w.link, [&] { return w.find(PIPE_PEER_READY) && w.texts.size() == 1; }));
    EXPECT_EQ(w.texts[0].text, "/data/first.EEP");
    // The space in the name shows that the argument is handed over as one piece.
    pid_t second = spawn("pipe_peer", {"sim", w.handle(), "LOM450-E", "/data/second file.EEP"});
    EXPECT_EQ(wait_exit(second), 0);
    // Both effects come from the first instance: it echoes the text it was handed and reports
    // being brought to the front.
    ASSERT_TRUE(
        pump_until(*w.link, [&] { return w.texts.size() == 2 && w.find(PIPE_PEER_ACTIVATED); }));
    EXPECT_EQ(w.texts[1].text, "/data/second file.EEP");
    EXPECT_EQ(w.texts[1].code, uint32_t(PIPE_TEXT_DROP));
    EXPECT_EQ(app_find_simulators(*w.link).size(), 1u);  // still one window of the model

    // Racing starts: of several programs started at once exactly one stays.
    ASSERT_TRUE(link_post(*w.link, w.find(PIPE_PEER_READY)->wparam, PIPE_PEER_QUIT, 0, 0));
    // The old instance has to be gone before the lists are cleared, or its late messages could be
    // counted with those of the race.
    EXPECT_EQ(wait_exit(first), 0);
    w.msgs.clear();
    w.texts.clear();
    std::vector<pid_t> racers;
    for (int i = 0; i < 4; ++i)
        racers.push_back(
            spawn("pipe_peer", {"sim", w.handle(), "LOM422-C", "race" + std::to_string(i)}));
    // Four texts whoever wins: the winner posts its own argument and echoes the three it is
    // handed.
    ASSERT_TRUE(pump_until(*w.link, [&] { return w.texts.size() == 4; }));
    // The ones that handed over end; the first stays.
    size_t ended = 0;
    // Ended programs are collected by repeated polling, since which of the four stays is not known
    // beforehand.
    EXPECT_TRUE(eventually([&] {
        for (pid_t& pid : racers)
            if (pid > 0 && wait_exit(pid, 0) == 0) {
                // Zero marks a program as collected, so that later rounds neither wait for it
                // again nor count it twice.
                pid = 0;
                ++ended;
            }
        return ended == racers.size() - 1;
    }));
    // Gives a second READY the time to show up; without this pause the count of one below could
    // pass too early.
    link_pump(*w.link, 50);
    EXPECT_EQ(std::count(racers.begin(), racers.end(), 0), 3);
    EXPECT_EQ(std::count_if(w.msgs.begin(), w.msgs.end(),
                            [](auto& m) { return m.msg == PIPE_PEER_READY; }),
              1);
}

TEST_F(PipeProcesses, LinesOfTwoCompilersArriveWholeAndNoneIsLostWhenTheyEnd)
{
    Window w(open_link());
    // Each compiler sends 300 lines and a closing "R E A D Y", so 2 * 301 = 602 texts are awaited.
    constexpr int LINES = 300;
    pid_t a = spawn("pipe_peer", {"lines", w.handle(), "A", std::to_string(LINES)});
    pid_t b = spawn("pipe_peer", {"lines", w.handle(), "B", std::to_string(LINES)});
    ASSERT_TRUE(pump_until(*w.link, [&] { return w.texts.size() == 2 * (LINES + 1); }));
    EXPECT_EQ(wait_exit(a), 0);
    EXPECT_EQ(wait_exit(b), 0);
    // The next line number expected from each sender. The two streams may mix in any way, but
    // within one sender a lost, doubled or swapped line breaks the count.
    std::map<std::string, int> next;
    int ready = 0;
    for (const PipeText& t : w.texts) {
        ASSERT_EQ(t.code, uint32_t(PIPE_TEXT_LINE));
        if (t.text == "R E A D Y") {
            ++ready;
            continue;
        }
        // The sender's letter follows the seven characters of "sender ".
        std::string who = t.text.substr(7, 1);
        // Comparing the whole text also catches chunks of the two senders mixed into one line.
        EXPECT_EQ(t.text, "sender " + who + " line " + std::to_string(next[who]) +
                              ": --->ERROR in file <demo.lmc>");
        ++next[who];
    }
    EXPECT_EQ(ready, 2);
    // The totals confirm that the lines sent just before each program ended arrived as well.
    EXPECT_EQ(next["A"], LINES);
    EXPECT_EQ(next["B"], LINES);
}
