// Programming a module from an upload file over the serial line: find and open the port,
// identify the module and check it against the file's model, measure its memory, test the
// write protection, change the baud rate, send the file with progress, and verify the image
// by reading it back through the image CRC (when asked, and after a small-protocol packet that
// had to be sent again, which the module may have taken twice).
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
#include "seriallink/identify.h"
#include "seriallink/module_link.h"
#include "frontend/compile_context.h"
#include "frontend/prog_file.h"
#include "frontend/prog_profile.h"

// How a programming run ended.
enum class ProgStatus {
    PROGRAMMED,     // programmed, and verified when asked or when a packet was sent again
    FILE_FAILED,    // the upload file cannot be read or is not one for this compiler
    PORT_FAILED,    // the port cannot be opened or set to the rate
    NOT_FOUND,      // no module answered
    WRONG_MODULE,   // a module of another model, or an unknown one, answered
    NO_ROOM,        // the module's memory is too small for the image
    NOT_CLOSED,     // the file does not end with the close command: not sent
    RATE_FAILED,    // the rate is not possible without the small protocol
    PROTECTED,      // the memory is write-protected
    NO_ANSWER,      // the module answered the identification, then fell silent
    SEND_FAILED,    // sending ended early: time-out, refusal, hang-up, data that did not leave
    VERIFY_FAILED,  // the read-back differs from the image, or did not come, or cannot come
                    // (a packet of the close command was sent again)
    INTERRUPTED,    // Ctrl-C, SIGTERM or SIGHUP
};

// The end of a run; every status but PROGRAMMED was reported with its message.
struct ProgResult {
    ProgStatus status = ProgStatus::PROGRAMMED;
    int64_t bad_address = -1;  // VERIFY_FAILED: the first address whose byte differs; -1 when
                               // only the check value told (or nothing came)
    bool ok() const { return status == ProgStatus::PROGRAMMED; }
};

// One programming run.
struct ProgSession {
    CompileContext& ctx;
    const ProgrammerProfile& prof;
    const ProgTiming& t;
    PortConfig& pc;
    ModuleLink ml{};     // the module link on pc: what the programmer sends and reads
    std::string path{};  // the upload file as named (for messages)
    std::vector<uint8_t> file{};
    ProgFileFacts facts{};
    std::vector<uint8_t> image{};  // the image the file's records write (for the verify)
    int row = -1;                  // the module row the file is written for
    std::string model{};           // its name as the messages give it
    int32_t memory_size = -1;      // bytes - 1; -1 when nothing answered
    bool memory_silent = false;    // the size query went unanswered where a module always
                                   // answers (not a memory of 0 bytes: a module gone quiet)
    bool protect_changed = false;  // the write-protect test may have left its byte changed
    int64_t protect_at = -1;       // the address of that byte
    uint8_t protect_saved = 0;     // what it held before the test
    // The test's write went without a read-back in its time: whether the byte changed is not
    // known, and putting it back is read back before it counts.
    bool protect_unconfirmed = false;
    bool sending_started = false;
    // The close command did not go with the file: the verify sends it once the image read back
    // right (VERIFY, or a small-protocol packet that had to be sent again).
    bool close_kept = false;
    // The line's note said it may still carry an earlier program's bytes: an answer after
    // unanswered probes may be a late one.
    bool line_busy = false;
    // How the upload's send ended (done until one ended early) and the options it went with:
    // a send that ended early is completed before the port closes.
    SendOutcome sent{};
    PacedSendOptions paced{};
};

// What the identification found.
enum class IdentStatus {
    FOUND,           // the module fits the file's row (also mounted turned)
    NO_ANSWER,       // nothing (usable) answered
    WRONG_MODULE,    // another model of the table answered (other_row)
    UNKNOWN_MODULE,  // a module of no row answered
};

struct ProgIdentity {
    IdentStatus status = IdentStatus::NO_ANSWER;
    int rate_index = -1;    // the rate table index the module answered at (-1: none)
    ModuleDisplay shown{};  // the display it reported
    int other_row = -1;     // WRONG_MODULE: the row it is
};

// The probe's answer: the first byte and the rate index it came at (first -1: none came;
// write_failed: the probe could not be written); unanswered: the probes before it that no
// answer came to in time (a late answer to one of them may be what came).
struct ProgProbe {
    int first = -1;
    int rate_index = -1;
    bool write_failed = false;
    int unanswered = 0;
    bool line_ended = false;  // the scan ended its dots' line on the console and editor
};

// Sends the probe at the fixed rate, or at each rate from the fastest down, until a module
// answers; the small protocol is on when the answer says so (prog_set_small).
ProgProbe prog_probe(ProgSession& s);

// Reads the rest of the identification answer after its first byte (raw), or asks for it
// in the small protocol. False when it did not come whole.
bool prog_read_identity(ProgSession& s, int first, ModuleIdent& id);

// Probes, reads the answer and compares it with the file's row. Reports nothing but the
// dots of the rate scan and the line end after them.
ProgIdentity prog_identify(ProgSession& s);

// Measures the module's memory into s.memory_size: one-byte reads at 0 and 0x8000 (and an
// I2C EEPROM the file names).
void query_eeprom_size(ProgSession& s);

// Measures it by the read of 0 bytes at address 0, which a module answers with its size in
// kB (low, high).
void prog_measure_kb_answer(ProgSession& s);

// Measures it by one-byte reads 32 kB apart (address k x 256 in 4-byte units): the size is
// where the first read stays unanswered, at most 256 kB.
void prog_measure_probes(ProgSession& s);

// The stretches the verify reads back (the profile's, or the whole image as one).
std::vector<ProgSpan> prog_verify_spans(const ProgSession& s);

// The bytes of module memory the image reaches (the end of its last stretch).
int64_t prog_extent(const ProgSession& s);

// The write-protect test: the byte read back as its complement (FREE), unchanged
// (PROTECTED), or no answer to a read (SILENT: nothing is known about the memory).
enum class ProgProtect { FREE, PROTECTED, SILENT };
ProgProtect test_write_protect(ProgSession& s);

// Programs the upload file at path (a host path of the run) on ctx.options.port.
ProgResult prog_upload(CompileContext& ctx, const ProgrammerProfile& prof, const std::string& path);

// After a compile: resolves the port from the device name (USB/COM lines) and programs the
// upload file when a port is set. False when programming failed or the named device was
// not found without a port to fall back on.
bool prog_after_compile(CompileContext& ctx, const ProgrammerProfile& prof);

// Programs the upload file named as the source (no compile).
bool prog_program_file(CompileContext& ctx, const ProgrammerProfile& prof);

// True once Ctrl-C, SIGTERM or SIGHUP came while programming (until the next run starts).
bool prog_interrupted();
