// What one compiler's module programmer looks like on the wire and in its messages. The
// programming engine (prog_upload.h) is the same for every compiler; each hands it one
// ProgrammerProfile as data.
#pragma once

#include <cstdint>
#include <span>

#include "seriallink/com_config.h"

// Waits of the programmer, in ticks of 10 ms unless the name says ms. Tests use shorter ones.
struct ProgTiming {
    int first_frame_wait = 20;    // after the first frame of the identification
    int switch_wait = 10;         // after switching the PC's rate before a probe
    int probe_flush = 10;         // com_flush_sleep after the probe (x 10 ms)
    int probe_read = 100;         // for the first byte of the module's answer
    int answer_rest = 5;          // for each further byte of a raw answer
    int small_wait = 10;          // between the steps of the small-protocol identification
    int size_read = 90;           // for the answer to a one-byte memory read (raw)
    int size_small_wait = 20;     // before fetching that answer in the small protocol
    int i2c_wait = 10;            // after the I2C select
    int i2c_off_wait = 20;        // after deselecting an I2C EEPROM that did not answer
    int protect_read = 90;        // write-protect test: reading the byte (raw)
    int protect_small_wait = 10;  // ... fetching it in the small protocol
    int protect_write_wait = 20;  // after writing its complement
    int baud_wait = 10;           // around switching the PC's rate for the module's baud command
    int baud_module_wait = 20;    // after the module's baud command
    int last_answer = 10;         // raw: for a refusal after the last block went out
    int room_sleep_ms = 5;        // small protocol: pause while the module has no room
    int room_asks = 90;           // ... how often its room is asked before giving up
    int verify_pause_ms = 500;    // before the verify
    int verify_read = 100;        // for each piece of the read-back (raw)
    int verify_fetch_asks = 50;   // small protocol: empty fetches before the read-back fails
    int identify_retries = 4;     // PortConfig::retries while identifying
    int program_retries = 100;    // ... while sending in the small protocol
};

struct ProgrammerProfile {
    LinkSetup link;                  // the compiler's serial link
    std::span<const int32_t> rates;  // the rate table; index = the module's baud index
    int raw_rate_limit = 19200;      // fastest rate without the small protocol
    int small_chunk = 64;            // bytes per data frame while sending
    int verify_piece = 64;           // raw read-back in pieces of at most this
    int editor_wait_ms = 1000;       // started by the editor: the wait before programming, so
                                     // that a terminal can give the port up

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
    const char* memory_word;    // "EEPROM"
    const char* product;        // "Zolt" in "... File for a %s" and "Ready: %s is programed"
    bool verify_banner = true;  // the verify writes "verify" into the module's progress bar
    // Device names tried, in order, when the source's USB/COM name finds no port.
    std::span<const char* const> fallback_names;

    ProgTiming timing;
};
