// Programming test helpers of this folder: short waits, a compiler's link on a pty and an
// upload an earlier program was killed in.
#include "prog_fake_module.h"

#include <algorithm>
#include <chrono>

#include "eventually.h"
#include "platform/clock.h"
#include "seriallink/com_link.h"
#include "seriallink/module_link.h"

ProgTiming prog_test_timing()
{
    ProgTiming t;
    t.first_frame_wait = 1;
    t.switch_wait = 1;
    t.probe_flush = 1;
    t.probe_read = 100;  // the program's own: a module is given the whole time to answer
    t.answer_rest = 20;
    t.small_wait = 2;
    t.size_read = 100;
    t.size_small_wait = 3;
    t.i2c_wait = 1;
    t.i2c_off_wait = 1;
    t.protect_read = 100;  // 1 s: a late read-back would look like a protected memory
    t.protect_small_wait = 3;
    t.protect_write_wait = 1;
    t.baud_wait = 1;
    t.baud_module_wait = 30;  // the module reads its rate command before the line switches
    t.last_answer = 5;
    t.room_sleep_ms = 1;
    t.verify_pause_ms = 0;
    t.verify_read = 100;
    t.verify_fetch_asks = 50;
    t.identify_retries = 2;
    t.program_retries = 3;
    return t;
}

PortConfig prog_test_port(const LinkSetup& link, PtyPair& pty, PtyTempDir& ports)
{
    // The port's own waits for acknowledges and replies: a module is given the whole time the
    // program gives it, however loaded the machine.
    return link_on_pty(link, pty, ports);
}

::testing::AssertionResult prog_feed_cut(PtyPair& pty, PtyTempDir& ports, const FakeEeprom& module,
                                         std::span<const uint8_t> file, size_t at, int rate,
                                         bool small)
{
    PortConfig feed = link_on_pty(LinkSetup{}, pty, ports);
    feed.handshake = 0;
    feed.protocol = small ? PROTOCOL_SMALL : PROTOCOL_RAW;
    if (!com_open(feed, 3, rate))
        return ::testing::AssertionFailure() << "cannot open: " << com_last_error(feed);
    ModuleLink ml{.pc = &feed};
    bool sent = true;
    {
        SendTally killed(ml, file);  // never ended: its note stays as the kill left it
        for (size_t done = 0; done < at && sent;) {
            const size_t n = std::min<size_t>(64, at - done);
            killed.going(n);
            sent = module_link_send(ml, file.subspan(done, n));
            if (sent)
                killed.went(n);
            done += n;
        }
    }
    const bool heard =
        sent && eventually([&] { return module.heard() >= long(at); }, std::chrono::seconds(60));
    FakeClock quick;
    com_close(feed);
    if (!sent)
        return ::testing::AssertionFailure() << "the send failed: " << link_error_message(ml.last);
    if (!heard)
        return ::testing::AssertionFailure()
               << "the module heard " << module.heard() << " of " << at << " bytes";
    return ::testing::AssertionSuccess();
}

size_t prog_first_record_middle(std::span<const uint8_t> file, int address_bytes)
{
    const size_t w = size_t(address_bytes);
    for (size_t i = 0; i + 3 + 2 * w < file.size(); ++i) {
        if (file[i] != 0x1B || file[i + 1] != '&' || file[i + 3 + 2 * w] != 'W')
            continue;
        size_t length = 0;
        for (size_t b = 0; b < w; ++b)
            length |= size_t(file[i + 3 + w + b]) << (8 * b);
        const size_t data = i + 4 + 2 * w;
        return length >= 2 && data + length <= file.size() ? data + length / 2 : 0;
    }
    return 0;
}
