// A send of an upload stream cut anywhere, then completed: the module on the pseudo-terminal
// (which takes a record's length in data bytes, and a '#' command's numbers, whatever comes)
// answers the identification again, and the next upload programs it byte for byte.
#include "seriallink/module_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <numeric>
#include <optional>
#include <string>
#include <thread>

#include "eventually.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/proto_link.h"
#include "platform/file_io.h"
#include "platform/path.h"
#include "scoped_environment.h"
#include "support/own_mounts.h"
#include "support/pty_memory_module.h"
#include "support/pty_module.h"
#include "support/thread_wakes.h"

namespace {

const Bytes IDENT = fake_ident_long(240, 128, 'H', 1, 'B');

void add(Bytes& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
}

Bytes text_bytes(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// An upload file as the Zolt compiler writes it, for an image of 296 bytes: the header, a
// record of 256 bytes and one of 40, the closing record. The image's bytes look like
// commands, so that a module that takes them as such goes astray.
struct Upload {
    Bytes image;
    Bytes stream;
    size_t header = 0, first = 0, second = 0, closing = 0;

    Upload()
    {
        for (size_t i = 0; i < 296; ++i)
            image.push_back(i % 4 == 0 ? 0x1B : i % 4 == 1 ? '&' : i % 4 == 2 ? '#' : uint8_t(i));
        add(stream, "#MS0;#DL#TE#TC0;\fprogram Zolt436-D\r\n\033ZTCut ##1#TP296,$1234;"
                    "#BR1,0,20,239,35,0,1,1,4;");
        header = stream.size();
        first = stream.size();
        record(0, 256, 0);
        second = stream.size();
        record(256, 40, 1);
        closing = stream.size();
        add(stream, std::string("\033X\002\033&E\0\0\0\0J", 11));
    }
    void record(uint16_t address, uint16_t n, uint8_t number)
    {
        const uint8_t head[] = {0x1B,
                                'B',
                                'A',
                                1,
                                number,
                                0x1B,
                                '&',
                                'E',
                                uint8_t(address),
                                uint8_t(address >> 8),
                                uint8_t(n),
                                uint8_t(n >> 8),
                                'W'};
        stream.insert(stream.end(), std::begin(head), std::end(head));
        stream.insert(stream.end(), image.begin() + address, image.begin() + address + n);
    }
};

struct Cut {
    const char* where;
    size_t at;
};

void PrintTo(const Cut& c, std::ostream* os)
{
    *os << c.where;
}

std::vector<Cut> cuts()
{
    const Upload u;
    return {
        {"in a '#' command's letters", 2},
        {"in the header's numbers", u.header - 10},
        {"in the header's title", 45},
        {"just before the first record", u.first},
        {"in the first record's bar command", u.first + 3},
        {"after ESC '&'", u.first + 7},
        {"in the record's address", u.first + 9},
        {"in the record's length", u.first + 11},
        {"just after the mode letter", u.first + 13},
        {"in the data", u.first + 13 + 77},
        {"one data byte short", u.second - 1},
        {"at the boundary of two records", u.second},
        {"in the last record's data", u.second + 13 + 20},
        {"in the closing record", u.closing + 6},
    };
}

// A port on a pseudo-terminal at 9600 with the module's long waits, the upload, and what
// shows the module ready: it answers its identification, then the whole upload programs it.
struct CutLine {
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    Upload u;

    CutLine() = default;
    CutLine(const CutLine&) = delete;
    CutLine& operator=(const CutLine&) = delete;
    ~CutLine()
    {
        FakeClock quick;
        com_close(pc);
    }
    void open(bool small)
    {
        pc.handshake = 0;
        pc.protocol = small ? PROTOCOL_SMALL : PROTOCOL_RAW;
        pc.timing = {100, 50, 50, 50, 50, 0, 0};
        ASSERT_TRUE(com_open(pc, 3, 9600)) << com_last_error(pc);
    }
    static FakeEepromConfig module_config(bool small)
    {
        FakeEepromConfig cfg;
        cfg.rate = 9600;
        cfg.small = small;
        cfg.ident = IDENT;
        return cfg;
    }
    // The module answers ESC '?' with its identification.
    static ::testing::AssertionResult answers(ModuleLink& ml)
    {
        uint8_t reply[16] = {};
        const int n = module_link_ask_identity(ml, reply, 3000);
        if (Bytes(reply, reply + std::max(n, 0)) == IDENT)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "answered " << n << " bytes";
    }
    // The whole upload programs the module.
    void program(ModuleLink& ml, FakeEeprom& module) const
    {
        PacedSendOptions opt;
        opt.chunk = 64;
        ASSERT_EQ(module_link_send_outcome(ml, u.stream, opt).end, SendEnd::DONE);
        EXPECT_TRUE(eventually([&] { return module.closed(); }));
        EXPECT_EQ(module.memory_range(0, u.image.size()), u.image);
    }
};

class CutUpload : public ::testing::TestWithParam<Cut>, protected CutLine {};

// Raw bytes on a pseudo-terminal, which cannot tell what its far end has read: the fill
// completes the worst place the module may be in, up to where the send had come.
TEST_P(CutUpload, RawSendStoppedAndCompletedLeavesTheModuleReady)
{
    const Cut& c = GetParam();
    FakeEeprom module(pty, module_config(false));
    open(false);
    ModuleLink ml{.pc = &pc};
    ASSERT_EQ(com_write(pc, u.stream.data(), c.at), long(c.at));
    ASSERT_TRUE(eventually([&] { return module.heard() >= long(c.at); }));

    const SendOutcome cut{
        .end = SendEnd::STOPPED, .why = LinkError::CANCELLED, .handed = c.at, .confirmed = 0};
    const RecordEnd r = module_link_complete_record(ml, u.stream, cut);
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.dropped, -1);  // a pseudo-terminal cannot tell
    EXPECT_TRUE(answers(ml));
    program(ml, module);
    module.stop();
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Places, CutUpload, ::testing::ValuesIn(cuts()),
                         [](const auto& info) { return std::to_string(info.index); });

// In the small protocol the send stops between frames: the module took the acknowledged ones
// and maybe the one on its way; the fill goes in frames paced by its room.
TEST(CutUploadSmall, StoppedAfterAnyFrameAndCompletedLeavesTheModuleReady)
{
    for (const size_t frames : {0u, 1u, 2u, 4u, 5u, 6u}) {
        SCOPED_TRACE(frames);
        CutLine line;
        const Upload& u = line.u;
        FakeEeprom module(line.pty, CutLine::module_config(true));
        line.open(true);
        ModuleLink ml{.pc = &line.pc};

        PacedSendOptions opt;
        opt.chunk = 64;
        size_t sent = 0;
        opt.progress = [&](size_t done, size_t) {
            sent = done;
            return true;
        };
        opt.stop = [&] { return sent >= frames * 64; };
        const SendOutcome out = module_link_send_outcome(ml, u.stream, opt);
        EXPECT_EQ(out.end, SendEnd::STOPPED);
        // Stopped between frames: nothing of the next frame went.
        EXPECT_EQ(out.confirmed, frames * 64);
        EXPECT_EQ(out.handed, frames * 64);
        const RecordEnd r = module_link_complete_record(ml, u.stream, out, opt);
        EXPECT_TRUE(r.sent);
        EXPECT_EQ(r.lo, frames * 64);
        // Stopped between frames, the module is known to be just there: the fill is exactly
        // what completes its record, no erased byte beyond it.
        EXPECT_EQ(r.hi, r.lo);
        EXPECT_EQ(r.fill, upload_fill_for(u.stream, r.lo, r.lo));

        EXPECT_TRUE(CutLine::answers(ml));
        line.program(ml, module);
        module.stop();
    }
}

// At a low rate a whole frame takes longer on the line than the acknowledge wait (255 bytes at
// 1200 baud: 2.2 s against the port's 0.5 s): the wait counts from the frame's end on the line,
// so each frame goes once and the module takes the upload as it is, not a frame twice.
TEST(PacedLine, ALongFrameAtALowRateGoesOnce)
{
    CutLine line;
    const Upload& u = line.u;
    FakeEepromConfig cfg = CutLine::module_config(true);
    cfg.rate = cfg.pace_baud = 1200;
    FakeEeprom module(line.pty, cfg);
    line.pc.handshake = 0;
    line.pc.protocol = PROTOCOL_SMALL;
    line.pc.timing = {50, 50, 50, 50, 50, 0, 0};
    ASSERT_TRUE(com_open(line.pc, 3, 1200)) << com_last_error(line.pc);
    ModuleLink ml{.pc = &line.pc};
    PacedSendOptions opt;
    opt.chunk = 255;
    EXPECT_EQ(module_link_send_outcome(ml, u.stream, opt).end, SendEnd::DONE);
    EXPECT_TRUE(eventually([&] { return module.closed(); }));
    module.stop();
    const std::vector<size_t> frames = module.frame_sizes();
    EXPECT_EQ(std::accumulate(frames.begin(), frames.end(), size_t(0)), u.stream.size());
    EXPECT_EQ(module.memory_range(0, u.image.size()), u.image);
}

// A sender that keeps the stream's tail back: the chunk that would carry the tail's first byte
// is cut short (none goes when the tail starts a chunk), the chunks before go as they would,
// and the send is whole up to there, the line's note saying where the module is. The tail
// goes later.
TEST(PacedLine, AKeptTailCutsShortOnlyTheChunkThatWouldCarryIt)
{
    const Upload u;
    const std::pair<const char*, size_t> places[] = {{"inside a chunk", u.closing},
                                                     {"at a chunk's start, inside a record", 128}};
    for (const auto& [where, at] : places) {
        SCOPED_TRACE(where);
        CutLine line;
        FakeEeprom module(line.pty, CutLine::module_config(true));
        line.open(true);
        ModuleLink ml{.pc = &line.pc};
        PacedSendOptions opt;
        opt.chunk = 64;
        opt.keep_from = at;
        int asked = 0;
        opt.keep_tail = [&] {
            ++asked;
            return true;
        };
        const SendOutcome out = module_link_send_outcome(ml, u.stream, opt);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(out.end, SendEnd::DONE);
        EXPECT_EQ(out.handed, at);
        EXPECT_EQ(out.confirmed, at);
        LineNote note;
        ASSERT_TRUE(line_note_load(line.pc, note));
        EXPECT_EQ(note.fill, upload_fill_for(u.stream, at, at));

        opt.keep_tail = {};
        EXPECT_EQ(module_link_send_outcome(ml, u.stream, opt, at).end, SendEnd::DONE);
        EXPECT_TRUE(eventually([&] { return module.closed(); }));
        module.stop();
        std::vector<size_t> frames(at / 64, 64);
        if (at % 64)
            frames.push_back(at % 64);
        for (size_t from = at; from < u.stream.size(); from += 64)
            frames.push_back(std::min<size_t>(64, u.stream.size() - from));
        EXPECT_EQ(module.frame_sizes(), frames);
        EXPECT_EQ(module.memory_range(0, u.image.size()), u.image);
    }
}

// A stop while the module is still to acknowledge a frame: the completion awaits that
// acknowledge first (the module takes the frame late), counts the frame as taken, and no
// acknowledge is left behind to be taken for a fill frame's or read by what comes next.
TEST(CutUploadSmall, AFrameStillToBeAcknowledgedAtTheStopIsSettledBeforeTheFill)
{
    CutLine line;
    const Upload& u = line.u;
    PortConfig& pc = line.pc;
    FakeEepromConfig cfg = CutLine::module_config(true);
    cfg.turnaround_ms = 300;  // each acknowledge comes late, well inside the wait of a second
    FakeEeprom module(line.pty, cfg);
    line.open(true);
    ModuleLink ml{.pc = &pc};

    // The stop comes once the module has the first frame, during its acknowledge wait.
    const auto stop = [&] { return module.heard() >= 64; };
    pc.cancel = stop;
    PacedSendOptions opt;
    opt.chunk = 64;
    opt.stop = stop;
    const SendOutcome out = module_link_send_outcome(ml, u.stream, opt);
    pc.cancel = {};
    ASSERT_EQ(out.end, SendEnd::STOPPED);
    ASSERT_EQ(out.confirmed, 0u);
    ASSERT_TRUE(pc.in_flight.waiting);

    const RecordEnd r = module_link_complete_record(ml, u.stream, out, opt);
    EXPECT_TRUE(r.sent);
    EXPECT_EQ(r.lo, 64u);  // the frame the module acknowledged after the stop
    EXPECT_FALSE(pc.in_flight.waiting);
    EXPECT_EQ(com_waiting(pc), 0) << "an acknowledge left on the line";

    EXPECT_TRUE(CutLine::answers(ml));
    line.program(ml, module);
    module.stop();
}

// A stop while the module is asked for its room: the request the module acknowledges after
// the stop is none of the stream, and the count stays at what the module took of it.
TEST(CutUploadSmall, ARequestAcknowledgedAfterTheStopIsNotCounted)
{
    CutLine line;
    const Upload& u = line.u;
    PortConfig& pc = line.pc;
    line.open(true);
    ModuleLink ml{.pc = &pc};

    std::atomic<bool> asked{false}, done{false};
    std::optional<ModuleSide::Frame> request;
    std::thread module([&] {
        ModuleSide far(line.pty);
        request = far.read_small(5000);
        asked = true;
        far.sleep_ms(100);
        far.ack();
        while (!done)
            far.sleep_ms(5);
    });
    const auto stop = [&] { return asked.load(); };
    pc.cancel = stop;
    PacedSendOptions opt;
    opt.chunk = 64;
    opt.stop = stop;
    const SendOutcome out = module_link_send_outcome(ml, u.stream, opt);
    pc.cancel = {};
    EXPECT_EQ(out.end, SendEnd::STOPPED);
    EXPECT_EQ(out.confirmed, 0u);
    EXPECT_FALSE(pc.in_flight.waiting) << "a request taken for a frame of the stream";
    const RecordEnd r = module_link_complete_record(ml, u.stream, out, opt);
    EXPECT_EQ(r.lo, 0u);
    done = true;
    module.join();
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->type, SP_DC2);
}

