/*
 * Runs the display step by hand over logs filled in the test, then lets the display thread do the
 * same work. Bytes put into a log come out of a pass as pane text, one glyph and one blank per
 * byte, and the next pass goes on where the last one stopped until it returns false. The thread
 * adds a handshake: after handing over an update it waits for Applied before it posts the next.
 */
#include "zoltterminal/core/display.h"
#include "eventually.h"

#include <chrono>
#include <deque>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// The characters are pushed one by one, so a 0 among them is kept as a character and does not end
// the string.
std::u16string glyphs(std::initializer_list<char16_t> chars)
{
    std::u16string s;
    for (char16_t c : chars) {
        s.push_back(c);
        s.push_back(u' ');
    }
    return s;
}

TEST(Display, ModesGiveTheirGlyphs)
{
    struct Case {
        GlyphMode mode;
        char16_t glyph;
    };
    // In the first three modes the glyph is a base plus the byte, so 0x41 in HEX gives 0xE000 +
    // 0x41 = 0xE041; NONE leaves the byte as it is.
    const Case cases[] = {{GlyphMode::ASCII, 0xE341},
                          {GlyphMode::DEC, 0xE141},
                          {GlyphMode::HEX, 0xE041},
                          {GlyphMode::NONE, 0x0041}};
    for (const Case& c : cases) {
        TermLogs logs;
        glyph_set_mode(logs.glyphs, c.mode);
        logs.data_rx = {0x41};
        PaneUpdate u;
        ASSERT_TRUE(display_pass(logs, false, u));
        EXPECT_EQ(u.rx, glyphs({c.glyph}));
    }
    TermLogs logs;
    // Only 0x41 gets its own base; 0x42 keeps what the custom table holds from the start, which
    // gives the ASCII glyph 0xE342.
    logs.glyphs.custom[0x41] = GLYPH_DEC;
    glyph_set_mode(logs.glyphs, GlyphMode::CUSTOM);
    logs.data_tx = {0x41, 0x42};
    PaneUpdate u;
    ASSERT_TRUE(display_pass(logs, false, u));
    EXPECT_EQ(u.tx, glyphs({0xE141, 0xE342}));
}

TEST(Display, BothPaneTakesOneRunPerPass)
{
    TermLogs logs;
    // Bit 0x100 marks a received byte, the low 8 bits are the byte itself. The direction changes
    // twice, so the passes give 41 42, then 43, then 44, and a fourth finds nothing.
    logs.data_both = {0x141, 0x142, 0x043, 0x144};
    PaneUpdate u;
    ASSERT_TRUE(display_pass(logs, false, u));
    EXPECT_EQ(u.both, glyphs({0xE341, 0xE342}));
    EXPECT_TRUE(u.both_received);
    ASSERT_TRUE(display_pass(logs, false, u));
    EXPECT_EQ(u.both, glyphs({0xE343}));
    EXPECT_FALSE(u.both_received);
    // Only both-log news: the other panes get empty insertions.
    EXPECT_TRUE(u.rx.empty() && u.tx.empty());
    ASSERT_TRUE(display_pass(logs, false, u));
    EXPECT_EQ(u.both, glyphs({0xE344}));
    EXPECT_TRUE(u.both_received);
    EXPECT_FALSE(display_pass(logs, false, u));
}

TEST(Display, ByteZeroWithoutAModeDoesNotCutThePass)
{
    TermLogs logs;
    glyph_set_mode(logs.glyphs, GlyphMode::NONE);
    logs.data_rx = {0x41, 0x00, 0x42};
    PaneUpdate u;
    ASSERT_TRUE(display_pass(logs, false, u));
    // Three bytes make six characters; text cut at the zero would be shorter.
    EXPECT_EQ(u.rx.size(), 6u);
    EXPECT_EQ(u.rx, glyphs({u'A', 0, u'B'}));
}

TEST(Display, RedrawRebuildsAllHistoryInTheNewMode)
{
    TermLogs logs;
    logs.data_rx = {0x41};
    logs.data_tx = {0x42};
    logs.data_both = {0x141, 0x042};
    PaneUpdate u;
    // Everything is shown first, so the text expected below can only come from going back to the
    // start of the logs.
    while (display_pass(logs, false, u)) {
    }
    glyph_set_mode(logs.glyphs, GlyphMode::HEX);
    ASSERT_TRUE(display_pass(logs, true, u));
    EXPECT_TRUE(u.clear);
    EXPECT_EQ(u.rx, glyphs({0xE041}));
    EXPECT_EQ(u.tx, glyphs({0xE042}));
    // A redraw too stops at the end of a run: the sent 0x42 is not in this update.
    EXPECT_EQ(u.both, glyphs({0xE041}));
    // A redraw with empty logs still clears the panes.
    TermLogs empty;
    EXPECT_TRUE(display_pass(empty, true, u));
    EXPECT_TRUE(u.clear);
}

TEST(Display, ThreadWaitsForEachUpdateToBeApplied)
{
    TermLogs logs;
    std::mutex m;
    std::deque<PaneUpdate> posted;
    // The thread is declared after the logs, the mutex and the queue it uses, so it is destroyed
    // before them.
    DisplayThread thread(logs, [&](PaneUpdate u) {
        std::lock_guard lock(m);
        posted.push_back(std::move(u));
    });
    {
        // The thread is already running, so the log is filled under its mutex, and all three
        // entries appear at once.
        std::lock_guard lock(logs.output_mutex);
        logs.data_both = {0x141, 0x042, 0x143};
    }
    thread.Notify();
    auto count = [&] {
        std::lock_guard lock(m);
        return posted.size();
    };
    // Gives back the real count, so an update too many fails the comparison as well as one
    // missing.
    auto wait_for = [&](size_t n) {
        eventually([&] { return count() >= n; });
        return count();
    };
    EXPECT_EQ(wait_for(1), 1u);
    // The second run waits until the first is applied.
    EXPECT_TRUE(holds_throughout([&] { return count() == 1; }, std::chrono::milliseconds(30)));
    // No further Notify is needed: the one above covers all three runs, and each Applied lets the
    // next one out.
    thread.Applied();
    EXPECT_EQ(wait_for(2), 2u);
    thread.Applied();
    EXPECT_EQ(wait_for(3), 3u);
    // Stopped before m is taken, so a callback wanting m cannot be held up by this thread while it
    // stops.
    thread.Stop();
    std::lock_guard lock(m);
    EXPECT_EQ(posted[1].both, glyphs({0xE342}));
    EXPECT_FALSE(posted[1].both_received);
}

}  // namespace
