// A send of an upload file that ends in its middle (Stop, the port closed, the port's end with
// the window's) or is lent away there leaves the module between two commands: it answers the
// next program's identification at once, and the same upload sent again programs it byte for
// byte. The module takes a record's length in data bytes whatever comes, and the records'
// data read as commands would lead it astray.
#include <atomic>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "eventually.h"
#include "seriallink/upload_fill.h"
#include "support/pty_memory_module.h"
#include "support/pty_small_module.h"
#include "support/term_fixture.h"

using ::testing::IsEmpty;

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

}  // namespace