// A program whose end is asked while the fill goes ends it: asked before the fill's first
// chunk, nothing of it goes.
TEST_F(CutUpload, AnAbortEndsTheFill)
{
    open(false);
    ModuleLink ml{.pc = &pc};
    const size_t at = u.first + 13 + 77;
    const SendOutcome cut{
        .end = SendEnd::STOPPED, .why = LinkError::CANCELLED, .handed = at, .confirmed = at};
    const RecordEnd r = module_link_complete_record(ml, u.stream, cut, {}, [] { return true; });
    EXPECT_EQ(r.fill, (UploadFill{256 - 77, 0}));
    EXPECT_FALSE(r.sent);
    ModuleSide far(pty);
    EXPECT_TRUE(far.expect_silence(100));
}

// ---- A cut the line's note names, completed by the next program on the line

// The note a send cut at `at` of u's stream left: the module took the stream at 9600, raw or in
// frames of 64, and waits for what completes the place it was cut at.
LineNote cut_note(const CutLine& line, size_t at, bool small)
{
    LineNote n;
    n.rate = 9600;
    n.protocol = small ? PROTOCOL_SMALL : PROTOCOL_RAW;
    n.chunk = small ? 64 : 0;
    n.fill = upload_fill_for(line.u.stream, at, at);
    n.most = upload_fill_most(line.u.stream);
    n.boot = line_note_boot();
    n.device = line.pc.opened.rdev;
    n.made_ns = line.pc.opened.made_ns;
    return n;
}

