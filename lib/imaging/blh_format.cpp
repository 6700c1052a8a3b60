/*
 * Converts between DibImage and one-bit pictures stored as a header followed by packed rows.
 * Reading goes from path to bytes, through blh_parse for the layout, and on to the shared row
 * unpacker; writing builds the whole block in memory before a file is touched. Results are 1 for
 * success and 0 for failure, and outputs are cleared first, so nothing of an earlier picture
 * survives a failure.
 */
#include "imaging/blh_format.h"

#include <vector>

#include "imaging/modbmp_file.h"

int blh_parse(std::span<const uint8_t> file, BlhBitmap& out)
{
    out = BlhBitmap{};
    MonoHeader h;
    if (!modbmp_mono_header(file, h))
        return 0;
    const size_t row_bytes = modbmp_row_bytes(h.width);
    const size_t data_size = size_t(h.height) * row_bytes;
    // The size must match exactly, so missing and surplus bytes are both refused and the subspan
    // below stays inside the file.
    if (file.size() != h.header_size + data_size)
        return 0;
    out.header = h;
    out.row_bytes = row_bytes;
    // A view into file, not a copy: the bytes must outlive out.
    out.rows = file.subspan(h.header_size, data_size);
    return 1;
}

int blh_decode(std::span<const uint8_t> file, int mirror, DibImage& dib)
{
    dib_free(dib);
    BlhBitmap blh;
    if (!blh_parse(file, blh))
        return 0;
    return modbmp_unpack_rows(blh.rows.data(), blh.header.width, blh.header.height, mirror != 0,
                              dib);
}

int blh_read(DibImage& dib, const std::string& path, int mirror)
{
    dib_free(dib);
    std::vector<uint8_t> file;
    if (!modbmp_read_file(path, file))
        return 0;
    return blh_decode(file, mirror, dib);
}

int blh_encode(const DibImage& dib, EncodedBlock& block)
{
    modbmp_block_clear(block);
    if (!modbmp_mono_fits(dib))
        return 0;
    const int width = dib.width();
    const int height = dib.height();
    const size_t row_bytes = modbmp_row_bytes(width);
    if (!modbmp_block_allocate(block, MODBMP_SHORT_HEADER + size_t(height) * row_bytes,
                               MODBMP_SHORT_HEADER))
        return 0;
    block.row_bytes = int32_t(row_bytes);
    block.data[0] = uint8_t(width);
    block.data[1] = uint8_t(height);
    modbmp_pack_rows(dib, block.option != 0, block.first_data());
    return 1;
}

int blh_write(const DibImage& dib, const std::string& path, int mirror)
{
    EncodedBlock block;
    // blh_encode takes the mirror request from the block, so it must be set before the call.
    block.option = mirror;
    if (!blh_encode(dib, block))
        return 0;
    return modbmp_write_file(path, block.bytes());
}
