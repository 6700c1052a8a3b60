// The test modules' line pace: each byte reaches the module when the line has carried it at
// its rate, however late the module's thread takes it, and never sooner.
#include "support/line_pace.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// A clock that moves only when the pace sleeps or the test says: a thread woken late is the
// clock moved on before it looks.
struct VirtualClock {
    int64_t now = 1000;
    LinePaceClock clock()
    {
        return {.now = [this] { return now; }, .sleep = [this](int64_t ms) { now += ms; }};
    }
};

std::vector<PtyPair::SentByte> sent_at(int64_t ms, size_t n, int rate = 9600)
{
    return std::vector<PtyPair::SentByte>(n, PtyPair::SentByte{.rate = rate, .at_ms = ms});
}

// 960 bytes written at once at 9 600 baud take one second; the module reads them 96 at a time
// (100 ms of line each) and is woken 250 ms late once. It takes none before the line has
// carried it, and the late wake costs nothing at the end: it takes what the line carried
// meanwhile at once. The same when another process wrote them and only the times they are
// taken are known: what the module saw waiting was sent by then.
TEST(LinePace, KeepsTheLinesScheduleAcrossALateWake)
{
    for (const bool noted : {true, false}) {
        SCOPED_TRACE(noted ? "with their send times" : "with the times they are taken");
        VirtualClock t;
        LinePace pace(9600, t.clock());
        for (size_t k = 0; k < 10; ++k) {
            if (k == 3)
                t.now += 250;
            pace.carry(sent_at(noted ? 1000 : t.now, 96), 960 - 96 * (k + 1));
            EXPECT_GE(t.now, 1000 + 100 * int64_t(k + 1)) << "read " << k << " came too soon";
            EXPECT_EQ(pace.carried_ms(), 1000 + 100 * int64_t(k + 1)) << k;
        }
        EXPECT_EQ(t.now, 2000) << "the module fell behind the line";
    }
}

// When the line carries a read's bytes: from their send times, after what it still carries.
TEST(LinePace, CarriesEachByteFromItsSendTimeAfterTheOnesBefore)
{
    struct Read {
        int64_t at_ms;     // the module looks (the clock is moved there when it is behind)
        int64_t sent_ms;   // the bytes it finds were sent then
        size_t n;          // 96: 100 ms at 9 600
        int64_t carried;   // the line has carried them then
        int64_t wakes_at;  // the module goes on then
    };
    const std::pair<const char*, std::vector<Read>> CASES[] = {
        {"as it is sent", {{1000, 1000, 96, 1100, 1100}}},
        {"looked at late", {{1500, 1000, 96, 1100, 1500}}},
        {"a write while the line still carries the one before",
         {{1000, 1000, 96, 1100, 1100}, {1100, 1050, 96, 1200, 1200}}},
        {"a write after the line fell idle (nothing saved up)",
         {{1000, 1000, 96, 1100, 1100}, {3000, 3000, 96, 3100, 3100}}},
        {"a write while idle, looked at late",
         {{1000, 1000, 96, 1100, 1100},
          {3500, 3000, 48, 3050, 3500},
          {3500, 3400, 96, 3500, 3500}}},
    };
    for (const auto& [name, reads] : CASES) {
        SCOPED_TRACE(name);
        VirtualClock t;
        LinePace pace(9600, t.clock());
        for (const Read& r : reads) {
            t.now = std::max(t.now, r.at_ms);
            pace.carry(sent_at(r.sent_ms, r.n));
            EXPECT_EQ(pace.carried_ms(), r.carried);
            EXPECT_EQ(t.now, r.wakes_at);
        }
    }
}

// A module that held the line back (it read nothing) gets what waited from then on, at the
// line's rate.
TEST(LinePace, AfterAHoldWhatWaitedComesAtTheRate)
{
    VirtualClock t;
    LinePace pace(9600, t.clock());
    pace.carry(sent_at(1000, 96));
    EXPECT_EQ(t.now, 1100);
    t.now = 5000;  // released
    pace.resume();
    pace.carry(sent_at(1100, 96));
    EXPECT_EQ(t.now, 5100);
}

}  // namespace
