// EncodedBlock: the file image every module-format encoder produces (BLH, BLV, BLG, BH7 and
// the multi-picture and instrument blocks). The caller sets `option` before encoding, then
// writes `data` out; the block owns its bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "imaging/picture/img_error.h"

struct EncodedBlock {
    std::vector<uint8_t> data;  // the whole file image; empty after a failed encoding
    int32_t length = 0;         // bytes of the whole file image (= data.size())
    int32_t row_bytes = 0;      // bytes per row, or the band count of a BLV
    int32_t option = 0;         // set by the caller: BLH mirror flag, colour width 2 or 3
    size_t header_offset = 0;   // where the header starts inside data
    size_t data_offset = 0;     // where the first data byte lies inside data

    uint8_t* header() { return data.data() + header_offset; }
    const uint8_t* header() const { return data.data() + header_offset; }
    uint8_t* first_data() { return data.data() + data_offset; }
    const uint8_t* first_data() const { return data.data() + data_offset; }
    std::span<const uint8_t> bytes() const { return {data.data(), data.size()}; }
};

// Gives the block `size` zeroed bytes with the header at 0 and the data at `data_offset`;
// `option` is kept. Fails when the size is out of range or memory is short (the block is then
// empty).
ImgStatus modbmp_block_allocate(EncodedBlock& block, size_t size, size_t data_offset);

// Empties the block (nothing left to release); `option` is kept.
void modbmp_block_clear(EncodedBlock& block);
