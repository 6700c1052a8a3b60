// What one compiler's module programmer looks like on the wire and in its messages. The
// programming engine (prog_upload.h) is the same for every compiler; each hands it one
// ProgrammerProfile as data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "seriallink/com_config.h"

struct ProgSession;
struct ProgFileFacts;

// Waits of the programmer, in ticks of 10 ms unless the name says ms. Tests use shorter ones.
// Two kinds: a wait ("..._wait", a pause, a sleep) is kept whole whatever comes meanwhile,
// since a module may not take the next command before it is done with the last one (it may be
// writing its memory); a time-out ("..._read", an answer) ends as soon as the answer is whole.
struct ProgTiming {
    int first_frame_wait = 20;    // wait after the first frame of the identification, then
                                  // the input is dropped
    int switch_wait = 10;         // wait after switching the PC's rate before a probe, then
                                  // the input is dropped
    int probe_flush = 10;         // wait after the probe has left the port (0: none)
    int probe_read = 100;         // time-out: the first byte of the module's answer
    int answer_rest = 5;          // time-out: each further byte of a raw answer
    int small_wait = 10;          // the small-protocol identification's waits: before and
                                  // after 'C' 255, and before its answer is fetched
    int size_read = 90;           // time-out: the answer to a one-byte memory read (raw)
    int size_small_wait = 20;     // wait before that answer is fetched (small protocol)
    int i2c_wait = 10;            // wait after the I2C select
    int i2c_off_wait = 20;        // wait after deselecting an I2C EEPROM that did not answer
    int protect_read = 90;        // time-out: write-protect test, reading the byte (raw)
    int protect_small_wait = 10;  // wait before that byte is fetched (small protocol)
    int protect_write_wait = 20;  // wait after the byte's complement was written, before it
                                  // is read back
    int baud_wait = 10;           // waits around switching the PC's rate for the baud command
    int baud_module_wait = 20;    // wait after the module's baud command
    int last_answer = 10;         // time-out: raw, a refusal after the last block went out
    int room_sleep_ms = 5;        // small protocol: pause while the module has no room
    int room_asks = 90;           // ... how often its room is asked before giving up
    int verify_pause_ms = 500;    // wait before the verify
    int verify_read = 100;        // time-out: each piece of the read-back (raw)
    int verify_fetch_asks = 50;   // small protocol: empty fetches before the read-back fails
    int identify_retries = 4;     // PortConfig::retries while identifying
    int program_retries = 100;    // ... while sending in the small protocol
    int protect_second_wait = 0;  // a second write-protect test with this for each of its
                                  // waits and time-outs when the first found the memory
                                  // protected
    int prelude_wait = 20;        // wait after the raw bytes that start a small-protocol
                                  // upload, then the input is dropped
};

// How a module addresses a part of its memory: ESC '&' letter, then address and length of
// address_bytes each (little-endian); the address counts unit-byte steps from image address
// base.
struct ProgArea {
    uint8_t letter = 'E';
    int address_bytes = 2;
    int unit = 1;
    int64_t base = 0;
};

// A stretch of the image, [from, from + length), and the area it is read through.
struct ProgSpan {
    int64_t from = 0;
    int64_t length = 0;
    ProgArea area{};
};

// What an upload file's head looks like.
struct ProgHead {
    const char* marker = "program ";  // before the model name
    size_t scan = 200;                // bytes of the head searched
    // Two "#TP" commands: the first gives the first area's length and the second area's
    // start address, the second the image size and check value. Else one "#TP" with the
    // image size and check value.
    bool two_areas = false;
    // The file may begin with the touch-firmware block after its first display commands;
    // the head then lies behind it.
    bool touch_block = false;
};

// Where the write-protect test looks.
enum class ProgProtectTest {
    NONE,        // the module has no write protection
    AT_ADDRESS,  // at protect_address (of protect_area when one is given)
    AT_END,      // at the last address of the memory
};

struct ProgFileFacts;
struct ProgSession;

// What the verify read back when it does not match the image.
struct ProgVerifySums {
    int64_t size = 0;       // bytes the file needs
    int64_t step_rest = 0;  // bytes of the image left over by the read steps (size % step)
    uint16_t expected = 0;  // the file's check value
    uint16_t computed = 0;  // the CRC over what was read
};

struct ProgrammerProfile {
    LinkSetup link;                  // the compiler's serial link
    std::span<const int32_t> rates;  // the rate table; index = the module's baud index
    int raw_rate_limit = 19200;      // fastest rate without the small protocol
    int small_chunk = 64;            // bytes per data frame while sending
    int verify_piece = 64;           // raw read-back in pieces of at most this
    int editor_wait_ms = 1000;       // started by the editor: the wait before programming, so
                                     // that a terminal can give the port up
    int longest_record = 0;          // data bytes of the longest record the family's upload
                                     // files carry (a module an earlier upload was cut in may
                                     // wait for so many); the file's own records count too

