// The firmware of a Wexo module's capacitive touch controller: the file the PCAP line names
// and the block the upload file carries for it.
//
// The file is one line of exactly 239 values "0xHH" (a small x) separated by commas, 1194
// bytes with no line end. Anything else is refused: these bytes go into the touch controller as
// they are.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "frontend/prog_file.h"

constexpr size_t TOUCH_FILE_SIZE = TOUCH_FIRMWARE_SIZE * 5 - 1;  // 1194

using TouchFirmware = std::array<uint8_t, TOUCH_FIRMWARE_SIZE>;

// Reads the file's bytes into out. False ("File corrupt") for another length or any value
// that is not "0x" and two hexadecimal digits, or a separator that is not a comma.
bool touch_parse(std::span<const uint8_t> file, TouchFirmware& out);

// The block for the upload file: "UPDATE Touch Firmware\r\n#&CF", the firmware, "Ready".
std::vector<uint8_t> touch_block(std::span<const uint8_t> firmware);
