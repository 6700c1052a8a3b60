// What the programmers of the Zolt and LOM series' compilers share: their serial link and
// the frames of the data-flash modules.
#pragma once

#include <array>
#include <cstdint>

#include "frontend/prog_profile.h"

// The link of the Zolt and LOM compilers' programmers: COM ports and the programmer (a failed
// queue reading on it is not reopened), waits of 50 ticks, 300 for CTS, blocks of 8 bytes
// (-s), 100 attempts.
constexpr LinkSetup ZOLT_SERIES_LINK = {
    .com = {.programmer_reconnect = false},
    .timing = {},
    .handshake = 1,
    .cts_limit = 300,
    .block_size = 8,
    .retries = 100,
    .packet_size = 255,
};

// The LOM and LOM450 compilers' programmers: the same port, which waits 20 ticks before it
// closes (for the module's last answer), and frames of their own whatever the retries: two
// attempts, 100 ticks for the acknowledge and for each part of a reply, and one repeat ('R')
// of a reply that did not come whole.
constexpr LinkSetup LOM_SERIES_LINK = [] {
    LinkSetup link = ZOLT_SERIES_LINK;
    link.com.close_pause_ms = 200;
    link.timing = {
        .ack_wait = 100, .small_header = 100, .small_data = 100, .attempts = 2, .repeats = 1};
    return link;
}();

// The data flash is complete: the module restarts with it (Zolt450 and LOM450 modules).
inline constexpr std::array<uint8_t, 10> DATA_FLASH_CLOSE = {0x1B, '&', 'D', 0, 0, 0, 0, 0, 0, 'J'};
// A data frame with a blank: ignored by a module taking raw bytes, acknowledged by one in the
// small protocol.
inline constexpr std::array<uint8_t, 4> BLANK_FRAME = {0x11, 0x01, 0x20, 0x32};
