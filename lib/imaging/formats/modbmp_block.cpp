/*
 * Prepares the byte buffer that an encoder fills: the block is emptied first, and its length and
 * offsets are set only once the memory has been obtained.
 */
#include "imaging/formats/modbmp_block.h"

#include <new>

#include "imaging/picture/dib.h"

ImgStatus modbmp_block_allocate(EncodedBlock& block, size_t size, size_t data_offset)
{
    // This also zeroes row_bytes, so an encoder has to set that field after the allocation.
    modbmp_block_clear(block);
    if (size > DIB_MAX_BLOCK)
        return ImgError::TOO_LARGE;
    if (size == 0 || data_offset > size)
        return ImgError::WRONG_PICTURE;
    try {
        block.data.assign(size, 0);
    } catch (const std::bad_alloc&) {
        modbmp_block_clear(block);
        return ImgError::NO_MEMORY;
    }
    block.length = int32_t(size);
    block.header_offset = 0;
    block.data_offset = data_offset;
    return {};
}

void modbmp_block_clear(EncodedBlock& block)
{
    // Swapping with a temporary frees the storage; clear() would keep the capacity.
    std::vector<uint8_t>().swap(block.data);
    block.length = 0;
    block.row_bytes = 0;
    block.header_offset = 0;
    block.data_offset = 0;
}
