/*
 * Follows texts and bytes from their split into numbered messages, over a real link between two
 * ends, to the assembler that joins the texts again. The first test looks at the message lists
 * alone, the second at what a receiver gets and at posts to a window that is gone, the third at
 * waiting until posted work has been handled. The expected numbers are offsets from PIPE_WM_USER:
 * for bytes the offset is the chunk length, for text it is 10 plus the length, and a bare 10 opens
 * or closes a text.
 */
#include "applink/pipe_post.h"
#include "applink/pipe_text.h"

#include "../../proglink/tests/link_testkit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

// Reduces messages to their offsets from PIPE_WM_USER, so a whole split can be compared as one
// short list.
static std::vector<uint32_t> numbers(const std::vector<LinkPost>& msgs)
{
    std::vector<uint32_t> out;
    for (const LinkPost& p : msgs)
        out.push_back(p.msg - PIPE_WM_USER);
    return out;
}

TEST(PipeMessages, BytesAndTextsSplitIntoChunks)
{
    const uint8_t three[] = {0x1B, 0x3F, 0x41};
    auto msgs = pipe_bytes_messages(three);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].msg, PIPE_WM_USER + 3);
    EXPECT_EQ(msgs[0].wparam, 0x411Bu);
    EXPECT_EQ(msgs[0].lparam, 0x3Fu);

    // Chunks are filled before a new one starts: 15 bytes are 6 + 6 + 3, or 8 + 7 in the
    // eight-byte form.
    std::vector<uint8_t> fifteen(15, 7);
    EXPECT_EQ(numbers(pipe_bytes_messages(fifteen)), (std::vector<uint32_t>{6, 6, 3}));
    EXPECT_EQ(numbers(pipe_bytes_messages(fifteen, PIPE_CHUNK8)), (std::vector<uint32_t>{8, 7}));
    EXPECT_TRUE(pipe_bytes_messages({}).empty());

    struct Case {
        std::string text;
        int close;
        std::vector<uint32_t> expect;
    };
    // The 13 characters of the first row split into 6 + 6 + 1, hence 16, 16, 11 between the
    // opening and closing 10. A close of -1 leaves the closing message out, and an empty text
    // still has its opening one.
    const Case cases[] = {
        {"C:\\abcd\\de.DF", PIPE_TEXT_LINE, {10, 16, 16, 11, 10}},  // 13 characters
        {"", PIPE_TEXT_DROP, {10, 10}},
        {"", -1, {10}},
        {"123456", PIPE_TEXT_OPEN, {10, 16, 10}},
        {"1234567", -1, {10, 16, 11}},
        {std::string("ab\0cd", 5), PIPE_TEXT_NAME, {10, 12, 10}},  // stops at the NUL
    };
    for (const Case& c : cases) {
        auto text = pipe_text_messages(c.text, c.close);
        EXPECT_EQ(numbers(text), c.expect) << c.text;
        EXPECT_EQ(text.front().wparam, uint32_t(PIPE_TEXT_BEGIN));
        if (c.close > 0) {
            EXPECT_EQ(text.back().wparam, uint32_t(c.close));
        }
    }
    auto line = pipe_text_messages("C:\\abcd\\de.DF", PIPE_TEXT_LINE);
    // Text chunks use the same byte layout as plain bytes: characters 0 and 2 in wparam, 1, 3, 4
    // and 5 in lparam.
    EXPECT_EQ(line[1].wparam, uint32_t('C' | '\\' << 8));
    EXPECT_EQ(line[1].lparam, uint32_t(':' | 'a' << 8 | 'b' << 16 | 'c' << 24));
}

using PipePost = LinkDirFixture;

