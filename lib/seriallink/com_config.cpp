// The builds of the link layer and the settings each program starts with.
#include "seriallink/com_config.h"

namespace {

// Short name for the table below: a wait of W is no number of ticks but refers to the link's
// cts_limit. In the console terminal's row the acknowledge wait is therefore 500 ticks, while
// small_header stays at its own 50.
constexpr int W = PROTO_WAIT_CTS_LIMIT;

// One program's starting values: the key, the two option groups that can also be fetched on their
// own, and the plain settings that port_config_for copies one by one. The rows use designated
// initialisers, which must follow the order of declaration, so moving a member here means moving
// it in each row. A new member also needs its copy in port_config_for, or its value never reaches
// a link.
struct ProgramRow {
    // The search key. It should occur in one row only, since the first match wins and a second row
    // would never be read.
    LinkProgram program;
    // The rows without a write time-out are those with write_timeout_ms at 60000, the minute named
    // below; the others give up after 1000.
    ComProfile com;
    // Waits are in ticks. An attempts or repeats of 0 means the link's retries: the rows with
    // retries 100 allow 100 attempts per frame, while the LOM_COMPILER row sets its own 2 attempts
    // and 1 repeat.
    ProtoTiming proto;
    // Also decides whether writes wait for CTS. Rows with always_handshake open with RTS/CTS
    // whatever stands here.
    int handshake;
    // Ticks a write waits while CTS is low, from 10 to 500 in the table. Where a row uses W,
    // changing this changes its frame waits too.
    int cts_limit;
    int block_size;
    // Matters for the frame layer only where attempts or repeats is 0.
    int retries;
    // The rows stay within the small protocol's 1 to 255. Short packets start at 256, so a program
    // that switches to that protocol has to set a larger size itself.
    int packet_size;
};

// One row per program. "No write time-out" builds still end a write after a minute, so a
// module that never raises CTS cannot hang the program.
constexpr ProgramRow PROGRAMS[] = {
    {.program = LinkProgram::CONSOLE_TERMINAL,
     .com = {.usb_programmer = true,
             .programmer_reconnect = true,
             .always_handshake = false,
             .write_timeout_ms = 1000,
             .close_only_when_open = false,
             .close_wait_ticks = 0,
             .set_baud_no_port = 1,
             .flush_only_when_open = false,
             .drain_asks_once = false},
     .proto = {.ack_wait = W,
               .small_header = 50,
               .small_data = W,
               .short_header = W,
               .short_data = W,
               .attempts = 0,
               .repeats = 0,
               .zero_on_timeout = false},
     .handshake = 1,
     .cts_limit = 500,
     .block_size = 3,
     .retries = 3,
     .packet_size = 255},
    {.program = LinkProgram::HARDCOPY,
     .com = {.usb_programmer = true,
             .programmer_reconnect = true,
             .always_handshake = false,
             .write_timeout_ms = 1000,
             .close_only_when_open = false,
             .close_wait_ticks = 0,
             .set_baud_no_port = 1,
             .flush_only_when_open = false,
             .drain_asks_once = false},
     .proto = {.ack_wait = 50,
               .small_header = 50,
               .small_data = 50,
               .short_header = 50,
               .short_data = 50,
               .attempts = 0,
               .repeats = 0,
               .zero_on_timeout = false},
     .handshake = 1,
     .cts_limit = 10,
     .block_size = 3,
     .retries = 1,
     .packet_size = 255},
    {.program = LinkProgram::FILE_SENDER,
     .com = {.usb_programmer = true,
             .programmer_reconnect = true,
             .always_handshake = false,
             .write_timeout_ms = 1000,
             .close_only_when_open = false,
             .close_wait_ticks = 0,
             .set_baud_no_port = 1,
             .flush_only_when_open = false,
             .drain_asks_once = false},
     .proto = {.ack_wait = 300,
               .small_header = 50,
               .small_data = 300,
               .short_header = 300,
               .short_data = 300,
               .attempts = 0,
               .repeats = 0,
               .zero_on_timeout = false},
     .handshake = 1,
     .cts_limit = 300,
     .block_size = 3,
     .retries = 3,
     .packet_size = 64},
    {.program = LinkProgram::ZOLT_COMPILER,
     .com = {.usb_programmer = true,
             .programmer_reconnect = false,
             .always_handshake = false,
             .write_timeout_ms = 1000,
             .close_only_when_open = false,
             .close_wait_ticks = 0,
             .set_baud_no_port = 1,
             .flush_only_when_open = false,
             .drain_asks_once = false},
     .proto = {.ack_wait = 50,
               .small_header = 50,
               .small_data = 50,
               .short_header = 50,
               .short_data = 50,
               .attempts = 0,
               .repeats = 0,
               .zero_on_timeout = false},
     .handshake = 1,
     .cts_limit = 300,
     .block_size = 8,
     .retries = 100,
     .packet_size = 255},
    {.program = LinkProgram::ZOLT450_COMPILER,
     .com = {.usb_programmer = false,
             .programmer_reconnect = false,
             .always_handshake = false,
             .write_timeout_ms = 1000,
             .close_only_when_open = true,
             .close_wait_ticks = 0,
             .set_baud_no_port = 1,
             .flush_only_when_open = true,
             .drain_asks_once = false},
     .proto = {.ack_wait = 50,
               .small_header = 50,
               .small_data = 50,
               .short_header = 50,
               .short_data = 50,
               .attempts = 0,
               .repeats = 0,
               .zero_on_timeout = false},
     .handshake = 1,
     .cts_limit = 300,
     .block_size = 8,
     .retries = 100,
     .packet_size = 255},
    {.program = LinkProgram::LOM_COMPILER,
     .com = {.usb_programmer = false,
             .programmer_reconnect = false,
             .always_handshake = true,
             .write_timeout_ms = 60000,
             .close_only_when_open = true,
             .close_wait_ticks = 20,
             .set_baud_no_port = 1,
             .flush_only_when_open = false,
             .drain_asks_once = false},
     .proto = {.ack_wait = 100,
               .small_header = 100,
               .small_data = 100,
               .short_header = 100,
               .short_data = 100,
               .attempts = 2,
               .repeats = 1,
               .zero_on_timeout = true},
     .handshake = 1,
     .cts_limit = 300,
     .block_size = 8,
     .retries = 2,
     .packet_size = 255},
    {.program = LinkProgram::ZOLTTFT_COMPILER,
     .com = {.usb_programmer = false,
             .programmer_reconnect = false,
             .always_handshake = false,
             .write_timeout_ms = 1000,
             .close_only_when_open = false,
             .close_wait_ticks = 0,
             .set_baud_no_port = 1,
             .flush_only_when_open = false,
             .drain_asks_once = false},
     .proto = {.ack_wait = 50,
               .small_header = 50,
               .small_data = 50,
               .short_header = 50,
               .short_data = 50,
               .attempts = 0,
               .repeats = 0,
               .zero_on_timeout = false},
     .handshake = 0,
     .cts_limit = 300,
     .block_size = 8,
     .retries = 100,
     .packet_size = 255},
    {.program = LinkProgram::SIMULATOR,
     .com = {.usb_programmer = false,
             .programmer_reconnect = false,
             .always_handshake = true,
             .write_timeout_ms = 60000,
             .close_only_when_open = true,
             .close_wait_ticks = 20,
             .set_baud_no_port = 0,
             .flush_only_when_open = false,
             .drain_asks_once = true},
     .proto = {.ack_wait = 50,
               .small_header = 50,
               .small_data = 50,
               .short_header = 50,
               .short_data = 50,
               .attempts = 0,
               .repeats = 0,
               .zero_on_timeout = false},
     .handshake = 1,
     .cts_limit = 300,
     .block_size = 3,
     .retries = 3,
     .packet_size = 255},
};

// Searches the few rows in order. The reference points into the constant table, so it stays valid
// for the whole run.
const ProgramRow& row_for(LinkProgram program)
{
    for (const ProgramRow& r : PROGRAMS)
        if (r.program == program)
            return r;
    // A program without a row gets the first one, the console terminal's, and nothing reports it.
    // The order of the table therefore matters: putting another row in front changes this
    // fallback.
    return PROGRAMS[0];
}

}  // namespace

// Hands out a copy, so a caller can adjust its options without touching the table.
ComProfile com_profile_for(LinkProgram program)
{
    return row_for(program).com;
}

// Waits given as W come back as PROTO_WAIT_CTS_LIMIT, not as ticks; they mean something only
// together with a link's cts_limit.
ProtoTiming proto_timing_for(LinkProgram program)
{
    return row_for(program).proto;
}

// Starts from a default record and lays the program's row over it. The link is not opened here:
// the caller still chooses port, rate and protocol, and may change any setting first.
PortConfig port_config_for(LinkProgram program)
{
    const ProgramRow& r = row_for(program);
    // What the row does not name keeps its default: port 0 (none), 9600 baud, the raw protocol, no
    // callbacks and a closed link.
    PortConfig pc;
    pc.profile = r.com;
    pc.timing = r.proto;
    pc.handshake = r.handshake;
    // Has to come from the same row as the timing above, because waits of W are resolved against
    // it.
    pc.cts_limit = r.cts_limit;
    pc.block_size = r.block_size;
    pc.retries = r.retries;
    pc.packet_size = r.packet_size;
    // The same for each program and so not in the table. A caller that wants other places searched
    // replaces it before opening.
    pc.ports = port_system_default();
    return pc;
}
