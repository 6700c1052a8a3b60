/*
 * Exercises the reassembly of texts that travel as runs of small link messages. A text is split by
 * pipe_text_messages, the feed helper hands the pieces to a PipeTextAssembler, and the result of
 * each call tells whether a piece was taken, completed a text, was refused or belongs to something
 * else. The assembler keeps its state between calls and per connection, so a run may be fed in
 * parts and interleaved with others.
 */
#include "applink/pipe_post.h"
#include "applink/pipe_text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Where the files named in the messages would lie (only their names travel).
const std::string SAMPLE_DIR =
    (std::filesystem::temp_directory_path() / "dms-sample").string() + "/";

// Feeds the messages of one text from connection conn; returns what the last one gave.
PipeFeed feed(PipeTextAssembler& a, uint64_t conn, const std::vector<LinkPost>& msgs, PipeText& out,
              size_t from = 0, size_t to = SIZE_MAX)
{
    PipeFeed last = PipeFeed::OTHER;
    // from and to select a half-open slice of the run, clamped to its length, so feeding 0 to 2
    // and later 2 to the end continues the same text.
    for (size_t i = from; i < std::min(to, msgs.size()); ++i) {
        LinkMessage m;
        m.conn = conn;
        // Sender differs from conn, so a mix-up of the two shows: connection 2 must report sender
        // 20.
        m.sender = uint32_t(conn * 10);
        m.msg = msgs[i].msg;
        m.wparam = msgs[i].wparam;
        m.lparam = msgs[i].lparam;
        last = pipe_text_feed(a, m, out);
    }
    return last;
}

}  // namespace

TEST(PipeText, TextsOfTwoSendersDoNotMix)
{
    PipeTextAssembler a;
    auto one = pipe_text_messages(SAMPLE_DIR + "first.DF", PIPE_TEXT_OPEN);
    auto two = pipe_text_messages("--->ERROR in file <x.lmc>", PIPE_TEXT_LINE);
    PipeText out;
    // interleave: half of one, all of two, rest of one
    EXPECT_EQ(feed(a, 1, one, out, 0, 2), PipeFeed::TAKEN);
    // The second text completes while the first is still half way, so its pieces must not land in
    // the first one's buffer.
    EXPECT_EQ(feed(a, 2, two, out), PipeFeed::TEXT);
    EXPECT_EQ(out.text, "--->ERROR in file <x.lmc>");
    EXPECT_EQ(out.code, uint32_t(PIPE_TEXT_LINE));
    EXPECT_EQ(out.sender, 20u);
    EXPECT_EQ(feed(a, 1, one, out, 2), PipeFeed::TEXT);
    EXPECT_EQ(out.text, SAMPLE_DIR + "first.DF");
    EXPECT_EQ(out.code, uint32_t(PIPE_TEXT_OPEN));
}

