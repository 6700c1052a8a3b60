// Programming test helpers of this folder: short waits and a compiler's link on a pty.
#include "prog_fake_module.h"

ProgTiming prog_test_timing()
{
    ProgTiming t;
    t.first_frame_wait = 1;
    t.switch_wait = 1;
    t.probe_flush = 1;
    t.probe_read = 40;  // 400 ms: a loaded machine's module answers within it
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
    PortConfig port = link_on_pty(link, pty, ports);
    port.timing = {.ack_wait = 5,
                   .small_header = 5,
                   .small_data = 5,
                   .short_header = 5,
                   .short_data = 5,
                   .attempts = 0,
                   .repeats = 0};
    return port;
}