// A raw fill that an abort ends in its middle: what went of it stays on the line, and the note
// names exactly the rest, with which the next program brings the module to the record's end.
TEST_F(CutUpload, AFillAbortedInItsMiddleLeavesItsRestInTheNote)
{
    FakeEeprom module(pty, module_config(false));
    open(false);
    ModuleLink ml{.pc = &pc};
    const size_t at = u.first + 13 + 77;
    ASSERT_TRUE(line_note_store(pc, cut_note(*this, at, false)));
    ASSERT_EQ(com_write(pc, u.stream.data(), at), long(at));
    ASSERT_TRUE(eventually([&] { return module.heard() >= long(at); }));
    const SendOutcome cut{
        .end = SendEnd::STOPPED, .why = LinkError::CANCELLED, .handed = at, .confirmed = at};
    const uint64_t before = pc.written;
    const RecordEnd r = module_link_complete_record(ml, u.stream, cut, {},
                                                    [&] { return pc.written - before >= 30; });
    ASSERT_EQ(r.fill, (UploadFill{256 - 77, 0}));
    EXPECT_FALSE(r.sent);
    const size_t went = size_t(pc.written - before);
    ASSERT_GE(went, 30u);
    ASSERT_LT(went, r.fill.bytes);
    LineNote note;
    ASSERT_TRUE(line_note_load(pc, note));
    EXPECT_EQ(note.fill, (UploadFill{r.fill.bytes - went, 0}));

    {
        FakeClock quick;
        com_close(pc);
    }
    ASSERT_TRUE(eventually([&] { return module.heard() >= long(at + went); }));
    open(false);
    EXPECT_TRUE(module_link_complete_noted(ml).filled);
    EXPECT_TRUE(answers(ml));
    program(ml, module);
    module.stop();
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

// The module is left in the first record's data at 9600, and the port is then set as another
// program opened it: at 115200, raw. The fill goes at the rate and in the protocol the note
// names (the module hears nothing at another rate, and no frame larger than the send's), the
// port is as it was afterwards, the note says the module is outside every command, and the
// module is programmed at its rate.
TEST(CompleteNoted, TheFillGoesAtTheNotedRateAndProtocolAndThePortStaysAsItWas)
{
    for (const bool small : {false, true}) {
        SCOPED_TRACE(small ? "small" : "raw");
        CutLine line;
        const Upload& u = line.u;
        PortConfig& pc = line.pc;
        FakeEeprom module(line.pty, CutLine::module_config(small));
        line.open(small);
        ModuleLink ml{.pc = &pc};
        const size_t at = u.first + 13 + 77;
        if (small) {
            PacedSendOptions in_frames;
            in_frames.chunk = 64;
            ASSERT_EQ(module_link_send_paced(ml, std::span(u.stream).first(at), in_frames),
                      long(at));
        } else {
            ASSERT_EQ(com_write(pc, u.stream.data(), at), long(at));
        }
        ASSERT_TRUE(eventually([&] { return module.heard() >= long(at); }));
        const size_t frames_before = module.frame_sizes().size();
        const LineNote note = cut_note(line, at, small);
        ASSERT_EQ(note.fill, (UploadFill{.bytes = 256 - 77}));
        ASSERT_TRUE(line_note_store(pc, note));

        ASSERT_TRUE(com_set_baud(pc, 115200));
        pc.protocol = PROTOCOL_RAW;
        const NotedLine done = module_link_complete_noted(ml);
        EXPECT_TRUE(done.noted);
        EXPECT_TRUE(done.filled);
        EXPECT_FALSE(done.busy);
        EXPECT_EQ(done.fill_bytes, 256u - 77u);
        EXPECT_EQ(pc.baud, 115200);
        EXPECT_EQ(com_get_baud(pc), 115200);
        EXPECT_EQ(pc.protocol, PROTOCOL_RAW);
        LineNote after;
        ASSERT_TRUE(line_note_load(pc, after));
        EXPECT_TRUE(after.fill.empty());
        EXPECT_EQ(after.most, note.most);
        EXPECT_EQ(after.rate, 9600);
        // The record is whole: the module heard the fill at its rate.
        EXPECT_TRUE(eventually([&] { return module.written() == 256; })) << module.written();
        EXPECT_EQ(module.rate(), 9600);
        if (small) {
            const std::vector<size_t> sizes = module.frame_sizes();
            ASSERT_GT(sizes.size(), frames_before);
            for (size_t i = frames_before; i < sizes.size(); ++i)
                EXPECT_LE(sizes[i], 64u) << "frame " << i;
        }

        ASSERT_TRUE(com_set_baud(pc, 9600));
        pc.protocol = small ? PROTOCOL_SMALL : PROTOCOL_RAW;
        EXPECT_TRUE(CutLine::answers(ml));
        line.program(ml, module);
        module.stop();
        EXPECT_THAT(module.failures(), ::testing::IsEmpty());
    }
}

// A stop of the link ends the fill: set before it begins nothing goes, and once it has begun
// the rest is given up long before its line time. The note still names the fill, for the
// next program; the port is as it was.
TEST(CompleteNoted, AStopEndsTheFillAndKeepsTheNote)
{
    for (const bool during : {false, true}) {
        SCOPED_TRACE(during ? "stopped while it goes" : "stopped before");
        CutLine line;
        PortConfig& pc = line.pc;
        FakeEepromConfig cfg = CutLine::module_config(false);
        cfg.pace_baud = 9600;  // the fill takes its line time: half a minute
        FakeEeprom module(line.pty, cfg);
        line.open(false);
        LineNote note = cut_note(line, 0, false);
        note.fill = {.bytes = 30000};
        ASSERT_TRUE(line_note_store(pc, note));
        ASSERT_TRUE(com_set_baud(pc, 115200));

        std::atomic<bool> stop{!during};
        ModuleLink ml{.pc = &pc, .stop = &stop};
        if (during)
            ml.stopped_by = [&] { return module.heard() >= 100; };
        const uint64_t written = pc.written;
        const auto start = std::chrono::steady_clock::now();
        const NotedLine done = module_link_complete_noted(ml);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(done.noted);
        EXPECT_FALSE(done.filled);
        EXPECT_LT(took, std::chrono::seconds(20));
        if (!during) {
            EXPECT_EQ(pc.written, written) << "a fill stopped before it began went out";
        }
        EXPECT_LT(pc.written - written, 30000u);
        EXPECT_EQ(com_get_baud(pc), 115200);
        LineNote after;
        ASSERT_TRUE(line_note_load(pc, after));
        EXPECT_EQ(after.fill, note.fill);
        module.stop();
    }
}

// No note: nothing goes to the line and the port's rate stays. A note of a line still busy
// holds the port at the note's rate until the line has carried what it may still carry (there
// is no fill here), and only then is the port at its own rate again; nothing is sent.
TEST(CompleteNoted, ABusyLineIsWaitedForAtItsRateAndNothingElseGoes)
{
    CutLine line;
    PortConfig& pc = line.pc;
    FakeEeprom module(line.pty, CutLine::module_config(false));
    line.open(false);
    std::vector<int> rates_waited;
    ModuleLink ml{.pc = &pc};
    ml.pause = [&](int ms) {
        rates_waited.push_back(com_get_baud(pc));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };

    NotedLine done = module_link_complete_noted(ml);
    EXPECT_FALSE(done.noted);
    EXPECT_FALSE(done.filled);
    EXPECT_TRUE(rates_waited.empty());

    LineNote note = cut_note(line, 0, false);
    note.rate = 1200;
    const int64_t busy_until = line_note_now_ms() + 1500;
    note.busy_until_ms = busy_until;
    ASSERT_TRUE(note.fill.empty());
    ASSERT_TRUE(line_note_store(pc, note));
    done = module_link_complete_noted(ml);
    EXPECT_GE(line_note_now_ms(), busy_until) << "the line's time was not given";
    EXPECT_TRUE(done.noted);
    EXPECT_FALSE(done.filled);
    EXPECT_TRUE(done.busy);
    EXPECT_EQ(done.fill_bytes, 0u);
    ASSERT_FALSE(rates_waited.empty());
    for (const int r : rates_waited)
        EXPECT_EQ(r, 1200) << "a wait for the line at another rate than the note's";
    EXPECT_EQ(pc.written, 0u);
    EXPECT_EQ(com_get_baud(pc), 9600);
    EXPECT_EQ(module.heard(), 0);

    // A stop during the wait ends it; the port keeps the line's rate, the note stays.
    note.busy_until_ms = line_note_now_ms() + 60000;
    ASSERT_TRUE(line_note_store(pc, note));
    std::atomic<bool> stop{false};
    ml.stop = &stop;
    ml.pause = [&](int) { stop = true; };
    done = module_link_complete_noted(ml);
    EXPECT_TRUE(done.stopped);
    EXPECT_EQ(com_get_baud(pc), 1200);
    LineNote kept;
    ASSERT_TRUE(line_note_load(pc, kept));
    EXPECT_EQ(kept.busy_until_ms, note.busy_until_ms);
    EXPECT_EQ(pc.written, 0u);
    module.stop();
}

// The line's far end closes (an adapter pulled out) while the line is given its time, half a
// minute of it: however the program waits (asking its stop, sleeping on a cancel descriptor, also
// one that stays readable for a reason that stops nothing, serving a pause of its own), the wait
// ends once the port has ended, and the note stays for the next program.
TEST(CompleteNoted, AWaitForTheLineEndsWhenThePortEnds)
{
    enum class Waits { ASKING, DESCRIPTOR, READABLE_DESCRIPTOR, PAUSE };
    const std::pair<const char*, Waits> cases[] = {
        {"asking its stop", Waits::ASKING},
        {"on a cancel descriptor", Waits::DESCRIPTOR},
        {"on a cancel descriptor that stays readable", Waits::READABLE_DESCRIPTOR},
        {"serving its own pause", Waits::PAUSE},
    };
    for (const auto& [what, waits] : cases) {
        SCOPED_TRACE(what);
        CutLine line;
        PortConfig& pc = line.pc;
        line.open(false);
        LineNote note = cut_note(line, line.u.first + 20, false);
        note.busy_until_ms = line_note_now_ms() + 30000;
        ASSERT_TRUE(line_note_store(pc, note));
        const int wake = eventfd(waits == Waits::READABLE_DESCRIPTOR ? 1 : 0, EFD_CLOEXEC);
        ASSERT_GE(wake, 0);
        if (waits == Waits::DESCRIPTOR || waits == Waits::READABLE_DESCRIPTOR)
            pc.cancel_fd = wake;
        std::atomic<bool> stop{false};
        ModuleLink ml{.pc = &pc, .stop = &stop};
        if (waits == Waits::PAUSE)
            ml.pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
        // The far end goes a moment into the wait (whenever it goes, the wait must end).
        std::thread pulled;
        ml.notice = [&](const std::string&) {
            pulled = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                line.pty.close_master();
            });
        };
        const NotedLine done = module_link_complete_noted(ml);
        const int64_t ended = line_note_now_ms();
        ASSERT_TRUE(pulled.joinable()) << "the wait was not said";
        pulled.join();
        ::close(wake);
        EXPECT_LT(ended, note.busy_until_ms) << "the wait outlasted the port";
        EXPECT_TRUE(done.busy);
        EXPECT_TRUE(done.lost);
        EXPECT_FALSE(done.stopped);
        EXPECT_FALSE(done.filled);
        EXPECT_FALSE(com_is_open(pc));
        LineNote kept;
        ASSERT_EQ(line_note_read(pc, {}, kept), LineNoteRead::TAKEN);
        EXPECT_EQ(kept.fill, note.fill);
        EXPECT_EQ(kept.busy_until_ms, note.busy_until_ms);
    }
}

