// What the programmer reads back from an upload file before it sends it: whether it ends
// with the close command, the model it was written for, the image size and check value, the
// progress bar and an I2C EEPROM.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "seriallink/module_table.h"
#include "frontend/prog_profile.h"

// How far into the file the header facts are looked for.
constexpr size_t PROG_HEADER_SCAN = 200;

struct ProgFileFacts {
    bool has_program = false;  // "program " was found
    std::string model;         // the word after "program " (up to a control byte or blank)
    bool closed = false;       // the file ends with the close command
    int32_t size_needed = 0;   // "#TP" size
    uint32_t check = 0;        // "#TP" ",$" check value
    int32_t first_length = 0;  // two areas: the first area's length (first "#TP")
    int32_t second_start = 0;  // two areas: where the second area starts (its ",$")
    size_t head_at = 0;        // where the head starts (behind a touch-firmware block)
    int32_t bar[6] = {0, 0, 0, 0, 0, 0};  // "#BR1," x1, y1, x2, y2, start, end
    int32_t i2c_address = 0;              // ESC '&' 'E' "I2C" address; 0 = none
    int32_t i2c_size_kb = 0;              // 64 when "\033ZTto 64" follows, else 32
};

// Reads the facts from the file's bytes (close is the command that must end it). False
// when the header has no head.marker.
bool prog_read_facts(std::span<const uint8_t> file, std::span<const uint8_t> close,
                     ProgFileFacts& facts, const ProgHead& head = {});

// The touch-firmware block an upload file can carry behind its first display commands: the
// text, the firmware bytes, "Ready".
constexpr char TOUCH_BLOCK_INTRO[] = "UPDATE Touch Firmware\r\n#&CF";
constexpr size_t TOUCH_BLOCK_AT = 21;  // "#MS0;#DO0;#DL#TE#TC0;"
constexpr size_t TOUCH_FIRMWARE_SIZE = 239;
constexpr size_t TOUCH_BLOCK_SIZE = sizeof TOUCH_BLOCK_INTRO - 1 + TOUCH_FIRMWARE_SIZE + 5;

// Where the head of an upload file starts: behind the touch-firmware block when the file
// carries one at its place, else 0.
size_t prog_head_start(std::span<const uint8_t> file);

// The module row the file's model names: the last row whose whole name starts the model
// text, or else the one row whose name starts with the model word (a header may carry a
// model name cut short, "Zolt418" for Zolt418-C). -1 when none or several fit.
int prog_model_row(std::span<const ModuleInfo> table, const std::string& model);

// The image the file's memory-write records (ESC '&' letter address length 'W' data, for
// each of the areas) put into the module, bytes no record writes 0xFF; at most limit bytes.
// Empty when the file has no such record.
std::vector<uint8_t> prog_image_of(std::span<const uint8_t> file, std::span<const ProgArea> areas,
                                   size_t limit);

// Where in the file the first record in the areas that writes address (in area's units) has
// that byte: the module has written it once it took the file up to there. -1 when no record
// writes it.
int64_t prog_file_offset_of(std::span<const uint8_t> file, std::span<const ProgArea> areas,
                            const ProgArea& area, uint32_t address);

// Reads the whole open file (the caller closes it); false when reading failed.
bool prog_load_file(FILE* file, std::vector<uint8_t>& bytes);
