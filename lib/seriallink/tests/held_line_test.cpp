// A raw upload to a module on a pseudo-terminal that stops reading for a while and then reads
// again, its sender killed soon after: the line still carries what the port held from the last
// time a write found it full, however long the module held the line back. The note says so, and
// the next program waits for those bytes before its fill and its first question, so it programs
// the module at its first run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/clock.h"
#include "platform/serial_device.h"
#include "seriallink/com_link.h"
#include "seriallink/line_note.h"
#include "seriallink/module_link.h"
#include "support/pty_memory_module.h"
#include "support/pty_module.h"

namespace {

TEST(HeldLine, ASendKilledAfterTheModuleHeldTheLineIsWaitedForByTheNextProgram)
{
    constexpr int RATE = 38400;
    const Bytes ident = fake_ident_long(240, 128, 'H', 1, 'B');
    PtyPair pty;
    PtyTempDir dir;
    FakeEepromConfig cfg;
    cfg.rate = RATE;
    cfg.pace_baud = RATE;
    cfg.ident = ident;
    cfg.hold_after = 2000;  // then it reads nothing for a while
    cfg.hold_ms = 5000;
    FakeEeprom module(pty, cfg);

    const Bytes upload = fake_upload_beyond(2 * size_t(SERIAL_UNCOUNTED_HOLD));
    PortConfig pc = link_on_pty(LinkSetup{}, pty, dir);
    pc.handshake = 0;
    pc.protocol = PROTOCOL_RAW;
    // The module holds the line back for less than a write is given (as 3 s are at 9600 baud).
    pc.com.write_timeout_ms = 20000;
    ASSERT_TRUE(com_open(pc, 3, RATE)) << com_last_error(pc);
    ModuleLink ml{.pc = &pc};
    {
        // Killed once the module has read again for a while: the send never ends.
        SendTally tally(ml, upload);
        for (size_t sent = 0; module.written() < cfg.hold_after + 1000;) {
            ASSERT_LT(sent, upload.size()) << "the send was not cut";
            const size_t n = std::min<size_t>(64, upload.size() - sent);
            tally.going(n);
            ASSERT_TRUE(module_link_send(ml, std::span(upload).subspan(sent, n)))
                << com_last_error(pc);
            tally.went(n);
            sent += n;
        }
    }
    // The note covers the line's time of what the port still holds.
    LineNote note;
    ASSERT_TRUE(line_note_load(pc, note));
    const long on_line = long(pc.written) - module.heard();
    EXPECT_GE(note.busy_until_ms, line_note_now_ms() + serial_line_ms(on_line, RATE))
        << on_line << " bytes were still on the line";
    {
        FakeClock quick;
        com_close(pc);
    }

    Bytes image(300);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + 3);
    EXPECT_TRUE(
        fake_next_programming(pty, dir, module, ident, fake_upload(image), image, false, RATE));
    module.stop();
    EXPECT_THAT(module.failures(), ::testing::IsEmpty());
}

}  // namespace
