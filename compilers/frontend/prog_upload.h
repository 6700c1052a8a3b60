// Programming a module from an upload file over the serial line: find and open the port,
// identify the module and check it against the file's model, measure its memory, test the
// write protection, change the baud rate, send the file with progress, and verify the image
// by reading it back through the image CRC.
//
// Every message goes through the compile's report channels; a failure always ends with one
// ("ERROR: ..."), and the port is closed whatever happens. Ctrl-C while programming stops
// at the next block, puts back what the write-protect test changed, closes the port and
// fails the run.
//
// The link comes from the host (HostIO::prog_port, prog_timing, progress_terminal): a program
// leaves them empty and gets the compiler's build of the serial link and its waits; a test
// gives a PortConfig whose COM number leads to a pseudo-terminal, and shorter waits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "seriallink/com_config.h"
#include "frontend/compile_context.h"
#include "frontend/prog_file.h"
#include "frontend/prog_profile.h"

// One programming run.
struct ProgSession {
    CompileContext& ctx;
    const ProgrammerProfile& prof;
    const ProgTiming& t;
    PortConfig& pc;
    std::string path{};           // the upload file as named (for messages)
    std::vector<uint8_t> file{};
    ProgFileFacts facts{};
    int row = -1;                 // the module row the file is written for
    std::string model{};          // its name as the messages give it
    bool small = false;           // the module speaks the small protocol
    int32_t memory_size = -1;     // bytes - 1; -1 when nothing answered
    bool protect_changed = false; // the write-protect test left its byte complemented
    uint8_t protect_saved = 0;
    bool sending_started = false;
};

// The rate index the module answered at; -11 after a wrong or unknown module was reported;
// -1 when no module answered.
int prog_identify(ProgSession& s);

// Measures the module's memory into s.memory_size.
void query_eeprom_size(ProgSession& s);

// 1 when the memory is write-protected or did not answer, 0 otherwise.
int test_write_protect(ProgSession& s);

// Programs the upload file at path (a host path of the run) on ctx.options.port: 1 when
// the module was programmed (and verified when asked), 0 otherwise.
int prog_upload(CompileContext& ctx, const ProgrammerProfile& prof, const std::string& path);

// After a compile: resolves the port from the device name (USB/COM lines) and programs the
// upload file when a port is set. False when programming failed or the named device was
// not found without a port to fall back on.
bool prog_after_compile(CompileContext& ctx, const ProgrammerProfile& prof);

// Programs the upload file named as the source (no compile).
bool prog_program_file(CompileContext& ctx, const ProgrammerProfile& prof);

// True once Ctrl-C was pressed while programming (until the next run starts).
bool prog_interrupted();