// A note of the small protocol on a line whose module speaks none (a raw module, nothing that
// acknowledges): the fill is said as it begins, with what it waits for, and given up after its
// own time rather than after every attempt of the programmer's room request (a hundred of
// half a second); the module takes none of it, so nothing is left to complete. A program whose
// stop wakes its waits by a descriptor has the fill's waits sleep on it too, woken as the
// fill's time is up, not every tick (counted as the thread's wake-ups).
TEST(CompleteNoted, AFillTheModuleDoesNotTakeIsSaidAndGivenUpInItsTime)
{
    for (const bool woken : {false, true}) {
        SCOPED_TRACE(woken ? "a program whose stop wakes its waits" : "a stop asked");
        CutLine line;
        PortConfig& pc = line.pc;
        line.open(false);
        pc.retries = 100;
        pc.timing.ack_wait = 50;
        const int wake = eventfd(0, EFD_CLOEXEC);
        ASSERT_GE(wake, 0);
        if (woken) {
            pc.cancel = [] { return false; };
            pc.cancel_fd = wake;
        }
        LineNote note = cut_note(line, 0, true);
        note.fill = {.bytes = 100};
        ASSERT_TRUE(line_note_store(pc, note));
        std::vector<std::string> said;
        ModuleLink ml{.pc = &pc};
        ml.notice = [&](const std::string& text) { said.push_back(text); };
        PacedSendOptions programmer;
        programmer.chunk = 64;
        programmer.room = PacedRoom::ASK;
        programmer.room_asks = 100;
        const auto start = std::chrono::steady_clock::now();
        const long wakes = thread_wakes();
        const NotedLine done = module_link_complete_noted(ml, programmer);
        const long woke = thread_wakes() - wakes;
        const auto took = std::chrono::steady_clock::now() - start;
        ::close(wake);
        EXPECT_FALSE(done.filled);
        EXPECT_FALSE(done.stopped);
        EXPECT_EQ(done.fill_bytes, 100u);
        // Twice the fill's line time and 3 s; the room request alone takes 50 s.
        EXPECT_LT(took, std::chrono::seconds(30));
        // Some 3 s of 10 ms ticks would be hundreds.
        if (woken) {
            EXPECT_LT(woke, 60);
        }
        ASSERT_EQ(said.size(), 2u);
        EXPECT_THAT(said[0], ::testing::HasSubstr("100 bytes in the small protocol at 9600 baud"));
        EXPECT_THAT(said[1], ::testing::HasSubstr("given up"));
        EXPECT_EQ(pc.protocol, PROTOCOL_RAW);
        EXPECT_EQ(pc.cancel_fd, woken ? wake : -1);
        LineNote after;
        ASSERT_TRUE(line_note_load(pc, after));
        EXPECT_TRUE(after.fill.empty());
    }
}