    // Memory commands: ESC '&' area, address and length of address_bytes each, command.
    uint8_t area = 'E';
    int address_bytes = 2;
    std::span<const uint8_t> close_command;  // must end the upload file
    std::span<const uint8_t> first_frame;    // raw frame sent first and after the probe
    int protect_address = 0x022F;            // byte of the write-protect test
    int quiet_row = -1;                      // row that has no write-protect test or verify text
    int last_named_row = 18;                 // rows 0..this are searched to name a wrong module
    bool letter_test = true;                 // a raw answer must carry an orientation letter

    // Words of this compiler's messages.
    const char* memory_word;  // "EEPROM"
    const char* product;      // "Zolt" in "... File for a %s" and "Ready: %s is programed"
    // Device names tried, in order, when the source's USB/COM name finds no port.
    std::span<const char* const> fallback_names;

    // Where a compiler's programmer goes its own way; nullptr or 0: the engine's steps.
    // Reads the upload file's header facts (prog_read_facts: a text header).
    bool (*read_facts)(std::span<const uint8_t> file, std::span<const uint8_t> close,
                       ProgFileFacts& facts) = nullptr;
    int model_compare_len = 0;     // characters of a row's name the file's model is matched on
    bool always_scan = false;      // rates are scanned from the fastest down whatever AUTOSCAN says
    const char* port_suffix = "";  // behind "COMn" in the connect line
    bool protect_restore_at_once = false;  // the write-protect test puts its byte back at once
    // After the write-protect test, before sending (the module's own settings).
    void (*before_send)(ProgSession& s) = nullptr;
    // The text that writes "verify" into the module's progress bar (nullptr: the text of
    // verify_banner_format).
    std::string (*verify_text)(const ProgFileFacts& facts) = nullptr;
    uint32_t verify_from = 0;  // first address the read-back covers (one-area images)
    // Reported before the verify's failure message when the read-back does not match
    // (nullptr: nothing more).
    void (*verify_mismatch)(ProgSession& s, const ProgVerifySums& sums) = nullptr;
    // In front of each read: the bar command, then the step (empty: ESC 'B' 'A' 2).
    std::span<const uint8_t> verify_bar = {};

    ProgTiming timing;

    // ---- What differs between the modules' programmers. Left empty: the EEPROM modules'
    // ways (the memory is measured by one-byte reads at 0 and 0x8000, the image is one area).
    ProgHead head{};
    // Measures the module's memory into ProgSession::memory_size (bytes - 1, -1: no answer).
    void (*measure)(ProgSession& s) = nullptr;
    // The areas the file's write records name, for the image the verify compares with.
    std::span<const ProgArea> record_areas{};
    // The stretches the verify reads back, in order; the read requests of one stretch never
    // run into the next.
    std::vector<ProgSpan> (*verify_spans)(const ProgFileFacts& facts) = nullptr;
    const char* size_word = "EEPROM";    // in "found: ... 32kB %s"
    const char* file_product = nullptr;  // "... File for a %s" (nullptr: product)
    const char* file_word = nullptr;     // "not a valid %s File" (nullptr: memory_word)
    bool gray_levels = true;             // 4 colours are "4-gray levels", else "color"
    bool room_exclusive = false;         // the memory must be larger than the image
    ProgProtectTest protect_test = ProgProtectTest::AT_ADDRESS;
    // The area protect_address lies in (nullptr: that of the memory commands above).
    const ProgArea* protect_area = nullptr;
    // Without the small protocol: rows (of the compiler's table) with a lower rate limit.
    std::span<const int> slow_rows{};
    int slow_rate_limit = 19200;
    const char* raw_rate_message = "%d baud not possible without Smallprotokoll\r\n";
    // The module must speak the small protocol: the message when it does not.
    const char* small_required = nullptr;
    // The fastest rate the scan tries, from where it goes down to the slowest (an index of
    // rates; -1: the last).
    int scan_top = -1;
    // The scan's dots end with a line end of their own (console and editor), whether a rate
    // answered or not; else the line ends only once an identification was read.
    bool scan_ends_line = false;
    // The fastest rate a fixed rate (AUTOSCAN off) is looked for among (an index of rates;
    // -1: the last). A fixed rate above it finds no module, however the module answers.
    int fixed_top = -1;
    // Small protocol: raw bytes sent before the upload (its packet size and time-out), then
    // ProgTiming::prelude_wait and the input dropped; no acknowledge is awaited.
    std::span<const uint8_t> small_prelude{};
    // Small protocol: the module's largest packet ('P') sets the chunk (one less; small_chunk
    // when it does not answer), and 'D' sets its packet size to 64 and its time-out.
    bool ask_packet = false;
    // Small protocol: the module's room is asked before each chunk (false: the chunks go as
    // frames one after the other).
    bool room_asks = true;
    // The reply time-out in ticks the user set (0: none): frames are acknowledged within half
    // of it while sending, and the module is given that half as its time-out.
    int reply_timeout = 0;
    // The verify's text in the module's progress bar: x1, y1, x2, y2 of the bar's inside
    // (nullptr: none).
    const char* verify_banner_format = "#RI%d,%d,%d,%d;#TP1,1;verify ";
};