TEST_F(PipePost, TextsAndBytesArriveExactlyAsPosted)
{
    LinkPtr receiver = open_link(), sender = open_link();
    std::vector<LinkMessage> got;
    uint32_t h =
        link_create(*receiver, "LOM436-D", "QV LOM436-D simulator", [&](const LinkMessage& m) {
            got.push_back(m);
            return 0;
        });
    // An array cannot have zero elements, so the empty span is taken from an array of one.
    const uint8_t none[1] = {};
    EXPECT_TRUE(pipe_post_bytes(*sender, h, std::span(none, 0)));  // posts nothing
    const uint8_t bytes[] = {0x1B, 0x3F, 0x41, 1, 2, 3, 4, 5};
    ASSERT_TRUE(pipe_post_bytes(*sender, h, bytes));
    ASSERT_TRUE(pipe_post_line(*sender, h, "C:\\abcd\\de.DF"));
    ASSERT_TRUE(pipe_post_open(*sender, h, "/tmp/u.DF"));
    ASSERT_TRUE(pipe_post_drop(*sender, h, "a b"));
    ASSERT_TRUE(pipe_post_name(*sender, h, "demo"));
    ASSERT_TRUE(pipe_post_text(*sender, h, "xy"));
    ASSERT_TRUE(pipe_post_bytes8(*sender, h, bytes));
    EXPECT_TRUE(pipe_post_bytes8(*sender, h, std::span(none, 0)));  // posts nothing
    ASSERT_TRUE(pump_until(
        *receiver, [&] { return got.size() >= 20; }, 3000));
    // The wait above ends at the twentieth message; this extra round lets a surplus one arrive and
    // spoil the comparison.
    link_pump(*receiver, 10);
    std::vector<uint32_t> seen;
    for (const LinkMessage& m : got)
        seen.push_back(m.msg - PIPE_WM_USER);
    EXPECT_EQ(seen, (std::vector<uint32_t>{6,  2,               // bytes
                                           10, 16, 16, 11, 10,  // line
                                           10, 16, 13, 10,      // open
                                           10, 13, 10,          // drop
                                           10, 14, 10,          // name
                                           10, 12,              // text, not closed
                                           8}));                // eight-byte form
    EXPECT_EQ(got[0].wparam, 0x411Bu);
    EXPECT_EQ(got[0].lparam, 0x0302013Fu);
    // Bytes 6 and 7 of the eight-byte form in the high half of wParam.
    EXPECT_EQ(got.back().wparam, 0x0504411Bu);
    EXPECT_EQ(got.back().lparam, 0x0302013Fu);

    // The recorded messages are replayed into an assembler. Five texts were posted, but "xy" has
    // no closing message and so yields no finished text, which leaves four.
    PipeTextAssembler assembler(255);
    std::vector<PipeText> texts;
    for (const LinkMessage& m : got) {
        PipeText t;
        if (pipe_text_feed(assembler, m, t) == PipeFeed::TEXT)
            texts.push_back(t);
    }
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, "C:\\abcd\\de.DF");
    EXPECT_EQ(texts[0].code, uint32_t(PIPE_TEXT_LINE));
    EXPECT_EQ(texts[1].text, "/tmp/u.DF");
    EXPECT_EQ(texts[1].code, uint32_t(PIPE_TEXT_OPEN));
    EXPECT_EQ(texts[2].text, "a b");
    EXPECT_EQ(texts[2].code, uint32_t(PIPE_TEXT_DROP));
    EXPECT_EQ(texts[3].text, "demo");
    EXPECT_EQ(texts[3].code, uint32_t(PIPE_TEXT_NAME));

    // With the window destroyed the posting calls must report failure, so a sender can tell that
    // nobody received its data.
    link_destroy(*receiver, h);
    EXPECT_FALSE(pipe_post_line(*sender, h, "gone"));
    EXPECT_FALSE(pipe_post_bytes(*sender, h, bytes));
    EXPECT_FALSE(pipe_post_text(*sender, h, "gone"));
    EXPECT_FALSE(pipe_post_drop(*sender, h, "gone"));
    EXPECT_FALSE(pipe_post_name(*sender, h, "gone"));
    EXPECT_FALSE(pipe_post_bytes8(*sender, h, bytes));
}

// A sender learns that its posts were handled: the answer to PIPE_MSG_SYNC comes after them.
TEST_F(PipePost, WaitingForTheReceiverToHandleWhatWasPosted)
{
    LinkPtr receiver = open_link(), sender = open_link();
    // Atomic because the handler counts on the serving thread while the test reads on its own.
    std::atomic<int> opened{0};
    PipeTextAssembler assembler(255);
    const uint32_t h = link_create(*receiver, "Zolt436-D", "sim", [&](const LinkMessage& m) {
        PipeText t;
        if (pipe_text_feed(assembler, m, t) == PipeFeed::TEXT && t.code == PIPE_TEXT_OPEN)
            ++opened;
        return 0;
    });
    std::atomic<bool> stop{false};
    // The receiver needs a thread of its own: pipe_wait_handled blocks this one until the receiver
    // has answered.
    std::thread serve([&] {
        while (!stop)
            link_pump(*receiver, 5);
    });
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(pipe_post_open(*sender, h, "/tmp/u.EEP"));
        ASSERT_TRUE(pipe_wait_handled(*sender, h, 10000));
        // Read straight after the wait, without polling: if the answer could overtake the posted
        // text, the count would still be i - 1 here.
        EXPECT_EQ(opened, i);
    }
    // The serving thread is joined before the window is destroyed, so that two threads do not work
    // on the receiver's link at once.
    stop = true;
    serve.join();
    link_destroy(*receiver, h);
    EXPECT_FALSE(pipe_wait_handled(*sender, h, 10000));
}
