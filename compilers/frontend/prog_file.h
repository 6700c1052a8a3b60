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

// How far into the file the header facts are looked for.
constexpr size_t PROG_HEADER_SCAN = 200;

struct ProgFileFacts {
    bool has_program = false;  // "program " was found
    std::string model;         // the word after "program " (up to a control byte or blank)
    bool closed = false;       // the file ends with the close command
    int32_t size_needed = 0;   // "#TP" size
    uint32_t check = 0;        // "#TP" ",$" check value
    int32_t bar[6] = {0, 0, 0, 0, 0, 0};  // "#BR1," x1, y1, x2, y2, start, end
    int32_t i2c_address = 0;              // ESC '&' 'E' "I2C" address; 0 = none
    int32_t i2c_size_kb = 0;              // 64 when "\033ZTto 64" follows, else 32
};

// Reads the facts from the file's bytes (close is the command that must end it). False
// when the header has no "program ".
bool prog_read_facts(std::span<const uint8_t> file, std::span<const uint8_t> close,
                     ProgFileFacts& facts);

// The module row the file's model names: the last row whose whole name starts the model
// text, or else the one row whose name starts with the model word (a header may carry a
// model name cut short, "Zolt418" for Zolt418-C). -1 when none or several fit.
int prog_model_row(std::span<const ModuleInfo> table, const std::string& model);

// The image the file's memory-write records (ESC '&' area address length 'W' data, address
// and length of address_bytes each, little-endian) put into the module, bytes no record
// writes 0xFF; at most limit bytes. Empty when the file has no such record.
std::vector<uint8_t> prog_image_of(std::span<const uint8_t> file, uint8_t area, int address_bytes,
                                   size_t limit);

// Reads the whole open file (the caller closes it); false when reading failed.
bool prog_load_file(FILE* file, std::vector<uint8_t>& bytes);
