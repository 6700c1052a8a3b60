// The instrument file (.I16): the rendered frames as one image block for the module, then the
// designer's settings record and its two pictures, each block behind its 32-bit length and
// followed by its CRC-16/XMODEM (low byte first):
//
//   0            L1, unsigned 32-bit
//   4            image block (InstrumentImageBlock), L1 bytes
//   4 + L1       CRC of the image block
//   6 + L1       L2 = 1818 + the two pictures' lengths
//   10 + L1      settings record, background picture, frame picture (L2 bytes)
//   10 + L1 + L2 CRC of the settings block
//
// The file is 12 + L1 + L2 bytes. The module's compiler reads only the first block.
// Everything here works on bytes in memory and knows nothing of windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ins_error.h"

struct InstrumentFile {
    std::vector<uint8_t> image_block;     // L1 bytes; empty = none
    std::vector<uint8_t> settings_block;  // L2 bytes; empty = none
};

// The largest file a reader takes into memory: a full image block (24-bit offsets) and a
// settings block with two pictures of the largest size the picture library makes.
uint64_t ins_file_max_size();

// The first block of a file as the module's compiler reads it: L1, the block, its CRC; what
// follows is not looked at. `block` points into `file`. error is SHORT when the file ends
// before the CRC, IMAGE_CRC when the two CRCs differ (both are given for the message).
struct InsImageBlockView {
    InsError error = InsError::SHORT;
    std::span<const uint8_t> block;
    uint16_t computed_crc = 0;
    uint16_t stored_crc = 0;
};
InsImageBlockView ins_image_block_view(std::span<const uint8_t> file);

// Reads both blocks of a file. The record is emptied first. NONE when both blocks are there,
// the file ends exactly behind the second CRC and both CRCs match. A file of the image block
// alone gives NO_SETTINGS and leaves that block in the record; every other failure leaves
// the record empty.
InsError ins_file_parse(std::span<const uint8_t> file, InstrumentFile& record);

// ins_file_parse on the file at path. OPEN (record untouched) when it cannot be read.
InsError ins_file_read(const std::string& path, InstrumentFile& record);

// The bytes of the file for the record's two blocks.
std::vector<uint8_t> ins_file_bytes(const InstrumentFile& record);

// Replaces the file at path through a temporary file: on failure the old file is kept and
// why (when given) names the reason.
InsError ins_file_write(const std::string& path, const InstrumentFile& record,
                        std::string* why = nullptr);

void ins_file_free(InstrumentFile& record);
