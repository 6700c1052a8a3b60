// Upload files of the ZoltTFT and Wexo compilers written the plain way, and memory modules of
// both series, for the programming tests and benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "frontend/compiler_profile.h"
#include "pty_memory_module.h"

constexpr size_t PROG_RECORD = 1024;       // bytes a record writes
constexpr size_t WEXO_SYSTEM_AREA = 6144;  // the Wexo image's system area

// An image of n bytes with no ESC in it (the module would read one as a command).
Bytes image_bytes(size_t n, int seed);

// A ZoltTFT upload file: the D area from 0 ('D' records), the X area from x_start ('X'
// records), 24-bit fields, records numbered from 1, the closing record.
struct TftFile {
    Bytes d{}, x{};
    uint32_t x_start = 0x8000;
    std::string model = "ZoltTFT61-R";
    Bytes bytes() const;
};

// A Wexo upload file for a Wexo418-C: the system area ('O', byte addresses) and the data area
// behind it ('E', 4-byte units), 16-bit fields, records numbered from 0; optionally the
// touch-firmware block before the head.
struct WexoFile {
    Bytes image{};  // system area and data
    bool touch = false;
    Bytes bytes() const;
};

// A ZoltTFT module (colour, 64 kB of DATA-FLASH, raw at 115200) of the given size.
FakeEepromConfig tft_module(int width, int height);

// A Wexo418-C (32 kB of EEPROM, small protocol at 115200, packets of 64).
FakeEepromConfig wexo_module();

// The ZoltTFT compiler's profile with the Wexo compiler's module table: enough for a
// programming run of a Wexo upload file.
const CompilerProfile& wexo_rows_profile();
