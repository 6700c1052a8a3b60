// A send of an upload file that ends in its middle (Stop, the port closed, the port's end with
// the window's) or is lent away there leaves the module between two commands: it answers the
// next program's identification at once, and the same upload sent again programs it byte for
// byte. The module takes a record's length in data bytes whatever comes, and the records'
// data read as commands would lead it astray.
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "eventually.h"
#include "seriallink/line_note.h"
#include "seriallink/upload_fill.h"
#include "support/pty_memory_module.h"
#include "support/pty_small_module.h"
#include "support/term_fixture.h"

using ::testing::IsEmpty;
using namespace std::chrono_literals;

namespace {

const Bytes IDENT = fake_ident_long(240, 128, 'H', 1, 'B');

// More than the pseudo-terminal holds, so that a raw send is still under way when the module
// stops reading.
struct UploadFile {
    Bytes image = fake_misleading_image(120 * 256);
    Bytes stream = fake_upload(image);
};

// The module stops reading after the first records: a raw send backs up, a packet waits for
// its acknowledge.
FakeEepromConfig held_module(bool small)
{
    FakeEepromConfig cfg;
    cfg.small = small;
    cfg.ident = IDENT;
    cfg.hold_after = 2000;
    return cfg;
}

// Whether another program could open the line now.
bool line_free(PtyPair& line, const PtyTempDir& dir)
{
    Port other(port_options_on_pty(line, dir, false));
    return other.Open(3, 115200);
}

enum class End { STOP, CLOSE, PORT_END };

// The head of each record of fake_upload: the bar command, then ESC '&' 'E' address length 'W'.
constexpr size_t RECORD_HEAD = 13;

// A module in the small protocol that takes packets of 64 and acknowledges each after 150 ms:
// the rest of a long record takes many times its line time to fill in. The port waits 500 ms
// for an acknowledge; the rest of that wait is the margin a loaded machine may take from it
// before a packet goes again and the module takes it twice.
FakeEepromConfig slow_module(int rate = 115200)
{
    FakeEepromConfig cfg;
    cfg.small = true;
    cfg.ident = IDENT;
    cfg.packet = 64;
    cfg.turnaround_ms = 150;
    cfg.rate = rate;
    return cfg;
}

// The data bytes of every packet the module took, the fill's included.
size_t data_taken(const FakeEeprom& module)
{
    const std::vector<size_t> sizes = module.frame_sizes();
    return std::accumulate(sizes.begin(), sizes.end(), size_t(0));
}

struct EndCase {
    const char* name;
    End end;
    bool small;
};

TEST(PortFill, ASendEndedInARecordLeavesTheModuleReady)
{
    const UploadFile u;
    const EndCase cases[] = {
        {"Stop, raw", End::STOP, false},
        {"Stop, small protocol", End::STOP, true},
        {"closed, small protocol", End::CLOSE, true},
        {"the port's end with the window's, raw", End::PORT_END, false},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair line;
        PtyTempDir dir;
        FakeEeprom module(line, held_module(c.small));
        ReportInbox box;
        TermLogs log;
        auto port = std::make_unique<Port>(port_options_on_pty(line, dir, true));
        port->SetReports(box.reports());
        port->SetSmallProtocol(c.small);
        ASSERT_TRUE(port->Open(3, 115200)) << port->LastError();
        const uint64_t t = logs_queue_send(log, *port, u.stream.data(), u.stream.size());
        ASSERT_TRUE(eventually([&] { return module.holding(); }));
        if (c.end == End::STOP)
            port->CancelSend();
        else
            port->Close();
        module.release();
        // The window's end waits for the reader, and so for the fill; its reports are applied
        // to the logs afterwards.
        Port idle(port_options_on_pty(line, dir, false));
        if (c.end == End::PORT_END)
            port.reset();
        ASSERT_TRUE(box.pump_until(log, port ? *port : idle, [&] {
            return !box.sent.empty() && box.sent.back().covers(t) && box.sent.back().finished;
        }));
        // The report counts what the module took of the file; the fill is none of it.
        EXPECT_TRUE(box.sent.back().cancelled);
        EXPECT_LT(box.sent.back().sent, u.stream.size());
        EXPECT_EQ(log.data_tx,
                  Bytes(u.stream.begin(), u.stream.begin() + long(log.data_tx.size())));
        EXPECT_THAT(log.data_pending, IsEmpty());
        if (port)
            port->Close();
        ASSERT_TRUE(eventually([&] { return line_free(line, dir); }));
        EXPECT_TRUE(fake_next_programming(line, dir, module, IDENT, u.stream, u.image, c.small));
        module.stop();
        EXPECT_THAT(module.failures(), IsEmpty());
    }
}

// A packet the module does not take after all its attempts ends the send; the rest of the
// record the module may be in follows (as for the worst place the packet may have left it),
// and only the file's bytes the module took are logged.
TEST(PortFill, ASendGivenUpInARecordIsFollowedByItsRest)
{
    const UploadFile u;
    PtyPair line;
    PtyTempDir dir;
    SmallModule module(line);
    module.set_line_rate(115200);  // the send lasts a while
    ReportInbox box;
    TermLogs log;
    Port port(port_options_on_pty(line, dir, true));
    PortReports reports = box.reports();
    std::atomic<bool> refused{false};
    reports.progress = [&, inbox = reports.progress](const SendProgress& pr) {
        if (pr.done >= 2000 && !refused.exchange(true))
            module.nak_frames(PORT_RETRIES);  // every attempt of a packet soon to come
        inbox(pr);
    };
    port.SetReports(reports);
    ASSERT_TRUE(port.Open(3, 115200)) << port.LastError();
    const uint64_t t = logs_queue_send(log, port, u.stream.data(), u.stream.size());
    ASSERT_TRUE(box.pump_until(log, port, [&] {
        return !box.sent.empty() && box.sent.back().covers(t) && box.sent.back().finished;
    }));
    ASSERT_TRUE(box.sent.back().failed);
    const size_t took = box.sent.back().sent;
    EXPECT_EQ(log.data_tx, Bytes(u.stream.begin(), u.stream.begin() + long(took)));
    const UploadFill rest = upload_fill_for(u.stream, took, took + PORT_PACKET);
    ASSERT_FALSE(rest.empty());
    Bytes want(u.stream.begin(), u.stream.begin() + long(took));
    want.insert(want.end(), rest.bytes, UPLOAD_FILL_BYTE);
    EXPECT_TRUE(module.wait_until([&] { return module.data().size() >= want.size(); }));
    EXPECT_EQ(module.data(), want);
}

// Lent away while the module is inside a record: the record goes whole first, so the program
// the port is lent to finds the module between two commands; after the reopen the send goes
// on at the first byte not sent. The log holds the file once.
TEST(PortFill, ASendLentAwayInARecordFinishesTheRecordFirst)
{
    const UploadFile u;
    for (bool small : {false, true}) {
        SCOPED_TRACE(small ? "small protocol" : "raw");
        PtyPair line;
        PtyTempDir dir;
        FakeEeprom module(line, held_module(small));
        ReportInbox box;
        TermLogs log;
        Port port(port_options_on_pty(line, dir, true));
        port.SetReports(box.reports());
        port.SetSmallProtocol(small);
        ASSERT_TRUE(port.Open(3, 115200)) << port.LastError();
        const uint64_t t = logs_queue_send(log, port, u.stream.data(), u.stream.size());
        ASSERT_TRUE(eventually([&] { return module.holding(); }));
        port.Lend();
        module.release();
        ASSERT_TRUE(box.pump_until(log, port, [&] { return box.lent == 1; }));
        ASSERT_FALSE(box.sent.back().finished);
        EXPECT_LT(box.sent.back().sent, u.stream.size());

        // The program the port was lent to finds the module ready: here it programs it.
        EXPECT_TRUE(fake_next_programming(line, dir, module, IDENT, u.stream, u.image, small));

        ASSERT_TRUE(port.OpenAgain(3, 115200)) << port.LastError();
        ASSERT_TRUE(box.pump_until(
            log, port, [&] { return box.sent.back().covers(t) && box.sent.back().finished; }));
        EXPECT_EQ(module.memory_range(0, u.image.size()), u.image);
        EXPECT_EQ(log.data_tx, u.stream);
        module.stop();
        EXPECT_THAT(module.failures(), IsEmpty());
    }
}

// Stopped in a long record at a module that acknowledges slowly: the fill, far longer in time
// than on the line, goes on for as long as the module takes it. The module hears the file's
// bytes the report counts, then 0xFF up to the record's end and nothing more: it is then
// between two commands, which the line's note says, and takes what comes next as commands.
TEST(PortFill, AFillGoesOnWhileTheModuleTakesIt)
{
    constexpr size_t RECORD = 2048;  // its fill goes in some 30 packets: about 5 s
    const Bytes image = fake_misleading_image(2 * RECORD);
    const Bytes stream = fake_upload(image, RECORD);
    PtyPair line;
    PtyTempDir dir;
    FakeEeprom module(line, slow_module());
    ReportInbox box;
    TermLogs log;
    Port port(port_options_on_pty(line, dir, true));
    port.SetReports(box.reports());
    port.SetSmallProtocol(true);
    ASSERT_TRUE(port.Open(3, 115200)) << port.LastError();
    const uint64_t t = logs_queue_send(log, port, stream.data(), stream.size());
    ASSERT_TRUE(eventually([&] { return data_taken(module) >= RECORD_HEAD + 2 * 64; }));
    port.CancelSend();
    ASSERT_TRUE(box.pump_until(log, port, [&] {
        return !box.sent.empty() && box.sent.back().covers(t) && box.sent.back().finished;
    }));
    const SendReport sent = box.sent.back();
    ASSERT_TRUE(sent.cancelled);
    ASSERT_GT(sent.sent, RECORD_HEAD);
    ASSERT_LT(sent.sent, RECORD_HEAD + RECORD) << "the stop came after the first record";

    LineNote note;
    ASSERT_TRUE(eventually([&] { return port_note(dir, note) && note.fill.empty(); }, 60s))
        << "the fill stopped " << RECORD_HEAD + RECORD - data_taken(module)
        << " bytes before the record's end";
    EXPECT_EQ(data_taken(module), RECORD_HEAD + RECORD);
    ASSERT_TRUE(eventually([&] { return module.written() == long(RECORD); }));
    EXPECT_EQ(module.commands(), std::vector<std::string>{"EW"});
    Bytes want(image.begin(), image.begin() + long(sent.sent - RECORD_HEAD));
    want.resize(RECORD, UPLOAD_FILL_BYTE);
    EXPECT_EQ(module.memory_range(0, RECORD), want);

    // Through the same port (whose requests for the module's output leave no late answer on
    // the line for another program): the module answers its identification, and an upload
    // programs it and closes its memory.
    const Bytes ask = {0x1B, '?'};
    logs_queue_send(log, port, ask.data(), ask.size());
    EXPECT_TRUE(box.pump_until(log, port, [&] { return log.data_rx.size() >= IDENT.size(); }));
    EXPECT_EQ(log.data_rx, IDENT);
    const Bytes next = pattern_bytes(64);
    const Bytes upload = fake_upload(next);
    const uint64_t t2 = logs_queue_send(log, port, upload.data(), upload.size());
    ASSERT_TRUE(box.pump_until(
        log, port, [&] { return box.sent.back().covers(t2) && box.sent.back().finished; }));
    EXPECT_FALSE(box.sent.back().cancelled || box.sent.back().failed);
    EXPECT_TRUE(eventually([&] { return module.closed(); }));
    EXPECT_EQ(module.memory_range(0, next.size()), next);
    EXPECT_EQ(module.commands(), (std::vector<std::string>{"EW", "EW", "EJ"}));
    module.stop();
    EXPECT_THAT(module.failures(), IsEmpty());
}

// A second Stop, a Close or the port's end with the window's while the fill goes ends it at
// once, however long the rest of the record would take: a Stop leaves the port ready for the
// next send, the others leave the line free. The line's note keeps the record open, for the
// next programming to complete.
TEST(PortFill, ASecondStopOrACloseEndsTheFill)
{
    // Its fill goes in some 470 packets: more than a minute. The line's slow rate makes the
    // fill's line time long too, so that no bound by that time ends it within the test's wait.
    constexpr size_t RECORD = 30000;
    constexpr int RATE = 9600;
    const Bytes image = fake_misleading_image(RECORD);
    const Bytes stream = fake_upload(image, RECORD);
    const Bytes typed = {'h', 'e', 'l', 'l', 'o', '\r'};
    const std::pair<const char*, End> cases[] = {
        {"a second Stop", End::STOP},
        {"closed", End::CLOSE},
        {"the port's end with the window's", End::PORT_END},
    };
    for (const auto& [name, end] : cases) {
        SCOPED_TRACE(name);
        PtyPair line;
        PtyTempDir dir;
        FakeEeprom module(line, slow_module(RATE));
        ReportInbox box;
        TermLogs log;
        auto port = std::make_unique<Port>(port_options_on_pty(line, dir, true));
        port->SetReports(box.reports());
        port->SetSmallProtocol(true);
        ASSERT_TRUE(port->Open(3, RATE)) << port->LastError();
        const uint64_t t = logs_queue_send(log, *port, stream.data(), stream.size());
        ASSERT_TRUE(eventually([&] { return data_taken(module) >= RECORD_HEAD + 2 * 64; }));
        port->CancelSend();
        ASSERT_TRUE(box.pump_until(log, *port, [&] {
            return !box.sent.empty() && box.sent.back().covers(t) && box.sent.back().finished;
        }));
        ASSERT_TRUE(box.sent.back().cancelled);
        // The fill is under way: the module takes packets beyond the file's.
        const size_t reported = box.sent.back().sent;
        ASSERT_TRUE(eventually([&] { return data_taken(module) >= reported + 2 * 64; }));

        switch (end) {
        case End::STOP: {
            port->CancelSend();
            const uint64_t t2 = logs_queue_send(log, *port, typed.data(), typed.size());
            EXPECT_TRUE(box.pump_until(log, *port, [&] {
                return box.sent.back().covers(t2) && box.sent.back().finished;
            })) << "the typed line was not sent";
            port->Close();
            break;
        }
        case End::CLOSE:
            port->Close();
            EXPECT_TRUE(eventually([&] { return line_free(line, dir); }))
                << "the port was not closed";
            break;
        case End::PORT_END: {
            auto ended = std::async(std::launch::async, [&] { port.reset(); });
            EXPECT_EQ(ended.wait_for(EVENTUALLY_DEADLINE), std::future_status::ready)
                << "the port's end waited for the fill";
            module.stop();  // a fill that still goes is given up now
            ended.wait();
            break;
        }
        }
        module.stop();  // a fill that still goes is given up now: the test's end is not held
        port.reset();
        EXPECT_LT(data_taken(module), RECORD_HEAD + RECORD);
        LineNote note;
        ASSERT_TRUE(port_note(dir, note));
        EXPECT_FALSE(note.fill.empty()) << "the note says the record was completed";
        // It names what the module still lacks: the record's rest, and at most the frames whose
        // acknowledges the two ends cut short besides (either may have been taken).
        const size_t rest = RECORD_HEAD + RECORD - data_taken(module);
        EXPECT_GE(note.fill.bytes, rest);
        EXPECT_LE(note.fill.bytes, rest + 2 * 64);
        EXPECT_THAT(module.failures(), IsEmpty());
    }
}

// A Close that follows the Stop at once, before the send has reported (the packet in flight is
// still given its wait), ends the fill as soon as it would begin.
TEST(PortFill, ACloseRightAfterTheStopEndsTheFillToo)
{
    constexpr size_t RECORD = 30000;
    constexpr int RATE = 9600;
    const Bytes stream = fake_upload(fake_misleading_image(RECORD), RECORD);
    PtyPair line;
    PtyTempDir dir;
    FakeEeprom module(line, slow_module(RATE));
    ReportInbox box;
    TermLogs log;
    Port port(port_options_on_pty(line, dir, true));
    port.SetReports(box.reports());
    port.SetSmallProtocol(true);
    ASSERT_TRUE(port.Open(3, RATE)) << port.LastError();
    logs_queue_send(log, port, stream.data(), stream.size());
    ASSERT_TRUE(eventually([&] { return data_taken(module) >= RECORD_HEAD + 2 * 64; }));
    port.CancelSend();
    port.Close();
    EXPECT_TRUE(eventually([&] { return line_free(line, dir); })) << "the port was not closed";
    module.stop();
    EXPECT_LT(data_taken(module), RECORD_HEAD + RECORD);
    LineNote note;
    ASSERT_TRUE(port_note(dir, note));
    EXPECT_FALSE(note.fill.empty()) << "the note says the record was completed";
}

}  // namespace