TEST(PipeText, UntrustedTextsAreBoundedAndChecked)
{
    struct Case {
        const char* what;
        std::string text;
        int code;
        size_t limit;
        PipeFeed expect;
        std::string result;
    };
    const std::string long_path(300, 'p');
    // 300 characters exceed the limit of 255: a line is cut to its first 255, while a path is
    // refused, as a shortened path would name something else. Code 9 closes nothing, so its
    // message is merely taken.
    const Case cases[] = {
        {"plain open", "/tmp/a.DF", PIPE_TEXT_OPEN, 255, PipeFeed::TEXT, "/tmp/a.DF"},
        {"exactly the limit", std::string(255, 'x'), PIPE_TEXT_DROP, 255, PipeFeed::TEXT,
         std::string(255, 'x')},
        {"long line is cut", long_path, PIPE_TEXT_LINE, 255, PipeFeed::TEXT, std::string(255, 'p')},
        {"long file name refused", long_path, PIPE_TEXT_OPEN, 255, PipeFeed::REFUSED, ""},
        {"long drop refused", long_path, PIPE_TEXT_DROP, 255, PipeFeed::REFUSED, ""},
        {"bare base name", "demo", PIPE_TEXT_NAME, 511, PipeFeed::TEXT, "demo"},
        {"base name with dots", "demo.v2", PIPE_TEXT_NAME, 511, PipeFeed::TEXT, "demo.v2"},
        {"base name path", "../../.bashrc", PIPE_TEXT_NAME, 511, PipeFeed::REFUSED, ""},
        {"base name absolute", "/etc/passwd", PIPE_TEXT_NAME, 511, PipeFeed::REFUSED, ""},
        {"base name windows path", "C:\\x\\y", PIPE_TEXT_NAME, 511, PipeFeed::REFUSED, ""},
        {"base name drive", "C:y", PIPE_TEXT_NAME, 511, PipeFeed::REFUSED, ""},
        {"base name dot dot", "..", PIPE_TEXT_NAME, 511, PipeFeed::REFUSED, ""},
        {"base name empty", "", PIPE_TEXT_NAME, 511, PipeFeed::REFUSED, ""},
        {"unknown closing code", "x", 9, 511, PipeFeed::TAKEN, ""},
    };
    for (const Case& c : cases) {
        // A fresh assembler for each case, because the limit is fixed at construction and no
        // unfinished text may carry over.
        PipeTextAssembler a(c.limit);
        PipeText out;
        EXPECT_EQ(feed(a, 1, pipe_text_messages(c.text, c.code), out), c.expect) << c.what;
        if (c.expect == PipeFeed::TEXT) {
            EXPECT_EQ(out.text, c.result) << c.what;
            EXPECT_EQ(out.cut, c.text.size() > c.limit) << c.what;
        }
    }
}

TEST(PipeText, NulInAChunkEndsItAndOtherMessagesPassThrough)
{
    PipeTextAssembler a;
    PipeText out;
    LinkMessage m;
    m.conn = 5;
    m.msg = PIPE_MSG_TEXT;
    m.wparam = PIPE_TEXT_BEGIN;
    EXPECT_EQ(pipe_text_feed(a, m, out), PipeFeed::TAKEN);
    m.msg = PIPE_MSG_TEXT + 4;  // "a", NUL, "b", "c"
    // The characters are interleaved: low byte of wparam, low byte of lparam, then the two high
    // bytes in the same order. The zero is therefore second, and 'b' and 'c' behind it are
    // dropped.
    m.wparam = 'a' | 'b' << 8;
    m.lparam = 0 | 'c' << 8;
    EXPECT_EQ(pipe_text_feed(a, m, out), PipeFeed::TAKEN);
    m.msg = PIPE_MSG_TEXT;
    m.wparam = PIPE_TEXT_DROP;
    m.lparam = 0;
    ASSERT_EQ(pipe_text_feed(a, m, out), PipeFeed::TEXT);
    EXPECT_EQ(out.text, "a");

    // a second close without a new text gives an empty text, not the old one again
    ASSERT_EQ(pipe_text_feed(a, m, out), PipeFeed::TEXT);
    EXPECT_EQ(out.text, "");

    for (uint32_t other : {PIPE_MSG_BYTES + 2, PIPE_MSG_POLL, PORT_MSG_CLAIM, PIPE_MSG_TEXT + 7}) {
        m.msg = other;
        EXPECT_EQ(pipe_text_feed(a, m, out), PipeFeed::OTHER) << other;
    }
    m.msg = PIPE_MSG_TEXT;
    // The message number is one the assembler accepted above, so the kind alone must make it pass
    // through.
    m.kind = LINK_SEND;
    EXPECT_EQ(pipe_text_feed(a, m, out), PipeFeed::OTHER);
}

TEST(PipeText, ManySendersStayBounded)
{
    PipeTextAssembler a(16);
    auto msgs = pipe_text_messages("abcdef", PIPE_TEXT_LINE);
    PipeText out;
    for (uint64_t conn = 1; conn <= 1000; ++conn)
        feed(a, conn, msgs, out, 0, 2);  // each leaves an unfinished text behind
    EXPECT_LE(a.buffers.size(), PIPE_TEXT_SENDERS);
    // Only the messages from index 2 on are sent now, so a whole text proves that the first part
    // was still held.
    EXPECT_EQ(feed(a, 1000, msgs, out, 2), PipeFeed::TEXT);  // the most recent is still there
    EXPECT_EQ(out.text, "abcdef");
}
