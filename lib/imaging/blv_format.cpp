/*
 * Converts between DibImage and one-bit pictures stored in bands of eight rows, one byte per
 * column of a band. The shared pack and unpack helpers work on rows, so both directions pass
 * through a temporary row buffer that is regrouped from or into bands. As elsewhere in the
 * library, 1 means success and 0 failure.
 */
#include "imaging/blv_format.h"

#include <vector>

#include "imaging/modbmp_file.h"

int blv_parse(std::span<const uint8_t> file, BlvBitmap& out)
{
    out = BlvBitmap{};
    MonoHeader h;
    if (!modbmp_mono_header(file, h))
        return 0;
    // Rounds up, as a partly filled last band still takes a full byte per column: height 12 gives
    // 2 bands, which at width 20 makes 40 data bytes.
    const int band_count = (h.height + 7) / 8;
    const size_t data_size = size_t(h.width) * size_t(band_count);
    if (file.size() != h.header_size + data_size)
        return 0;
    out.header = h;
    out.band_count = band_count;
    // Only a view, so file must outlive out.
    out.bands = file.subspan(h.header_size, data_size);
    return 1;
}

int blv_decode(std::span<const uint8_t> file, DibImage& dib)
{
    dib_free(dib);
    BlvBitmap blv;
    if (!blv_parse(file, blv))
        return 0;
    const int width = blv.header.width;
    const int height = blv.header.height;
    std::vector<uint8_t> rows(size_t(height) * modbmp_row_bytes(width));
    modbmp_bands_to_rows(blv.bands.data(), width, height, rows.data());
    return modbmp_unpack_rows(rows.data(), width, height, false, dib);
}

int blv_read(DibImage& dib, const std::string& path)
{
    dib_free(dib);
    std::vector<uint8_t> file;
    if (!modbmp_read_file(path, file))
        return 0;
    return blv_decode(file, dib);
}

int blv_encode(const DibImage& dib, EncodedBlock& block)
{
    modbmp_block_clear(block);
    if (!modbmp_mono_fits(dib))
        return 0;
    const int width = dib.width();
    const int height = dib.height();
    const int band_count = (height + 7) / 8;
    std::vector<uint8_t> rows(size_t(height) * modbmp_row_bytes(width));
    if (!modbmp_block_allocate(block, MODBMP_SHORT_HEADER + size_t(width) * size_t(band_count),
                               MODBMP_SHORT_HEADER))
        return 0;
    // Here row_bytes holds the band count, which is the number of bytes per column, not per row.
    block.row_bytes = band_count;
    block.data[0] = uint8_t(width);
    block.data[1] = uint8_t(height);
    // The rows must be packed before they are regrouped, since the bands are built from this
    // buffer.
    modbmp_pack_rows(dib, false, rows.data());
    modbmp_rows_to_bands(rows.data(), width, height, block.first_data());
    return 1;
}

int blv_write(const DibImage& dib, const std::string& path)
{
    EncodedBlock block;
    if (!blv_encode(dib, block))
        return 0;
    return modbmp_write_file(path, block.bytes());
}
