// The builds of the link layer and the settings each program starts with.
#include "seriallink/com_config.h"

namespace {

constexpr int W = PROTO_WAIT_CTS_LIMIT;

struct ProgramRow {
    LinkProgram program;
    ComProfile com;
    ProtoTiming proto;
    int handshake, cts_limit, block_size, retries, packet_size;
};

// One row per program. "No write time-out" builds still end a write after a minute, so a
// module that never raises CTS cannot hang the program.
constexpr ProgramRow PROGRAMS[] = {
    //                  programmer reconnect always  write   only  wait  baud  flush  once
    {LinkProgram::CONSOLE_TERMINAL,
     {true, true, false, 1000, false, 0, 1, false, false},
     {W, 50, W, W, W, 0, 0, false},
     1, 500, 3, 3, 255},
    {LinkProgram::HARDCOPY,
     {true, true, false, 1000, false, 0, 1, false, false},
     {50, 50, 50, 50, 50, 0, 0, false},
     1, 10, 3, 1, 255},
    {LinkProgram::FILE_SENDER,
     {true, true, false, 1000, false, 0, 1, false, false},
     {300, 50, 300, 300, 300, 0, 0, false},
     1, 300, 3, 3, 64},
    {LinkProgram::ZOLT_COMPILER,
     {true, false, false, 1000, false, 0, 1, false, false},
     {50, 50, 50, 50, 50, 0, 0, false},
     1, 300, 8, 100, 255},
    {LinkProgram::ZOLT450_COMPILER,
     {false, false, false, 1000, true, 0, 1, true, false},
     {50, 50, 50, 50, 50, 0, 0, false},
     1, 300, 8, 100, 255},
    {LinkProgram::LOM_COMPILER,
     {false, false, true, 60000, true, 20, 1, false, false},
     {100, 100, 100, 100, 100, 2, 1, true},
     1, 300, 8, 2, 255},
    {LinkProgram::ZOLTTFT_COMPILER,
     {false, false, false, 1000, false, 0, 1, false, false},
     {50, 50, 50, 50, 50, 0, 0, false},
     0, 300, 8, 100, 255},
    {LinkProgram::SIMULATOR,
     {false, false, true, 60000, true, 20, 0, false, true},
     {50, 50, 50, 50, 50, 0, 0, false},
     1, 300, 3, 3, 255},
};

const ProgramRow& row_for(LinkProgram program) {
    for (const ProgramRow& r : PROGRAMS)
        if (r.program == program) return r;
    return PROGRAMS[0];
}

}  // namespace

ComProfile com_profile_for(LinkProgram program) { return row_for(program).com; }

ProtoTiming proto_timing_for(LinkProgram program) { return row_for(program).proto; }

PortConfig port_config_for(LinkProgram program) {
    const ProgramRow& r = row_for(program);
    PortConfig pc;
    pc.profile = r.com;
    pc.timing = r.proto;
    pc.handshake = r.handshake;
    pc.cts_limit = r.cts_limit;
    pc.block_size = r.block_size;
    pc.retries = r.retries;
    pc.packet_size = r.packet_size;
    pc.ports = port_system_default();
    return pc;
}