// A note outside what the reader's modules do (a forged or damaged one) is named in one line,
// removed, and nothing of it goes: no fill, no wait, no rate change. The next send notes the
// line anew.
TEST(CompleteNoted, ANoteOutsideTheBoundsIsNamedAndRemoved)
{
    static constexpr int RATES[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    const LineNoteBounds zolt{.rates = RATES, .short_frames = false, .fill_max = 512};
    struct Case {
        const char* what;
        void (*change)(LineNote&);
    };
    const Case cases[] = {
        {"a fill of 99999999999 bytes", [](LineNote& n) { n.fill.bytes = 99999999999; }},
        {"a most of 99999999999 bytes, of another boot",
         [](LineNote& n) {
             n.most.bytes = 99999999999;
             n.boot = "another";
         }},
        {"a fill beyond the longest record", [](LineNote& n) { n.fill.bytes = 100000; }},
        {"50 baud", [](LineNote& n) { n.rate = 50; }},
        {"a line busy for a day",
         [](LineNote& n) { n.busy_until_ms = line_note_now_ms() + 86400000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CutLine line;
        PortConfig& pc = line.pc;
        FakeEeprom module(line.pty, CutLine::module_config(false));
        line.open(false);
        LineNote note = cut_note(line, line.u.first + 13 + 77, false);
        c.change(note);
        ASSERT_TRUE(line_note_store(pc, note));
        std::vector<std::string> said;
        ModuleLink ml{.pc = &pc};
        ml.notice = [&](const std::string& text) { said.push_back(text); };
        const auto start = std::chrono::steady_clock::now();
        const NotedLine done = module_link_complete_noted(ml, {}, zolt);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        EXPECT_FALSE(done.noted);
        EXPECT_FALSE(done.filled);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].rfind("line note " + line_note_path(pc) + " ignored: ", 0), 0u)
            << said[0];
        EXPECT_FALSE(std::filesystem::exists(line_note_path(pc)));
        EXPECT_EQ(pc.written, 0u);
        EXPECT_EQ(com_get_baud(pc), 9600);
        module.stop();
    }
}

// A send that ended cleanly and was answered after its last byte leaves the line free: the
// next program on it waits for nothing.
TEST(CompleteNoted, ALineAnsweredAfterACleanEndIsFree)
{
    CutLine line;
    PortConfig& pc = line.pc;
    FakeEeprom module(line.pty, CutLine::module_config(false));
    line.open(false);
    ModuleLink ml{.pc = &pc};
    const SendOutcome sent = module_link_send_outcome(ml, line.u.stream, {});
    ASSERT_TRUE(sent.done());
    LineNote note;
    ASSERT_TRUE(line_note_load(pc, note));
    EXPECT_TRUE(note.fill.empty());
    EXPECT_GT(note.busy_until_ms, line_note_now_ms())
        << "a pseudo-terminal says nothing of its queue";
    module_link_line_free(ml);
    ASSERT_TRUE(line_note_load(pc, note));
    EXPECT_LE(note.busy_until_ms, line_note_now_ms());
    const NotedLine done = module_link_complete_noted(ml);
    EXPECT_FALSE(done.busy);
    module.stop();
}

// A line whose far end reads everything at once: 200 KB handed over at 1200 baud, half an hour
// of line, of which the port itself holds no more than COM_UNCOUNTED_HOLD.
struct FastReadLine {
    PtyPair pty;
    PtyTempDir dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    const Bytes stream = fake_upload_beyond(200000);
    std::atomic<bool> done{false};
    std::thread reader;

    FastReadLine()
    {
        pc.handshake = 0;
        reader = std::thread([this] {
            uint8_t buf[4096];
            while (!done) {
                if (::read(pty.master_fd(), buf, sizeof buf) <= 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    ~FastReadLine()
    {
        done = true;
        reader.join();
        FakeClock quick;
        com_close(pc);
    }
    // The ms the line's note says it is busy for from now.
    int64_t busy_ms()
    {
        LineNote note;
        return line_note_load(pc, note) ? note.busy_until_ms - line_note_now_ms() : -1;
    }
};

// A send the port took far faster than the line carries it notes the line busy for no more
// than the port holds: that is what the next program on the line waits for.
TEST(SendNote, ASendThePortTookAtOnceNotesNoMoreThanThePortHolds)
{
    FastReadLine line;
    ASSERT_TRUE(com_open(line.pc, 3, 1200)) << com_last_error(line.pc);
    ModuleLink ml{.pc = &line.pc};
    const SendOutcome out =
        module_link_send_outcome(ml, line.stream, {.chunk = 1024, .room = PacedRoom::NONE});
    ASSERT_TRUE(out.done());
    const int64_t hold_ms = int64_t(COM_UNCOUNTED_HOLD) * 10000 / 1200;
    const int64_t busy = line.busy_ms();
    EXPECT_LE(busy, hold_ms + 1);
    EXPECT_GT(busy, hold_ms - 10000) << "the port may still hold what it takes";
}

// A send stopped on such a line: its rest is dropped, so the line carries no more of what went
// before than a drop leaves the far end, and the note says it is busy for that and the fill.
TEST(SendNote, AfterADroppedRestTheLineIsBusyForWhatTheDropLeftAndTheFill)
{
    FastReadLine line;
    ASSERT_TRUE(com_open(line.pc, 3, 1200)) << com_last_error(line.pc);
    ModuleLink ml{.pc = &line.pc};
    PacedSendOptions opt{.chunk = 1024, .room = PacedRoom::NONE};
    opt.progress = [](size_t sent, size_t) { return sent < 100000; };
    const SendOutcome out = module_link_send_outcome(ml, line.stream, opt);
    ASSERT_EQ(out.end, SendEnd::STOPPED);
    ASSERT_GT(line.busy_ms(), 60000);
    const RecordEnd r = module_link_complete_record(ml, line.stream, out);
    ASSERT_TRUE(r.sent);
    ASSERT_FALSE(r.fill.empty());
    EXPECT_LE(line.busy_ms(),
              com_line_ms(line.pc, SERIAL_UNCOUNTED_KEPT + long(r.fill.size())) + 1);
}

// A raw send killed in the middle (its tally never ends): what the port took still reaches the
// module, as the port's close carries it out. Where the port counts what its driver holds, the
// note names the fill of exactly the place handed over, so the next program completes the
// record and sends nothing beyond it; a pseudo-terminal counts nothing, and there the note covers
// every place the line's time may not have carried yet.
TEST(SendNote, AKilledRawSendNotesTheExactFillWhereThePortCountsWhatItHolds)
{
    const Upload u;
    const size_t places[] = {u.header - 10, u.first + 3, u.first + 9,       u.first + 13 + 77,
                             u.second - 1,  u.second,    u.second + 13 + 20};
    for (const bool counts : {true, false}) {
        for (const size_t at : places) {
            SCOPED_TRACE(std::string(counts ? "counted" : "pseudo-terminal") + " at " +
                         std::to_string(at));
            CutLine line;
            FakeEeprom module(line.pty, CutLine::module_config(false));
            line.open(false);
            // As a serial port's driver, which says what it holds (here: nothing, its far end
            // reads at once).
            line.pc.dev.counts_output = counts;
            ModuleLink ml{.pc = &line.pc};
            size_t sent = 0;
            {
                SendTally tally(ml, u.stream);
                for (size_t n = 7; sent < at; sent += n) {
                    n = std::min(n, u.stream.size() - sent);
                    tally.going(n);
                    ASSERT_TRUE(module_link_send(ml, std::span(u.stream).subspan(sent, n)));
                    tally.went(n);
                }
            }
            LineNote note;
            ASSERT_TRUE(line_note_load(line.pc, note));
            const UploadFill exact = upload_fill_for(u.stream, sent, sent);
            if (counts) {
                EXPECT_EQ(note.fill, exact);
            } else {
                EXPECT_EQ(upload_fill_max(note.fill, exact), note.fill) << "it covers the place";
            }
            // The next program sends the record's rest and no more, and the module answers.
            if (counts && at == u.first + 13 + 77) {
                ASSERT_TRUE(eventually([&] { return module.heard() >= long(sent); }));
                const NotedLine done = module_link_complete_noted(ml, {}, {});
                EXPECT_TRUE(done.filled);
                EXPECT_EQ(done.fill_bytes, exact.size());
                EXPECT_TRUE(
                    eventually([&] { return module.heard() == long(sent + exact.size()); }));
                EXPECT_TRUE(CutLine::answers(ml));
            }
            module.stop();
        }
    }
}

// After a restart the fill of any place of the noted send goes, once: the note then says the
// module is outside every command, also to the program after.
TEST(CompleteNoted, ANoteOfAnEarlierBootIsCompletedOnce)
{
    CutLine line;
    PortConfig& pc = line.pc;
    FakeEeprom module(line.pty, CutLine::module_config(false));
    line.open(false);
    ModuleLink ml{.pc = &pc};
    LineNote note = cut_note(line, 0, false);
    note.boot = "an-earlier-boot";
    ASSERT_TRUE(note.fill.empty());
    ASSERT_TRUE(line_note_store(pc, note));

    NotedLine done = module_link_complete_noted(ml);
    EXPECT_TRUE(done.filled);
    EXPECT_EQ(done.fill_bytes, upload_fill_bytes(note.most).size());
    const uint64_t written = pc.written;
    done = module_link_complete_noted(ml);
    EXPECT_TRUE(done.noted);
    EXPECT_FALSE(done.filled);
    EXPECT_EQ(pc.written, written);
    module.stop();
}

// ---- A note that cannot be written in its place

// A raw line at 9600 whose notes lie on a filesystem of the test's own (see own_mounts.h), with
// the note of a send cut in a record: a fill of 100 bytes. Each run is a program that opens the
// port and completes what the note names.
struct NotedFolder {
    PtyPair pty;
    const PtyTempDir& dir;
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    std::string lines = dir / "state/dmsuite/lines";
    std::vector<std::string> said;

    explicit NotedFolder(const PtyTempDir& d) : dir(d) { pc.handshake = 0; }
    ~NotedFolder()
    {
        FakeClock quick;
        com_close(pc);
    }
    ::testing::AssertionResult noted()
    {
        if (!mount_small_fs(lines, 16) || !com_open(pc, 3, 9600))
            return ::testing::AssertionFailure() << "no line: " << com_last_error(pc);
        LineNote n;
        n.rate = 9600;
        n.fill = {.bytes = 100};
        n.most = {.bytes = 256};
        n.boot = line_note_boot();
        n.device = pc.opened.rdev;
        n.made_ns = pc.opened.made_ns;
        std::string why;
        if (!line_note_store(pc, n, &why))
            return ::testing::AssertionFailure() << why;
        return ::testing::AssertionSuccess();
    }
    ModuleLink link()
    {
        ModuleLink ml{.pc = &pc};
        ml.notice = [this](const std::string& text) { said.push_back(text); };
        return ml;
    }
    // The next program on the line: the port opened anew.
    bool reopen() { return com_close(pc) && com_open(pc, 3, 9600); }
    // What the line carried, once nothing more comes.
    Bytes heard()
    {
        Bytes got;
        uint8_t buf[512];
        const auto read_some = [&] {
            const long n = ::read(pty.master_fd(), buf, sizeof buf);
            if (n > 0)
                got.insert(got.end(), buf, buf + n);
            return n > 0;
        };
        while (!holds_throughout([&] { return !read_some(); }, std::chrono::milliseconds(200))) {
        }
        return got;
    }
    size_t unwritten() const
    {
        return size_t(std::count_if(said.begin(), said.end(), [](const std::string& t) {
            return t.find("cannot be written") != std::string::npos;
        }));
    }
};

// Makes the note's file a mount point of its own (bound onto itself): it cannot be removed or
// replaced by another file, but it can be written where it stands.
bool pin_file(const std::string& path)
{
    return ::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

// The note of a cut send, in a folder where no new file can take its place. On a full disk, or
// where its file cannot be replaced, the file is overwritten where it stands: its fill goes once,
// the programs after on the line send none of it, and nothing needs saying. In a read-only
// folder nothing can be changed: each run completes the note again and says, once, why it cannot
// be kept.
TEST(NoteInItsPlace, AFillGoesOnceWhereTheNoteCanBeOverwritten)
{
    enum class Folder { FULL, PINNED, READ_ONLY };
    for (const Folder folder : {Folder::FULL, Folder::PINNED, Folder::READ_ONLY}) {
        SCOPED_TRACE(folder == Folder::FULL     ? "a full disk"
                     : folder == Folder::PINNED ? "a file that cannot be replaced"
                                                : "a read-only folder");
        PtyTempDir dir;
        const std::optional<bool> passed = in_own_mounts([&] {
            NotedFolder line(dir);
            ASSERT_TRUE(line.noted());
            ASSERT_TRUE(folder == Folder::FULL     ? fill_fs(line.lines)
                        : folder == Folder::PINNED ? pin_file(line_note_path(line.pc))
                                                   : make_read_only(line.lines));
            const bool kept = folder != Folder::READ_ONLY;
            for (int run = 0; run < 3; ++run) {
                SCOPED_TRACE("run " + std::to_string(run));
                ModuleLink ml = line.link();
                const NotedLine done = module_link_complete_noted(ml);
                EXPECT_TRUE(done.noted);
                EXPECT_EQ(done.filled, run == 0 || !kept);
                EXPECT_EQ(line.heard(), run == 0 || !kept ? Bytes(100, 0xFF) : Bytes());
                EXPECT_EQ(line.unwritten(), kept ? 0u : size_t(run + 1));
                ASSERT_TRUE(line.reopen());
            }
            if (kept)
                EXPECT_THAT(line.said, ::testing::IsEmpty());
            else
                EXPECT_THAT(line.said, ::testing::Each(::testing::HasSubstr(
                                           line.lines + ": Read-only file system")));
        });
        if (!passed)
            GTEST_SKIP() << "this system makes no user and mount namespaces";
        EXPECT_TRUE(*passed);
    }
}

// A damaged note that cannot be removed is named once, and a note that leaves nothing to do takes
// its place; where it cannot be changed at all (a read-only folder), each run names it and says
// why it stays.
TEST(NoteInItsPlace, ANoteThatCannotBeRemovedIsClearedInItsPlace)
{
    for (const bool read_only : {false, true}) {
        SCOPED_TRACE(read_only ? "a read-only folder" : "a file that cannot be removed");
        PtyTempDir dir;
        const std::optional<bool> passed = in_own_mounts([&] {
            NotedFolder line(dir);
            ASSERT_TRUE(line.noted());
            const std::string path = line_note_path(line.pc);
            ASSERT_TRUE(file_write_replace(path, text_bytes("dmsuite line note 1\nrate x\n")));
            ASSERT_TRUE(read_only ? make_read_only(line.lines) : pin_file(path));
            for (int run = 0; run < 3; ++run) {
                ModuleLink ml = line.link();
                EXPECT_EQ(module_link_complete_noted(ml).noted, !read_only && run > 0);
                ASSERT_TRUE(line.reopen());
            }
            EXPECT_TRUE(std::filesystem::exists(path));
            EXPECT_TRUE(line.heard().empty());
            if (!read_only) {
                ASSERT_EQ(line.said.size(), 1u) << ::testing::PrintToString(line.said);
                EXPECT_THAT(line.said[0], ::testing::HasSubstr(path + " ignored: it is damaged"));
                LineNote left;
                ASSERT_TRUE(line_note_load(line.pc, left));
                EXPECT_TRUE(left.fill.empty());
                EXPECT_EQ(left.busy_until_ms, 0);
                return;
            }
            ASSERT_EQ(line.said.size(), 6u) << ::testing::PrintToString(line.said);
            for (size_t i = 0; i < 6; i += 2) {
                EXPECT_THAT(line.said[i], ::testing::HasSubstr(path + " ignored: it is damaged"));
                EXPECT_THAT(
                    line.said[i + 1],
                    ::testing::HasSubstr(path + " cannot be removed: Read-only file system"));
            }
        });
        if (!passed)
            GTEST_SKIP() << "this system makes no user and mount namespaces";
        EXPECT_TRUE(*passed);
    }
}

// A note an earlier version left beside the port table in a folder that is read-only (a managed
// configuration) is completed once: the runs after, also where the note in the state folder has
// gone meanwhile, send none of it again. Each run names it, as it cannot be removed. The mark
// that records it as taken over is never written through what stands in its place: a link (to a
// file, or to a folder) or an empty folder there is named once and replaced, the file a link
// leads to as it was; a folder that holds something stays, and each run says that the note is
// completed again.
TEST(NoteInItsPlace, AnEarlierVersionsNoteThatCannotBeRemovedIsCompletedOnce)
{
    enum class Mark { NONE, LINK_TO_FILE, LINK_TO_FOLDER, FOLDER, FULL_FOLDER };
    const struct {
        const char* what;
        Mark mark;
        const char* named;  // how the thing in the mark's place is named ("": not at all)
    } cases[] = {
        {"nothing in the mark's place", Mark::NONE, ""},
        {"a link to a file", Mark::LINK_TO_FILE, "it is a symbolic link"},
        {"a link to a folder", Mark::LINK_TO_FOLDER, "it is a symbolic link"},
        {"an empty folder", Mark::FOLDER, "it is not a regular file"},
        {"a folder that holds a file", Mark::FULL_FOLDER, "it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PtyTempDir dir;
        const std::optional<bool> passed = in_own_mounts([&] {
            ScopedEnvironment env;
            env.set("XDG_STATE_HOME", dir / "state");
            NotedFolder line(dir);
            line.pc.ports.notes_dir.clear();
            line.pc.ports.table_file = dir / "settings/ports.ini";
            const std::string settings_lines = dir / "settings/lines";
            ASSERT_TRUE(mount_small_fs(settings_lines, 16));
            ASSERT_TRUE(line.noted());
            // The note where the earlier version kept it, and none in the state folder.
            const std::string home = line_note_path(line.pc);
            const std::string earlier = path_join(settings_lines, path_file_part(home));
            std::filesystem::copy_file(home, earlier);
            std::filesystem::remove(home);
            ASSERT_EQ(line_note_path(line.pc), earlier);
            ASSERT_TRUE(make_read_only(settings_lines));
            const std::string mark = path_change_extension(home, ".earlier");
            const std::string target = dir / "target";
            if (c.mark == Mark::LINK_TO_FILE || c.mark == Mark::LINK_TO_FOLDER) {
                if (c.mark == Mark::LINK_TO_FILE) {
                    ASSERT_TRUE(file_write_replace(target, text_bytes("the user's file\n")));
                } else {
                    std::filesystem::create_directory(target);
                }
                std::filesystem::create_symlink(target, mark);
            } else if (c.mark != Mark::NONE) {
                std::filesystem::create_directory(mark);
                if (c.mark == Mark::FULL_FOLDER) {
                    ASSERT_TRUE(file_write_replace(mark + "/kept", text_bytes("kept")));
                }
            }
            const bool marked = c.mark != Mark::FULL_FOLDER;
            size_t said = 0;
            for (int run = 0; run < 3; ++run) {
                SCOPED_TRACE("run " + std::to_string(run));
                ModuleLink ml = line.link();
                EXPECT_EQ(module_link_complete_noted(ml).filled, run == 0 || !marked);
                EXPECT_EQ(line.heard(), run == 0 || !marked ? Bytes(100, 0xFF) : Bytes());
                std::vector<std::string> expected = {"line note " + earlier +
                                                     " cannot be removed: Read-only file system"};
                if (*c.named && (run == 0 || !marked))
                    expected.push_back("line note " + mark + " ignored: " + c.named);
                if (!marked)
                    expected.push_back("line note " + earlier +
                                       " cannot be marked as taken over (" + mark +
                                       ": Directory not empty): each program that finds no note "
                                       "of now completes it again");
                ASSERT_EQ(line.said.size(), said + expected.size())
                    << ::testing::PrintToString(line.said);
                EXPECT_EQ(std::vector<std::string>(line.said.begin() + long(said), line.said.end()),
                          expected);
                said = line.said.size();
                ASSERT_TRUE(line.reopen());
                // The state folder's note goes (cleaned up, a folder of its own for a while).
                std::filesystem::remove(home);
            }
            EXPECT_TRUE(std::filesystem::exists(earlier));
            struct stat st {};
            ASSERT_EQ(::lstat(mark.c_str(), &st), 0);
            EXPECT_EQ(S_ISREG(st.st_mode), marked);
            std::vector<uint8_t> left;
            if (c.mark == Mark::LINK_TO_FILE) {
                EXPECT_TRUE(file_read_all(target, left, 256) &&
                            left == text_bytes("the user's file\n"))
                    << "written through the link";
            }
            if (c.mark == Mark::LINK_TO_FOLDER) {
                EXPECT_TRUE(std::filesystem::is_empty(target)) << "written through the link";
            }
        });
        if (!passed)
            GTEST_SKIP() << "this system makes no user and mount namespaces";
        EXPECT_TRUE(*passed);
    }
}

// Where the note can be written nowhere (a read-only folder), a run says so once, however often
// it tries: completing the note, noting its upload, completing the upload's cut; with the folder
// that stands, the system's reason and what follows. Each opening of the port is a run of its
// own.
TEST(NoteInItsPlace, ANoteThatCannotBeWrittenIsSaidOnceARun)
{
    PtyTempDir dir;
    const std::optional<bool> passed = in_own_mounts([&] {
        NotedFolder line(dir);
        ASSERT_TRUE(line.noted());
        ASSERT_TRUE(make_read_only(line.lines));
        const Upload u;
        for (int run = 1; run <= 2; ++run) {
            ModuleLink ml = line.link();
            module_link_complete_noted(ml);
            const SendOutcome sent =
                module_link_send_outcome(ml, std::span(u.stream).first(u.first + 20), {});
            ASSERT_TRUE(sent.done());
            const SendOutcome cut{
                .end = SendEnd::STOPPED, .why = LinkError::CANCELLED, .handed = u.first + 20};
            module_link_complete_record(ml, u.stream, cut);
            EXPECT_EQ(line.unwritten(), size_t(run)) << ::testing::PrintToString(line.said);
            ASSERT_TRUE(line.reopen());
        }
        EXPECT_THAT(line.said,
                    ::testing::Each(::testing::AllOf(
                        ::testing::HasSubstr("(" + line.lines + ": Read-only file system)"),
                        ::testing::HasSubstr("cannot be completed by the next program"))));
    });
    if (!passed)
        GTEST_SKIP() << "this system makes no user and mount namespaces";
    EXPECT_TRUE(*passed);
}

// A raw send whose caller dropped the line's output at its stop: what the driver counted as
// dropped was never handed over; of a driver that counts nothing, up to its buffer may have
// gone with the drop.
TEST(SendOutcome, AfterADropOnlyWhatIsKnownToHaveGoneIsTaken)
{
    const struct {
        const char* what;
        size_t handed;
        long held;
        bool counted;
        size_t handed_after, confirmed_after;
    } cases[] = {
        {"no drop", 1000, -1, true, 1000, 0},
        {"counted", 1000, 100, true, 900, 900},
        {"counted, more than this send", 1000, 5000, true, 0, 0},
        {"not counted", 1000, 0, false, 1000, 0},
        {"not counted, beyond its buffer", 70000, 0, false, 70000, 70000 - COM_UNCOUNTED_HOLD},
    };
    for (const auto& c : cases) {
        const SendOutcome out = module_link_after_drop(
            {.end = SendEnd::STOPPED, .why = LinkError::CANCELLED, .handed = c.handed}, c.held,
            c.counted);
        EXPECT_EQ(out.handed, c.handed_after) << c.what;
        EXPECT_EQ(out.confirmed, c.confirmed_after) << c.what;
        EXPECT_EQ(out.end, SendEnd::STOPPED) << c.what;
    }
}

// How a send ended follows from why: a stop, a lost link, or anything else given up.
TEST(SendOutcome, EndFollowsFromWhy)
{
    const std::pair<LinkError, SendEnd> cases[] = {
        {LinkError::NONE, SendEnd::DONE},      {LinkError::CANCELLED, SendEnd::STOPPED},
        {LinkError::REMOVED, SendEnd::FAILED}, {LinkError::NOT_OPEN, SendEnd::FAILED},
        {LinkError::IO, SendEnd::FAILED},      {LinkError::HELD, SendEnd::HELD},
        {LinkError::NO_ACK, SendEnd::HELD},    {LinkError::TIMEOUT, SendEnd::HELD},
        {LinkError::BAD_REPLY, SendEnd::HELD},
    };
    for (const auto& [why, end] : cases)
        EXPECT_EQ(module_link_send_end(why), end) << int(why);
}

// Nothing is dropped or filled after a send that was done or lost its link.
TEST(SendOutcome, NothingToCompleteAfterADoneOrFailedSend)
{
    const Upload u;
    PortConfig pc;
    ModuleLink ml{.pc = &pc};
    for (const SendEnd end : {SendEnd::DONE, SendEnd::FAILED}) {
        const RecordEnd r = module_link_complete_record(
            ml, u.stream, SendOutcome{.end = end, .handed = u.first + 20});
        EXPECT_TRUE(r.fill.empty());
        EXPECT_FALSE(r.sent);
    }
}

}  // namespace
